// Display memory: the word and block moves over the four 64 KB planes behind segment A000h
// and the 32 KB text buffer at B800h (the byte read and write are inline in hot_path.h, the
// graphics controller's data path in graphics_controller.cpp). While the inline path may take
// every byte, a block is copied a plane at a time; otherwise byte by byte through the data
// path. Every offset wraps inside its buffer.
#include <algorithm>
#include <cstring>

#include "platform/machine_state.h"

namespace platform {

void mem_write16(uint16_t segment, uint16_t offset, uint16_t value) {
    mem_write8(segment, offset, uint8_t(value));
    mem_write8(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

void mem_read_block(uint16_t segment, uint16_t offset, uint8_t* dst, size_t count) {
    Machine::State& s = current_state();
    if (segment == GRAPHICS_SEGMENT && s.hot.read_plain && count > 0) {
        // The latches hold what the last byte read left in them.
        const uint16_t last = uint16_t(offset + count - 1);
        uint32_t latch = 0;
        for (unsigned p = 0; p < 4; ++p) latch |= uint32_t(s.planes[p][last]) << (8 * p);
        s.hot.latch = latch;
        // One plane, in at most two runs around the wrap.
        const uint8_t* plane = s.hot.plain_read;
        while (count > 0) {
            size_t run = std::min<size_t>(count, PLANE_SIZE - offset);
            std::memcpy(dst, plane + offset, run);
            dst += run;
            count -= run;
            offset = uint16_t(offset + run);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) dst[i] = mem_read8(segment, uint16_t(offset + i));
}

void mem_write_block(uint16_t segment, uint16_t offset, const uint8_t* src, size_t count) {
    Machine::State& s = current_state();
    if (segment == GRAPHICS_SEGMENT && s.hot.write_plain) {
        // A screen restore writes a plane at a time: one copy a run.
        uint8_t* const single = s.hot.single_target;
        const uint8_t planes = s.seq.reg[vga::SEQ_MAP_MASK];
        while (count > 0) {
            size_t run = std::min<size_t>(count, PLANE_SIZE - offset);
            if (single) {
                std::memcpy(single + offset, src, run);
            } else {
                for (int p = 0; p < 4; ++p)
                    if (planes & (1u << p)) std::memcpy(s.planes[p] + offset, src, run);
            }
            src += run;
            count -= run;
            offset = uint16_t(offset + run);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) mem_write8(segment, uint16_t(offset + i), src[i]);
}

void mem_fill16(uint16_t segment, uint16_t offset, uint16_t value, size_t count) {
    Machine::State& s = current_state();
    // A page clear runs every frame: on the inline path and with a fill of one repeated byte
    // (the clears write zero words) each enabled plane is a memset in at most two runs.
    if (segment == GRAPHICS_SEGMENT && s.hot.write_plain && uint8_t(value) == uint8_t(value >> 8)) {
        size_t bytes = std::min<size_t>(2 * count, PLANE_SIZE);
        while (bytes > 0) {
            size_t run = std::min<size_t>(bytes, PLANE_SIZE - offset);
            for (int p = 0; p < 4; ++p)
                if (s.seq.reg[vga::SEQ_MAP_MASK] & (1u << p))
                    std::memset(s.planes[p] + offset, uint8_t(value), run);
            bytes -= run;
            offset = uint16_t(offset + run);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) mem_write16(segment, uint16_t(offset + 2 * i), value);
}

}  // namespace platform
