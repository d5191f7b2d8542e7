// Planar 16-colour graphics: lines and pixels on the 640x480 screen, and screen save/restore.
// The mode set and the display state it records (video/video_mode.h) come with it.
#pragma once

#include <cstdint>

#include "video/video_mode.h"

// Line between two points, both ends included; colour bits 0-3; mode 1 = XOR, else replace.
void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, int16_t mode);
// The same line between end points anywhere in the 64-bit plane: of the whole line that
// draw_line's rule gives for them, exactly the pixels on the screen are drawn.
void draw_wide_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int16_t colour, int16_t mode);
// One pass of draw_line into the plane currently selected; bit is 0 or 1.
void draw_plane_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t bit, int16_t mode);
// One pixel; colour bits 0-3, bit 7 = XOR.
void put_pixel(int16_t x, int16_t y, int16_t colour);

// A saved screen rectangle: 4-byte header (width_bytes, row_count, little-endian) and the
// planes 3, 2, 1, 0, each width_bytes * row_count bytes. Handled as raw bytes.
using ScreenImage = uint8_t;
void save_screen(int16_t x, int16_t y, ScreenImage* image, int16_t width, int16_t height);
void restore_screen(int16_t x, int16_t y, const ScreenImage* image);
