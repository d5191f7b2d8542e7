// The standard mouse driver behind INT 33h: 00h reset, 01h/02h show/hide, 03h status,
// 04h set position, 07h/08h ranges, 0Ah text cursor. Coordinates are the driver's, within
// the ranges last set.
#include <algorithm>
#include <utility>

#include "platform/machine_state.h"

namespace platform {

namespace {

void set_range(int& lo, int& hi, int& position, uint16_t a, uint16_t b) {
    int min = int16_t(a), max = int16_t(b);
    if (min > max) std::swap(min, max);  // drivers take the pair in either order
    lo = min;
    hi = max;
    position = std::clamp(position, lo, hi);
}

void standard_driver(Machine::State& s, Regs& r) {
    // Without a driver the interrupt vector is a bare IRET: nothing changes.
    if (!s.mouse_present) return;
    switch (r.ax) {
        case 0x00:
            mouse_reset_ranges(s);
            s.mouse_x = (s.mouse_max_x + 1) / 2;
            s.mouse_y = (s.mouse_max_y + 1) / 2;
            s.mouse_buttons = 0;
            s.mouse_cursor_counter = -1;
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case 0x01:
            if (s.mouse_cursor_counter < 0) ++s.mouse_cursor_counter;
            break;
        case 0x02:
            --s.mouse_cursor_counter;
            break;
        case 0x03:
            r.bx = s.mouse_buttons;
            r.cx = uint16_t(s.mouse_x);
            r.dx = uint16_t(s.mouse_y);
            break;
        case 0x04:
            s.mouse_x = std::clamp(int(int16_t(r.cx)), s.mouse_min_x, s.mouse_max_x);
            s.mouse_y = std::clamp(int(int16_t(r.dx)), s.mouse_min_y, s.mouse_max_y);
            break;
        case 0x07:
            set_range(s.mouse_min_x, s.mouse_max_x, s.mouse_x, r.cx, r.dx);
            break;
        case 0x08:
            set_range(s.mouse_min_y, s.mouse_max_y, s.mouse_y, r.cx, r.dx);
            break;
        case 0x0A:
            break;  // text cursor shape: the emulated screen draws no pointer
        default:
            break;
    }
}

}  // namespace

void mouse_reset_ranges(Machine::State& s) {
    s.mouse_min_x = 0;
    s.mouse_max_x = 639;
    s.mouse_min_y = 0;
    s.mouse_max_y = s.video_mode == 0x12 ? 479 : 199;
}

MouseDriver standard_mouse_driver(Machine::State& s) {
    return [&s](Regs& r) { standard_driver(s, r); };
}

}  // namespace platform
