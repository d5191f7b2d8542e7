// BIOS video service INT 10h: 00h set mode (with the display memory clear), 01h cursor
// shape, 02h/03h cursor position, 0Eh teletype, 0Fh current mode. The cursor also goes to
// the CRT controller so the scan-out can show it.
#include <cstring>

#include "platform/machine_state.h"

namespace platform {

namespace {

using namespace vga;

constexpr uint8_t MODE_KEEP_MEMORY = 0x80;  // bit 7 of a mode number: set it, keep memory

void set_cursor(Machine::State& s, int row, int col) {
    s.cursor_row = row;
    s.cursor_col = col;
    crtc_set_cursor_location(s, uint16_t(row * TEXT_COLUMNS + col));
}

void clear_display_memory(Machine::State& s, bool text_mode) {
    if (text_mode) {
        for (uint32_t i = 0; i < TEXT_SIZE; i += 2) {
            s.text[i] = 0x20;
            s.text[i + 1] = 0x07;
        }
    } else {
        std::memset(s.planes, 0, sizeof s.planes);
    }
}

void scroll_up(Machine::State& s) {
    constexpr size_t ROW_BYTES = TEXT_COLUMNS * 2;
    std::memmove(s.text, s.text + ROW_BYTES, ROW_BYTES * (TEXT_ROWS - 1));
    uint8_t* last = s.text + ROW_BYTES * (TEXT_ROWS - 1);
    for (size_t i = 0; i < ROW_BYTES; i += 2) {
        last[i] = 0x20;
        last[i + 1] = 0x07;
    }
}

}  // namespace

void teletype(Machine::State& s, uint8_t ch) {
    int row = s.cursor_row, col = s.cursor_col;
    switch (ch) {
        case 0x07:
            return;  // bell: the emulated PC has no speaker
        case 0x08:
            if (col > 0) --col;
            break;
        case 0x0D:
            col = 0;
            break;
        case 0x0A:
            ++row;
            break;
        default:
            // The teletype writes the character and keeps the cell's attribute.
            s.text[(row * TEXT_COLUMNS + col) * 2] = ch;
            if (++col >= TEXT_COLUMNS) {
                col = 0;
                ++row;
            }
            break;
    }
    if (row >= TEXT_ROWS) {
        scroll_up(s);
        row = TEXT_ROWS - 1;
    }
    set_cursor(s, row, col);
}

void bios_video(Machine::State& s, Regs& r) {
    switch (r.ah()) {
        case 0x00: {
            uint8_t mode = r.al() & uint8_t(~MODE_KEEP_MEMORY);
            if (!load_mode(s, mode)) break;  // modes without a table leave the machine alone
            if (!(r.al() & MODE_KEEP_MEMORY)) clear_display_memory(s, mode == 0x03);
            set_cursor(s, 0, 0);
            break;
        }
        case 0x01:
            crtc_set_cursor_shape(s, r.ch(), r.cl());
            break;
        case 0x02:
            if (r.bh() == 0 && r.dh() < TEXT_ROWS && r.dl() < TEXT_COLUMNS)
                set_cursor(s, r.dh(), r.dl());
            break;
        case 0x03:
            r.set_dh(uint8_t(s.cursor_row));
            r.set_dl(uint8_t(s.cursor_col));
            r.set_ch(s.crtc.reg[CRTC_CURSOR_START]);
            r.set_cl(s.crtc.reg[CRTC_CURSOR_END]);
            break;
        case 0x0E:
            teletype(s, r.al());
            break;
        case 0x0F:
            r.set_al(s.video_mode);
            r.set_ah(TEXT_COLUMNS);
            r.set_bh(0);
            break;
        default:
            break;
    }
}

}  // namespace platform
