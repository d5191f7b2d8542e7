// The mouse driver calls of the chain programs (interrupt 33h, by function number) and the
// last mouse state they keep.
#include "unchained/mouse.h"

#include "platform/pc.h"
#include "platform/platform.h"

int16_t pointer_x = 0;
int16_t pointer_y = 0;
int16_t pointer_min_x = 0;
int16_t pointer_min_y = 0;
int16_t pointer_max_x = 0;
int16_t pointer_max_y = 0;
uint16_t pointer_buttons = 0;

namespace {

platform::Regs call_mouse(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    platform::Regs r;
    r.ax = function;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    platform::interrupt(pc::MOUSE_DRIVER, r);
    return r;
}

}  // namespace

uint16_t reset_mouse() {
    // Without a driver the interrupt comes back untouched, so AX still holds 0: no mouse.
    platform::Regs reset = call_mouse(0x00);
    // Software text cursor with both masks 0, whatever the reset said.
    call_mouse(0x0A, 0, 0, 0);
    return reset.ax == 0 ? 0 : reset.bx;
}

void show_mouse() {
    call_mouse(0x01);
}

void hide_mouse() {
    call_mouse(0x02);
}

void read_mouse() {
    platform::Regs r = call_mouse(0x03);
    pointer_buttons = r.bx;
    pointer_x = int16_t(r.cx);
    pointer_y = int16_t(r.dx);
}

void set_mouse_position(int16_t x, int16_t y) {
    call_mouse(0x04, 0, uint16_t(x), uint16_t(y));
}

void set_mouse_ranges(int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y) {
    call_mouse(0x07, 0, uint16_t(min_x), uint16_t(max_x));
    call_mouse(0x08, 0, uint16_t(min_y), uint16_t(max_y));
    pointer_min_x = min_x;
    pointer_min_y = min_y;
    pointer_max_x = max_x;
    pointer_max_y = max_y;
}
