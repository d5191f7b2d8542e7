// The few verbs of platform.h that run once per pixel (a plane switch through 3C4h/3CEh, a
// display memory read or write), inline so that a planar read-modify-write is a handful of
// instructions. They work on HotPath, the current machine's view of its map mask, read map
// and chain-4, which the machine keeps up to date on every register write. Included by
// platform.h; nothing else includes it.
#pragma once

#include <cstdint>

namespace platform {

struct HotPath {
    // Where a write to plane p lands: the plane if the map mask enables it, else the sink.
    // One row of `targets` per map mask value, so switching planes is a single store.
    uint8_t* const* write_target = nullptr;
    uint8_t* targets[16][4] = {};
    const uint8_t* read_source = nullptr;  // the plane the read map selects
    uint8_t* planes = nullptr;             // the four 64 KB planes, one after the other
    uint8_t* text = nullptr;               // the 32 KB text buffer at B800h
    uint8_t* seq = nullptr;                // sequencer registers 00h-07h
    uint8_t* gc = nullptr;                 // graphics controller registers 00h-0Fh
    uint8_t seq_index = 0;                 // 3C4h
    uint8_t gc_index = 0;                  // 3CEh
    bool chain4 = false;                   // sequencer 04h bit 3
};

// The current machine's hot path (set with the current machine).
extern HotPath* g_hot_path;

// Sequencer 02h, the map mask.
inline void hot_set_map_mask(HotPath& h, uint8_t value) {
    h.seq[0x02] = value;
    h.write_target = h.targets[value & 0x0F];
}

// Graphics controller 04h, the read map select.
inline void hot_set_read_map(HotPath& h, uint8_t value) {
    h.gc[0x04] = value;
    h.read_source = h.planes + (value & 3u) * 65536u;
}

// All other 16-bit port writes.
void port_out16_general(uint16_t port, uint16_t value);

inline void port_out16(uint16_t port, uint16_t value) {
    HotPath& h = *g_hot_path;
    if (port == 0x3C4 && (value & 0x07) == 0x02) {
        h.seq_index = uint8_t(value);
        hot_set_map_mask(h, uint8_t(value >> 8));
        return;
    }
    if (port == 0x3CE && (value & 0x0F) == 0x04) {
        h.gc_index = uint8_t(value);
        hot_set_read_map(h, uint8_t(value >> 8));
        return;
    }
    port_out16_general(port, value);
}

// Chain-4 turns the low two address bits into the plane number: offset o is byte o / 4 of
// plane o mod 4, so a mode 13h row of 320 bytes is 80 bytes in each plane.
inline uint8_t mem_read8(uint16_t segment, uint16_t offset) {
    const HotPath& h = *g_hot_path;
    if (segment == 0xA000) {
        if (h.chain4) return h.planes[(offset & 3u) * 65536u + (offset >> 2)];
        return h.read_source[offset];
    }
    if (segment == 0xB800) return h.text[offset & 0x7FFFu];
    return 0xFF;
}

inline void mem_write8(uint16_t segment, uint16_t offset, uint8_t value) {
    const HotPath& h = *g_hot_path;
    if (segment == 0xA000) {
        if (h.chain4) {
            h.write_target[offset & 3u][offset >> 2] = value;
            return;
        }
        // Four stores, no branch: masked-off planes write into the sink.
        uint8_t* const* const t = h.write_target;
        t[0][offset] = value;
        t[1][offset] = value;
        t[2][offset] = value;
        t[3][offset] = value;
        return;
    }
    if (segment == 0xB800) h.text[offset & 0x7FFFu] = value;
}

}  // namespace platform
