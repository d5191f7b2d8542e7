// The standard mouse driver behind INT 33h: 00h reset, 01h/02h show/hide, 03h status,
// 04h set position, 07h/08h ranges, 0Ah text cursor. Coordinates are the driver's, within
// the ranges last set, and in the 320-pixel modes on whole pixels of its 640-unit virtual
// screen. Also the host's side: the pointer's position and buttons fed in, and the driver's
// state for inspection.
#include <algorithm>
#include <utility>

#include "platform/machine_state.h"

namespace platform {

namespace {

// Horizontal units a screen pixel spans. In a 320-pixel mode the driver keeps its 640-unit
// virtual screen but moves the pointer a pixel at a time, so the x it reports is always the
// first unit of a pixel: even. Drivers decide this from the BIOS video mode, and the unchained
// 320-wide screens are mode 13h as far as the BIOS knows, so the CRT registers play no part.
int units_per_pixel(const Machine::State& s) {
    return s.bios.mode == pc::MODE_256 ? 2 : 1;
}

// The position is kept in units, clamped to the range (a host's pointer, function 04h, a
// narrowed range all land there); the report truncates it to its pixel's first unit. A
// truncation, not a rounding, also for function 04h's odd x, and downwards for a negative one
// (two's complement: -5 is in the pixel of -6).
int reported_x(const Machine::State& s) {
    return s.mouse.x & ~(units_per_pixel(s) - 1);
}

void set_range(int& lo, int& hi, int& position, uint16_t a, uint16_t b) {
    int min = int16_t(a), max = int16_t(b);
    if (min > max) std::swap(min, max);  // drivers take the pair in either order
    lo = min;
    hi = max;
    position = std::clamp(position, lo, hi);
}

void standard_driver(Machine::State& s, Regs& r) {
    // Without a driver the interrupt vector is a bare IRET: nothing changes.
    if (!s.mouse.present) return;
    switch (r.ax) {
        case pc::MOUSE_RESET:
            mouse_reset_ranges(s);
            s.mouse.x = (s.mouse.max_x + 1) / 2;
            s.mouse.y = (s.mouse.max_y + 1) / 2;
            s.mouse.buttons = 0;
            s.mouse.cursor_counter = -1;
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case pc::MOUSE_SHOW_CURSOR:
            if (s.mouse.cursor_counter < 0) ++s.mouse.cursor_counter;
            break;
        case pc::MOUSE_HIDE_CURSOR:
            --s.mouse.cursor_counter;
            break;
        case pc::MOUSE_STATUS:
            r.bx = s.mouse.buttons;
            r.cx = uint16_t(reported_x(s));
            r.dx = uint16_t(s.mouse.y);
            break;
        case pc::MOUSE_SET_POSITION:
            s.mouse.x = std::clamp(int(int16_t(r.cx)), s.mouse.min_x, s.mouse.max_x);
            s.mouse.y = std::clamp(int(int16_t(r.dx)), s.mouse.min_y, s.mouse.max_y);
            break;
        case pc::MOUSE_X_RANGE:
            set_range(s.mouse.min_x, s.mouse.max_x, s.mouse.x, r.cx, r.dx);
            break;
        case pc::MOUSE_Y_RANGE:
            set_range(s.mouse.min_y, s.mouse.max_y, s.mouse.y, r.cx, r.dx);
            break;
        case pc::MOUSE_TEXT_CURSOR:
            break;  // text cursor shape: the emulated screen draws no pointer
        default:
            break;
    }
}

}  // namespace

void mouse_reset_ranges(Machine::State& s) {
    s.mouse.min_x = 0;
    s.mouse.max_x = 639;
    s.mouse.min_y = 0;
    s.mouse.max_y = s.bios.mode == pc::MODE_PLANAR ? 479 : 199;
}

MouseDriver standard_mouse_driver(Machine::State& s) {
    return [&s](Regs& r) { standard_driver(s, r); };
}

// ---- the host's side: the pointer and buttons, and the driver's state ----

void Machine::set_mouse_present(bool present) {
    state_->mouse.present = present;
}

void Machine::set_mouse_state(int x, int y, uint16_t buttons) {
    State& s = *state_;
    s.mouse.x = std::clamp(x, s.mouse.min_x, s.mouse.max_x);
    s.mouse.y = std::clamp(y, s.mouse.min_y, s.mouse.max_y);
    s.mouse.buttons = buttons;
}

void Machine::set_mouse_driver(MouseDriver driver) {
    state_->mouse.driver = std::move(driver);
}

MouseDriver Machine::mouse_driver() const {
    return state_->mouse.driver;
}

MouseDriver Machine::standard_mouse_driver() {
    return platform::standard_mouse_driver(*state_);
}

int Machine::mouse_min_x() const {
    return state_->mouse.min_x;
}

int Machine::mouse_max_x() const {
    return state_->mouse.max_x;
}

int Machine::mouse_min_y() const {
    return state_->mouse.min_y;
}

int Machine::mouse_max_y() const {
    return state_->mouse.max_y;
}

bool Machine::mouse_cursor_visible() const {
    return state_->mouse.cursor_counter >= 0;
}

}  // namespace platform
