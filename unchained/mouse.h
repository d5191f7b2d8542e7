// Mouse driver calls (interrupt 33h) with the last state in globals, and 16-bit arithmetic
// with 32-bit intermediates.
#pragma once

#include <cstdint>

extern int16_t pointer_x;
extern int16_t pointer_y;
extern int16_t pointer_min_x;
extern int16_t pointer_min_y;
extern int16_t pointer_max_x;
extern int16_t pointer_max_y;
extern uint16_t pointer_buttons;

uint16_t reset_mouse();
void show_mouse();
void hide_mouse();
void read_mouse();
void set_mouse_position(int16_t x, int16_t y);
void set_mouse_ranges(int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y);

uint32_t umul_long(uint16_t a, uint16_t b);
uint16_t umul_div(uint16_t a, uint16_t b, uint16_t c);
uint16_t udiv_long(uint32_t n, uint16_t d);
int32_t mul_long(int16_t a, int16_t b);
int16_t mul_div(int16_t a, int16_t b, int16_t c);
int16_t div_long(int32_t n, int16_t d);
