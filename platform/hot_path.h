// The few verbs of platform.h that run once per pixel (a plane switch through 3C4h/3CEh, a
// display memory read or write) or once per integration step (the console input status
// 21h/0Bh), inline so that a planar read-modify-write is a handful of instructions and a
// step's key test costs no call. They work on HotPath, the current machine's view of its map
// mask, read map, chain-4 and key-test count, which the machine keeps up to date on every
// register write and key test. Included by platform.h; nothing else includes it.
#pragma once

// Private like the rest of the machine's internals, but every program needs these verbs
// inline: they come in through platform.h, never on their own.
#if !defined(VORTREL_MACHINE_INTERNALS) && !defined(VORTREL_INCLUDING_HOT_PATH)
#error "vortrel layering: platform/hot_path.h comes only through platform/platform.h"
#endif

#include <cstdint>
#include <deque>
#include <utility>

#include "platform/pc.h"
#include "platform/platform.h"  // Regs and the verbs defined here (it includes this file last)
#include "platform/vga_regs.h"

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

    // Key-available tests (21h/0Bh, 16h/01h) made so far, and the count at which the host
    // wants to hear of one (Host::on_key_test_alarm).
    uint64_t key_tests = 0;
    uint64_t key_test_alarm = 0;
    // What the console input status answers from: the BIOS key buffer, and the scan code
    // 21h/07h still owes for an extended key.
    const std::deque<std::pair<uint8_t, uint8_t>>* keys = nullptr;
    const bool* scan_pending = nullptr;
};

// The current machine's hot path (set with the current machine).
extern HotPath* g_hot_path;

// The sequencer's map mask.
inline void hot_set_map_mask(HotPath& h, uint8_t value) {
    h.seq[vga::SEQ_MAP_MASK] = value;
    h.write_target = h.targets[value & vga::MAP_MASK_PLANES];
}

// The graphics controller's read map select.
inline void hot_set_read_map(HotPath& h, uint8_t value) {
    h.gc[vga::GC_READ_MAP] = value;
    h.read_source = h.planes + (value & vga::READ_MAP_PLANE) * 65536u;
}

// What the inline verbs fall back on beyond their fast cases. Private, so that a program
// reaches the machine only through the verbs of platform.h; the verbs are friends.
class HotPathFallback {
    // A 16-bit port write that is not a plane switch: two byte writes.
    static void port_out16_general(uint16_t port, uint16_t value);
    // The service dispatch behind interrupt: every service, and the console input status
    // when it rings the alarm.
    static void interrupt_general(uint8_t number, Regs& r);

    friend void port_out16(uint16_t port, uint16_t value);
    friend void interrupt(uint8_t number, Regs& r);
};

inline void port_out16(uint16_t port, uint16_t value) {
    HotPath& h = *g_hot_path;
    const uint8_t index = uint8_t(value);
    if (port == pc::SEQUENCER_INDEX && (index & vga::SEQ_INDEX_MASK) == vga::SEQ_MAP_MASK) {
        h.seq_index = index;
        hot_set_map_mask(h, uint8_t(value >> 8));
        return;
    }
    if (port == pc::GRAPHICS_INDEX && (index & vga::GC_INDEX_MASK) == vga::GC_READ_MAP) {
        h.gc_index = index;
        hot_set_read_map(h, uint8_t(value >> 8));
        return;
    }
    HotPathFallback::port_out16_general(port, value);
}

// The console input status (21h/0Bh AL): FFh while a key or an owed scan code waits, else 00h.
inline uint8_t console_status(const HotPath& h) {
    return *h.scan_pending || !h.keys->empty() ? 0xFF : 0x00;
}

// The integration drivers ask 21h/0Bh once a step, millions of times a run. Unless that test
// rings the host's alarm, the answer is a count and two loads, given here without the call
// and the service dispatch.
inline void interrupt(uint8_t number, Regs& r) {
    if (number == pc::DOS_SERVICES && r.ah() == pc::DOS_INPUT_STATUS) {
        HotPath& h = *g_hot_path;
        if (h.key_tests + 1 != h.key_test_alarm) {
            ++h.key_tests;
            r.set_al(console_status(h));
            return;
        }
    }
    HotPathFallback::interrupt_general(number, r);
}

inline uint64_t console_status_tests(uint64_t n) {
    uint64_t quiet = 0;
    while (quiet < n) {
        HotPath& h = *g_hot_path;
        if (!console_status(h)) {
            // Tests before the alarm's (all of them when the alarm is behind, or 0) find none.
            const uint64_t before_alarm = h.key_test_alarm - h.key_tests - 1;
            const uint64_t run = n - quiet < before_alarm ? n - quiet : before_alarm;
            h.key_tests += run;
            quiet += run;
            if (quiet == n) break;
        }
        Regs r;
        r.set_ah(pc::DOS_INPUT_STATUS);
        interrupt(pc::DOS_SERVICES, r);
        if (r.al() != 0) break;
        ++quiet;
    }
    return quiet;
}

// Chain-4 turns the low two address bits into the plane number: offset o is byte o / 4 of
// plane o mod 4, so a mode 13h row of 320 bytes is 80 bytes in each plane.
inline uint8_t mem_read8(uint16_t segment, uint16_t offset) {
    const HotPath& h = *g_hot_path;
    if (segment == pc::GRAPHICS_SEGMENT) {
        if (h.chain4) return h.planes[(offset & 3u) * 65536u + (offset >> 2)];
        return h.read_source[offset];
    }
    if (segment == pc::TEXT_SEGMENT) return h.text[offset & 0x7FFFu];
    return 0xFF;
}

inline void mem_write8(uint16_t segment, uint16_t offset, uint8_t value) {
    const HotPath& h = *g_hot_path;
    if (segment == pc::GRAPHICS_SEGMENT) {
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
    if (segment == pc::TEXT_SEGMENT) h.text[offset & 0x7FFFu] = value;
}

}  // namespace platform
