// Planar 16-colour graphics: the BIOS mode set with the display state it records (shared by
// all three programs), lines and pixels on the 640x480 screen, and screen save/restore.
#pragma once

#include <cstdint>

// Display state, written only by set_video_mode.
extern uint16_t display_segment;  // B800h, B000h or A000h
extern uint16_t crtc_port;        // CRT controller index port; data is +1, input status +6
extern uint16_t bytes_per_row;    // bytes of one scan line in one plane

// bytes_per_row for BIOS modes 0 to 13h.
extern const uint16_t mode_row_bytes[20];

// Records the display state and sets the mode through BIOS 10h/00h (clearing the screen).
// Returns the AX the BIOS leaves (no defined meaning).
uint16_t set_video_mode(int16_t mode);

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
