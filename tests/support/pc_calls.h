// The interrupt and port calls the platform tests make the way a program makes them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Interrupt `number` with the registers a service reads; the registers it returns.
inline platform::Regs pc_call(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                              uint16_t dx = 0, uint16_t es = 0, uint16_t bp = 0) {
    platform::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    r.bp = bp;
    platform::interrupt(number, r);
    return r;
}

// BIOS 10h/00h: set the video mode.
inline void set_mode(uint8_t mode) {
    platform::Regs r;
    r.ax = mode;
    platform::interrupt(0x10, r);
}

// One CRT controller register, index and value in a single 16-bit write.
inline void crtc(uint8_t index, uint8_t value) {
    platform::port_out16(0x3D4, uint16_t(value << 8 | index));
}

// Waits for the start of the next vertical retrace as programs do, by polling input status 1;
// returns how many reads it took.
inline int wait_retrace() {
    int reads = 1;
    while (platform::port_in8(0x3DA) & 0x08) ++reads;
    ++reads;
    while (!(platform::port_in8(0x3DA) & 0x08)) ++reads;
    return reads;
}
