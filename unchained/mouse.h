// The mouse driver calls of the chain programs (interrupt 33h, one function each) and the
// last mouse state they keep in globals. Coordinates are the driver's: whole pixels of its
// virtual screen, which the programs size with set_mouse_ranges.
#pragma once

#include <cstdint>

// Pointer position and buttons as of the last read_mouse (0 before it). The position lies
// within the ranges the driver had then, which it clamps to; nothing but read_mouse changes
// these three, so a set_mouse_position shows here only after the next read.
extern int16_t pointer_x;
extern int16_t pointer_y;
extern uint16_t pointer_buttons;  // bit 0 left, bit 1 right, bit 2 middle
// The ranges as last given to set_mouse_ranges (inclusive, as passed: not read back from the
// driver, which takes each pair in either order).
extern int16_t pointer_min_x;
extern int16_t pointer_min_y;
extern int16_t pointer_max_x;
extern int16_t pointer_max_y;

// Function 00h, then 0Ah for a software text cursor with both masks 0. The driver's ranges,
// position and buttons go back to its own defaults (the globals here are left alone).
// Returns 0 when no driver answers, else the BX of the reset: the number of buttons, which
// some drivers give as FFFFh for two (mouse_reported in chains.h reads it).
uint16_t reset_mouse();
// Functions 01h and 02h. The driver keeps a count: hidden after the reset, shown after one
// show; every hide needs a show of its own to undo it, and shows past visible do not pile up.
void show_mouse();
void hide_mouse();
// Function 03h into pointer_x, pointer_y and pointer_buttons.
void read_mouse();
// Function 04h: the driver clamps the position into its ranges.
void set_mouse_position(int16_t x, int16_t y);
// Functions 07h (horizontal) and 08h (vertical), both ends included; the driver moves the
// pointer into the new ranges. Records them in pointer_min_* and pointer_max_*.
void set_mouse_ranges(int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y);
