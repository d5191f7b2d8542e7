// CRT controller (3D4h/3D5h, or 3B4h/3B5h in mono): 00h-07h horizontal and vertical timing
// and overflow (write-protected by 11h bit 7, except the line compare bit 4 of 07h),
// 08h preset row scan, 09h maximum scan line, 0Ah/0Bh cursor shape, 0Ch/0Dh start address
// (latched at the next vertical retrace), 0Eh/0Fh cursor location, 10h/11h vertical retrace,
// 12h vertical display end, 13h offset, 14h underline, 15h/16h vertical blank, 17h mode
// control, 18h line compare.
#include "platform/machine_state.h"

namespace platform {

namespace {

using namespace vga;

// Registers the frame timing is derived from.
bool affects_timing(uint8_t index) {
    switch (index) {
        case CRTC_HORIZONTAL_TOTAL:
        case CRTC_HORIZONTAL_DISPLAY_END:
        case CRTC_VERTICAL_TOTAL:
        case CRTC_OVERFLOW:
        case CRTC_VERTICAL_RETRACE_START:
        case CRTC_VERTICAL_RETRACE_END:
        case CRTC_VERTICAL_DISPLAY_END:
            return true;
        default:
            return false;
    }
}

// Registers only the picture's layout is derived from.
bool affects_layout(uint8_t index) {
    return index == CRTC_MAXIMUM_SCAN_LINE || index == CRTC_OFFSET || index == CRTC_UNDERLINE ||
           index == CRTC_MODE_CONTROL || index == CRTC_LINE_COMPARE;
}

}  // namespace

void crtc_write(Machine::State& s, uint8_t index, uint8_t value) {
    index &= CRTC_INDEX_MASK;
    if (index > CRTC_LAST) return;  // no register there
    if (index <= CRTC_LAST_PROTECTED &&
        (s.crtc.reg[CRTC_VERTICAL_RETRACE_END] & RETRACE_END_PROTECT)) {
        if (index != CRTC_OVERFLOW) return;
        value = uint8_t((s.crtc.reg[CRTC_OVERFLOW] & ~OVERFLOW_LINE_COMPARE_8) |
                        (value & OVERFLOW_LINE_COMPARE_8));
    }
    if (affects_timing(index)) {
        sync_clock(s);
        s.crtc.reg[index] = value;
        recompute_display(s);
        return;
    }
    // A new start address must not be mistaken for one latched at a retrace already passed.
    if (index == CRTC_START_HIGH || index == CRTC_START_LOW) sync_clock(s);
    s.crtc.reg[index] = value;
    if (affects_layout(index)) recompute_display(s);
}

void crtc_set_cursor_shape(Machine::State& s, uint8_t start, uint8_t end) {
    uint8_t& start_reg = s.crtc.reg[CRTC_CURSOR_START];
    uint8_t& end_reg = s.crtc.reg[CRTC_CURSOR_END];
    start_reg = uint8_t((start_reg & ~CURSOR_SHAPE) | (start & CURSOR_SHAPE));
    end_reg = uint8_t((end_reg & ~CURSOR_LINE) | (end & CURSOR_LINE));
}

void crtc_set_cursor_location(Machine::State& s, uint16_t cell) {
    s.crtc.reg[CRTC_CURSOR_HIGH] = uint8_t(cell >> 8);
    s.crtc.reg[CRTC_CURSOR_LOW] = uint8_t(cell);
}

}  // namespace platform
