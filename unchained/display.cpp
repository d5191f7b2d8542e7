// The 320x240 unchained screen: switching mode 13h to unchained planes and 480 scan lines,
// the CRT controller timing record, page showing, clearing and the retrace wait.
#include "unchained/display.h"

#include "platform/pc.h"
#include "platform/platform.h"
#include "video/video_mode.h"

uint16_t row_offset[240];

const uint16_t plane_masks[4] = {0x0102, 0x0202, 0x0402, 0x0802};

// Fields 8..13 of CrtcTiming (vertical display end, blank start, retrace start, retrace end,
// blank end, total) for 350, 400 and 480 scan lines, with their sync polarities.
const VerticalTiming vertical_timings[3] = {
    {{349, 355, 387, 5, 186, 447}, 0b10},
    {{399, 406, 412, 14, 185, 447}, 0b01},
    {{479, 487, 490, 12, 4, 523}, 0b11},
};

namespace {

constexpr uint16_t PAGE_WORDS = 9600;    // 19,200 bytes of each plane
constexpr uint16_t ALL_PLANES = 0x0F02;  // map mask (sequencer 02h) = 0Fh

uint8_t read_crtc(uint8_t index) {
    platform::port_out8(crtc_port, index);
    return platform::port_in8(uint16_t(crtc_port + pc::CRTC_DATA_OFFSET));
}

void write_crtc(uint8_t index, uint8_t value) {
    platform::port_out16(crtc_port, uint16_t(index | value << 8));
}

uint8_t read_sequencer(uint8_t index) {
    platform::port_out8(pc::SEQUENCER_INDEX, index);
    return platform::port_in8(pc::SEQUENCER_DATA);
}

void write_sequencer(uint8_t index, uint8_t value) {
    platform::port_out16(pc::SEQUENCER_INDEX, uint16_t(index | value << 8));
}

uint8_t input_status() {
    return platform::port_in8(uint16_t(crtc_port + pc::INPUT_STATUS_OFFSET));
}

// Bit `from` of a field, placed at bit `to` of a register byte.
uint8_t bit_at(uint16_t field, int from, int to) {
    return uint8_t(((field >> from) & 1) << to);
}

}  // namespace

void unchain_display() {
    // Chain 4 off: each plane is addressed on its own, all 256 KB reachable.
    write_sequencer(0x04, uint8_t(read_sequencer(0x04) & ~0x08));
    write_crtc(0x17, 0xE3);  // byte addressing
    write_crtc(0x14, 0x00);  // doubleword addressing off
}

void set_vertical_mode(int16_t n) {
    // Only six modes exist; anything else would index past the timing table.
    if (n < 0 || n > 5) return;

    int k = n;
    uint8_t max_scan = uint8_t(read_crtc(0x09) | 0x80);
    if (n >= 3) {
        max_scan = uint8_t(max_scan & ~0x80);
        k = n - 3;
    }
    write_crtc(0x09, max_scan);

    uint8_t misc = uint8_t(platform::port_in8(pc::MISC_OUTPUT_READ) & 0x3F);
    platform::port_out8(pc::MISC_OUTPUT_WRITE, uint8_t(misc | vertical_timings[k].polarity << 6));

    CrtcTiming timing;
    read_crtc_timing(timing);
    const uint16_t* v = vertical_timings[n % 3].values;
    timing.vertical_display_end = v[0];
    timing.vertical_blank_start = v[1];
    timing.vertical_retrace_start = v[2];
    timing.vertical_retrace_end = v[3];
    timing.vertical_blank_end = v[4];
    timing.vertical_total = v[5];
    write_crtc_timing(timing);
}

void read_crtc_timing(CrtcTiming& t) {
    uint8_t r01 = read_crtc(0x01), r02 = read_crtc(0x02), r04 = read_crtc(0x04);
    uint8_t r05 = read_crtc(0x05), r03 = read_crtc(0x03), r00 = read_crtc(0x00);
    uint8_t r18 = read_crtc(0x18), r07 = read_crtc(0x07), r09 = read_crtc(0x09);
    uint8_t r12 = read_crtc(0x12), r15 = read_crtc(0x15), r10 = read_crtc(0x10);
    uint8_t r11 = read_crtc(0x11), r16 = read_crtc(0x16), r06 = read_crtc(0x06);

    // Bits 8 and 9 of the vertical values live in the overflow (07h) and maximum scan line
    // (09h) registers.
    auto wide = [](uint8_t low, uint8_t bit8, uint8_t bit9) {
        return uint16_t(low | (bit8 & 1) << 8 | (bit9 & 1) << 9);
    };
    t.horizontal_display_end = r01;
    t.horizontal_blank_start = r02;
    t.horizontal_retrace_start = r04;
    t.horizontal_retrace_end = uint16_t(r05 & 0x1F);
    t.horizontal_blank_end = uint16_t((r03 & 0x1F) | ((r05 >> 7) & 1) << 5);
    t.horizontal_total = r00;
    t.line_compare = wide(r18, r07 >> 4, r09 >> 6);
    t.vertical_display_end = wide(r12, r07 >> 1, r07 >> 6);
    t.vertical_blank_start = wide(r15, r07 >> 3, r09 >> 5);
    t.vertical_retrace_start = wide(r10, r07 >> 2, r07 >> 7);
    t.vertical_retrace_end = uint16_t(r11 & 0x0F);
    t.vertical_blank_end = r16;
    t.vertical_total = wide(r06, r07, r07 >> 5);
}

