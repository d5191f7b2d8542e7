// CRT controller (3D4h/3D5h, or 3B4h/3B5h in mono): 00h-07h horizontal and vertical timing
// and overflow (write-protected by 11h bit 7, except the line compare bit 4 of 07h),
// 08h preset row scan, 09h maximum scan line, 0Ah/0Bh cursor shape, 0Ch/0Dh start address
// (latched at the next vertical retrace), 0Eh/0Fh cursor location, 10h/11h vertical retrace,
// 12h vertical display end, 13h offset, 14h underline, 15h/16h vertical blank, 17h mode
// control, 18h line compare.
#include "platform/machine_state.h"

namespace platform {

namespace {

// Registers the frame timing is derived from.
bool affects_timing(uint8_t index) {
    switch (index) {
        case 0x00:
        case 0x01:
        case 0x06:
        case 0x07:
        case 0x10:
        case 0x11:
        case 0x12:
            return true;
        default:
            return false;
    }
}

}  // namespace

void crtc_write(Machine::State& s, uint8_t index, uint8_t value) {
    index &= 0x1F;
    if (index > 0x18) return;  // no register there
    if (index <= 0x07 && (s.crtc[0x11] & 0x80)) {
        if (index != 0x07) return;
        value = uint8_t((s.crtc[0x07] & ~0x10) | (value & 0x10));
    }
    if (affects_timing(index)) {
        sync_clock(s);
        s.crtc[index] = value;
        recompute_timing(s);
        return;
    }
    // A new start address must not be mistaken for one latched at a retrace already passed.
    if (index == 0x0C || index == 0x0D) sync_clock(s);
    s.crtc[index] = value;
}

void crtc_set_cursor_location(Machine::State& s, uint16_t cell) {
    s.crtc[0x0E] = uint8_t(cell >> 8);
    s.crtc[0x0F] = uint8_t(cell);
}

}  // namespace platform
