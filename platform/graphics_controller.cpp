// Graphics controller (3CEh index, 3CFh data): 00h set/reset, 01h enable set/reset,
// 02h colour compare, 03h data rotate and function select, 04h read map select, 05h mode,
// 06h miscellaneous, 07h colour don't care, 08h bit mask; and the display memory data path
// behind A000h that they steer. Every read loads the four latches. Writes: mode 0 (the CPU
// byte rotated, planes with set/reset enabled taking their set/reset bit instead), mode 1
// (the latches as they are), mode 2 (the low four CPU bits as a colour), mode 3 (the
// set/reset colour under the rotated CPU byte ANDed with the bit mask); modes 0, 2 and 3
// then combine with the latches by the function (replace, AND, OR, XOR) and take from the
// latches the bits the bit mask clears. Reads: mode 0 the read map's plane, mode 1 a bit per
// pixel whose colour matches the colour compare in the planes the colour don't care keeps.
// With chain-4 on, offset o is address o & ~3 of plane o & 3. The registers a write depends
// on decide, when written, whether the inline path of hot_path.h may take it (update_paths).
#include "platform/machine_state.h"

namespace platform {

namespace {

using namespace vga;

// Each plane's bit of a four-bit value spread over that plane's byte of a latch word.
uint32_t expand_planes(uint8_t bits) {
    uint32_t word = 0;
    for (unsigned p = 0; p < 4; ++p)
        if (bits & (1u << p)) word |= 0xFFu << (8 * p);
    return word;
}

uint8_t rotate_right(uint8_t value, unsigned count) {
    count &= 7;
    return count ? uint8_t((value >> count) | (value << (8 - count))) : value;
}

// The latches at a plane address.
uint32_t load_latches(const Machine::State& s, uint16_t address) {
    uint32_t word = 0;
    for (unsigned p = 0; p < 4; ++p) word |= uint32_t(s.planes[p][address]) << (8 * p);
    return word;
}

// What a write of `value` puts into each plane (plane p in byte p), before the map mask.
uint32_t write_data(const Machine::State& s, uint8_t value) {
    const uint8_t* g = s.gc.reg;
    const uint32_t latch = s.hot.latch;
    const uint8_t write_mode = g[GC_MODE] & GC_WRITE_MODE;
    if (write_mode == 1) return latch;
    const uint8_t rotated = rotate_right(value, g[GC_DATA_ROTATE] & ROTATE_COUNT);
    const uint32_t set_reset = expand_planes(g[GC_SET_RESET]);
    uint32_t data = 0;
    uint8_t mask = g[GC_BIT_MASK];
    switch (write_mode) {
        case 0: {
            const uint32_t enabled = expand_planes(g[GC_ENABLE_SET_RESET]);
            data = (rotated * 0x01010101u & ~enabled) | (set_reset & enabled);
            break;
        }
        case 2:
            data = expand_planes(value);
            break;
        default:  // 3
            data = set_reset;
            mask = uint8_t(mask & rotated);
            break;
    }
    switch ((g[GC_DATA_ROTATE] >> FUNCTION_SHIFT) & FUNCTION_FIELD) {
        case FUNCTION_AND:
            data &= latch;
            break;
        case FUNCTION_OR:
            data |= latch;
            break;
        case FUNCTION_XOR:
            data ^= latch;
            break;
        default:
            break;
    }
    const uint32_t bits = mask * 0x01010101u;
    return (data & bits) | (latch & ~bits);
}

}  // namespace

void update_memory_paths(Machine::State& s) {
    const uint8_t* g = s.gc.reg;
    const bool plain_gc = (g[GC_MODE] & GC_WRITE_MODE) == 0 &&
                          (g[GC_ENABLE_SET_RESET] & GC_PLANE_BITS) == 0 && g[GC_DATA_ROTATE] == 0 &&
                          g[GC_BIT_MASK] == BIT_MASK_ALL;
    s.hot.write_plain = plain_gc && !s.hot.chain4;
    s.hot.read_plain = !(g[GC_MODE] & GC_READ_COMPARE) && !s.hot.chain4;
    s.hot.single_table = s.hot.write_plain ? s.hot.single_targets : s.hot.no_targets;
    s.hot.read_table = s.hot.read_plain ? s.hot.read_planes : s.hot.no_reads;
    hot_set_map_mask(s.hot, s.seq.reg[SEQ_MAP_MASK]);
    hot_set_read_map(s.hot, g[GC_READ_MAP]);
}

void gc_write(Machine::State& s, uint8_t index, uint8_t value) {
    index &= GC_INDEX_MASK;
    if (index == GC_READ_MAP) {
        hot_set_read_map(s.hot, value);  // the plane a read comes from
        return;
    }
    s.gc.reg[index] = value;
    if (index == GC_MISCELLANEOUS) recompute_display(s);  // text or graphics
    update_memory_paths(s);
}

uint8_t HotPathFallback::mem_read_general(uint16_t offset) {
    Machine::State& s = current_state();
    const uint16_t address = s.hot.chain4 ? uint16_t(offset & ~3u) : offset;
    const uint32_t latch = load_latches(s, address);
    s.hot.latch = latch;
    const uint8_t* g = s.gc.reg;
    if (!(g[GC_MODE] & GC_READ_COMPARE)) {
        const unsigned plane = s.hot.chain4 ? offset & 3u : g[GC_READ_MAP] & READ_MAP_PLANE;
        return uint8_t(latch >> (8 * plane));
    }
    // A bit is set where every plane the colour don't care keeps equals its colour compare bit.
    const uint32_t differ =
        (latch ^ expand_planes(g[GC_COLOUR_COMPARE])) & expand_planes(g[GC_COLOUR_DONT_CARE]);
    return uint8_t(~(differ | differ >> 8 | differ >> 16 | differ >> 24));
}

void HotPathFallback::mem_write_general(uint16_t offset, uint8_t value) {
    Machine::State& s = current_state();
    uint8_t planes = s.seq.reg[SEQ_MAP_MASK] & MAP_MASK_PLANES;
    uint16_t address = offset;
    if (s.hot.chain4) {
        planes &= uint8_t(1u << (offset & 3u));
        address = uint16_t(offset & ~3u);
    }
    const uint32_t data = write_data(s, value);
    for (unsigned p = 0; p < 4; ++p)
        if (planes & (1u << p)) s.planes[p][address] = uint8_t(data >> (8 * p));
}

}  // namespace platform
