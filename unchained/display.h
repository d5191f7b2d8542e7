// The 320x240 unchained 256-colour screen built from mode 13h: mode setup, page showing and
// clearing, the retrace wait and single pixels.
#pragma once

#include <cstdint>

// Row offsets of the unchained screen (entry r = 80 r), filled by the program at start-up.
extern uint16_t row_offset[240];
// Map-mask words for port 3C4h, planes 0..3.
extern const uint16_t plane_masks[4];

// The CRT controller's timing registers as raw values, overflow bits gathered.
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

// 350, 400 and 480 scan lines: fields 8..13 of CrtcTiming and the sync polarity (bits 7-6 of
// the miscellaneous output register, as a 2-bit value).
struct VerticalTiming {
    uint16_t values[6];
    uint16_t polarity;
};
extern const VerticalTiming vertical_timings[3];

void unchain_display();
void set_vertical_mode(int16_t n);
void read_crtc_timing(CrtcTiming& record);
void write_crtc_timing(const CrtcTiming& record);
void clear_display_memory();
void clear_page(uint16_t page);
void show_page(uint16_t start, int16_t pan);
void wait_vertical_retrace();
void put_page_pixel(uint16_t page, int16_t x, int16_t y, int16_t colour);
void set_preset_row_scan(int16_t value);
