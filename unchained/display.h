// The 320x240 unchained 256-colour screen built from mode 13h: mode setup, page showing and
// clearing, the retrace wait and single pixels.
//
// Unchained, each byte offset o of display memory holds four pixels, one in each plane: pixel
// (x, y) of the page at offset `page` is the byte at page + row_offset[y] + x / 4 of plane
// x % 4. A page is 19,200 bytes of each plane (80 bytes a row, 240 rows); the programs keep
// two, at offsets 0 and 8000h. Every routine here reaches the CRT controller through
// crtc_port (video/video_mode.h), so they follow the port block the last mode set chose.
#pragma once

#include <cstdint>

// Byte offset of each screen row within a page (entry r = 80 r). Filled by the program before
// it draws anything: the pixel and line routines read it for rows 0..239.
extern uint16_t row_offset[240];
// Map mask words for port 3C4h, planes 0..3: index 02h in the low byte, the plane's bit in the
// high byte, so that one 16-bit OUT selects the plane a pixel goes to.
extern const uint16_t plane_masks[4];

// The CRT controller's timing registers as raw values, the overflow bits gathered: horizontal
// fields in character clocks, vertical ones in scan lines, each as the register counts it
// (the vertical display end is the last line shown, 479 for 480 lines; the totals are the
// registers' own values, not the counts the hardware derives from them). Widths: the
// horizontal retrace end 5 bits, the horizontal blank end 6 bits, the vertical retrace end 4
// bits, the other horizontal fields and the vertical blank end 8 bits, line compare and the
// other vertical fields 10 bits. Bits above a field's width are ignored when written.
struct CrtcTiming {
    uint16_t horizontal_display_end;
    uint16_t horizontal_blank_start;
    uint16_t horizontal_retrace_start;
    uint16_t horizontal_retrace_end;
    uint16_t horizontal_blank_end;
    uint16_t horizontal_total;
    uint16_t line_compare;
    uint16_t vertical_display_end;
    uint16_t vertical_blank_start;
    uint16_t vertical_retrace_start;
    uint16_t vertical_retrace_end;
    uint16_t vertical_blank_end;
    uint16_t vertical_total;
};

// 350, 400 and 480 scan lines: fields 8..13 of CrtcTiming (vertical display end, blank start,
// retrace start, retrace end, blank end, total) and the sync polarity (bits 7-6 of the
// miscellaneous output register, as a 2-bit value: 2 for 350 lines, 1 for 400, 3 for 480).
struct VerticalTiming {
    uint16_t values[6];
    uint16_t polarity;
};
extern const VerticalTiming vertical_timings[3];

// From mode 13h: chain-4 off (sequencer 04h bit 3), byte addressing (CRTC 17h = E3h) and
// doubleword addressing off (CRTC 14h = 00h), so each plane is addressed on its own and all
// 256 KB are reachable. Display memory is left as it was.
void unchain_display();
// Vertical timing n, 0..5; any other n changes nothing. n % 3 picks 350, 400 or 480 scan
// lines (vertical_timings and its polarity); n < 3 also sets CRTC 09h bit 7, showing every
// row twice more. From mode 13h (two scan lines a row) n = 5 gives 240 rows, n = 2 gives 120.
// Written with write_crtc_timing, so it waits for a retrace.
void set_vertical_mode(int16_t n);
// The timing registers as they are now. Changes no register (the CRTC index aside).
void read_crtc_timing(CrtcTiming& record);
// All the timing registers, written inside one vertical retrace: interrupts off from before
// the wait (so the host counts no frame for it) until the last write, a synchronous reset of
// the sequencer as the retrace starts, and the write protection of CRTC 00h-07h lifted for
// the writes and set again. Ends with interrupts enabled and the sequencer running.
void write_crtc_timing(const CrtcTiming& record);
// Every byte of all four planes (4 x 64 KB) to colour 0; leaves the map mask at all planes.
void clear_display_memory();
// The page at offset `page` (0 or 8000h) to colour 0: 19,200 bytes of each plane, offsets
// wrapping at 64 KB. Leaves the map mask at all planes.
void clear_page(uint16_t page);
// Display start at offset `start` (CRTC 0Ch/0Dh), which the monitor takes at the next retrace
// start, and a horizontal pan of `pan` dots, 0 or more: whole characters of 8 or 9 dots
// (sequencer 01h bit 0) as CRTC 08h byte panning (bits 5-6, kept modulo 4, the row scan bits
// kept), the rest as attribute 13h pixel panning. Leaves the attribute controller at index
// 13h with the display enabled.
void show_page(uint16_t start, int16_t pan);
// Returns at the start of a vertical retrace: a retrace already under way is waited out
// first, so each call waits for a frame of its own.
void wait_vertical_retrace();
// One pixel of the page at offset `page`: x 0..319, y 0..239 (any other point is left out),
// the low 8 bits of colour. Leaves the map mask at the pixel's plane.
void put_page_pixel(uint16_t page, int16_t x, int16_t y, int16_t colour);
// The preset row scan (CRTC 08h bits 0-4, the scan line of its row the top line starts at):
// the low 5 bits of value; the byte panning bits are kept.
void set_preset_row_scan(int16_t value);