void write_crtc_timing(const CrtcTiming& t) {
    // All timing registers change inside one retrace, with nothing else running meanwhile.
    platform::disable_interrupts();
    wait_vertical_retrace();
    write_sequencer(0x00, 0x01);  // synchronous reset while the clocks are reprogrammed
    write_sequencer(0x00, 0x03);

    write_crtc(0x11, uint8_t(read_crtc(0x11) & 0x7F));  // unprotect registers 00h-07h
    write_crtc(0x01, uint8_t(t.horizontal_display_end));
    write_crtc(0x02, uint8_t(t.horizontal_blank_start));
    write_crtc(0x04, uint8_t(t.horizontal_retrace_start));
    write_crtc(0x03, uint8_t((read_crtc(0x03) & 0xE0) | (t.horizontal_blank_end & 0x1F)));
    write_crtc(0x05, uint8_t((read_crtc(0x05) & 0x60) | bit_at(t.horizontal_blank_end, 5, 7) |
                             (t.horizontal_retrace_end & 0x1F)));
    write_crtc(0x00, uint8_t(t.horizontal_total));
    write_crtc(0x18, uint8_t(t.line_compare));
    write_crtc(0x12, uint8_t(t.vertical_display_end));
    write_crtc(0x15, uint8_t(t.vertical_blank_start));
    write_crtc(0x10, uint8_t(t.vertical_retrace_start));
    write_crtc(0x11, uint8_t((read_crtc(0x11) & 0xF0) | (t.vertical_retrace_end & 0x0F)));
    write_crtc(0x16, uint8_t(t.vertical_blank_end));
    write_crtc(0x06, uint8_t(t.vertical_total));
    write_crtc(0x09, uint8_t((read_crtc(0x09) & 0x9F) | bit_at(t.vertical_blank_start, 9, 5) |
                             bit_at(t.line_compare, 9, 6)));
    write_crtc(0x07, uint8_t(bit_at(t.vertical_total, 8, 0) | bit_at(t.vertical_display_end, 8, 1) |
                             bit_at(t.vertical_retrace_start, 8, 2) |
                             bit_at(t.vertical_blank_start, 8, 3) | bit_at(t.line_compare, 8, 4) |
                             bit_at(t.vertical_total, 9, 5) | bit_at(t.vertical_display_end, 9, 6) |
                             bit_at(t.vertical_retrace_start, 9, 7)));
    write_crtc(0x11, uint8_t(read_crtc(0x11) | 0x80));  // protect 00h-07h again
    platform::enable_interrupts();
    write_sequencer(0x00, 0x03);
}

void clear_display_memory() {
    platform::port_out16(pc::SEQUENCER_INDEX, ALL_PLANES);
    platform::mem_fill16(pc::GRAPHICS_SEGMENT, 0, 0, 32768);
}

void clear_page(uint16_t page) {
    // With all four planes enabled one word clears eight pixels.
    platform::port_out16(pc::SEQUENCER_INDEX, ALL_PLANES);
    platform::mem_fill16(pc::GRAPHICS_SEGMENT, page, 0, PAGE_WORDS);
}

void show_page(uint16_t start, int16_t pan) {
    write_crtc(0x0C, uint8_t(start >> 8));
    write_crtc(0x0D, uint8_t(start & 0xFF));

    // Byte panning moves by whole character clocks, pixel panning by the dots within one.
    int dots = (read_sequencer(0x01) & 0x01) ? 8 : 9;
    int whole = pan / dots;
    int rest = pan % dots;
    write_crtc(0x08, uint8_t((read_crtc(0x08) & 0x9F) | (whole & 3) << 5));

    // Reading input status 1 puts the attribute controller's flip-flop at its index.
    platform::port_in8(pc::INPUT_STATUS_MONO);
    platform::port_in8(pc::INPUT_STATUS_COLOUR);
    platform::port_out8(pc::ATTRIBUTE_PORT, 0x33);  // register 13h, display kept enabled (bit 5)
    platform::port_out8(pc::ATTRIBUTE_PORT, uint8_t(rest));
}

void wait_vertical_retrace() {
    // Leave any retrace already under way, then catch the start of the next one.
    while (input_status() & pc::RETRACE_BIT) {
    }
    while (!(input_status() & pc::RETRACE_BIT)) {
    }
}

void put_page_pixel(uint16_t page, int16_t x, int16_t y, int16_t colour) {
    // A pixel off the screen has no plane or row to go to; it is left out.
    if (x < 0 || x > 319 || y < 0 || y > 239) return;
    platform::port_out16(pc::SEQUENCER_INDEX, plane_masks[x % 4]);
    platform::mem_write8(pc::GRAPHICS_SEGMENT, uint16_t(row_offset[y] + page + x / 4),
                         uint8_t(colour));
}

void set_preset_row_scan(int16_t value) {
    write_crtc(0x08, uint8_t((read_crtc(0x08) & 0xE0) | (value & 0x1F)));
}
