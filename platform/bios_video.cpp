// BIOS video service INT 10h: 00h set mode (with the display memory clear), 01h cursor
// shape, 02h/03h cursor position, 0Eh teletype, 0Fh current mode. The cursor also goes to
// the CRT controller so the scan-out can show it.
#include <cstring>

#include "platform/machine_state.h"

namespace platform {

namespace {

using namespace vga;

constexpr uint8_t MODE_KEEP_MEMORY = 0x80;  // bit 7 of a mode number: set it, keep memory

// An empty text cell as the BIOS clears the screen: a space, light grey on black (the
// character in the low byte, the attribute in the high byte, as the cell lies in memory).
constexpr uint16_t BLANK_CELL = 0x0720;

// Fill `bytes` bytes of text memory (a whole number of cells) with blank cells.
void blank_cells(uint8_t* cells, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 2) {
        cells[i] = uint8_t(BLANK_CELL);
        cells[i + 1] = uint8_t(BLANK_CELL >> 8);
    }
}

void set_cursor(Machine::State& s, int row, int col) {
    s.bios.cursor_row = row;
    s.bios.cursor_col = col;
    crtc_set_cursor_location(s, uint16_t(row * TEXT_COLUMNS + col));
}

void clear_display_memory(Machine::State& s, bool text_mode) {
    if (text_mode) {
        blank_cells(s.text, TEXT_SIZE);
    } else {
        std::memset(s.planes, 0, sizeof s.planes);
    }
}

void scroll_up(Machine::State& s) {
    constexpr size_t ROW_BYTES = TEXT_COLUMNS * 2;
    std::memmove(s.text, s.text + ROW_BYTES, ROW_BYTES * (TEXT_ROWS - 1));
    blank_cells(s.text + ROW_BYTES * (TEXT_ROWS - 1), ROW_BYTES);
}

}  // namespace

void teletype(Machine::State& s, uint8_t ch) {
    int row = s.bios.cursor_row, col = s.bios.cursor_col;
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
        case pc::VIDEO_SET_MODE: {
            uint8_t mode = r.al() & uint8_t(~MODE_KEEP_MEMORY);
            if (!load_mode(s, mode)) break;  // modes without a table leave the machine alone
            s.bios.mode = mode;
            if (!(r.al() & MODE_KEEP_MEMORY)) clear_display_memory(s, mode == pc::MODE_TEXT);
            set_cursor(s, 0, 0);
            break;
        }
        case pc::VIDEO_SET_CURSOR_SHAPE:
            crtc_set_cursor_shape(s, r.ch(), r.cl());
            break;
        case pc::VIDEO_SET_CURSOR:
            if (r.bh() == 0 && r.dh() < TEXT_ROWS && r.dl() < TEXT_COLUMNS)
                set_cursor(s, r.dh(), r.dl());
            break;
        case pc::VIDEO_READ_CURSOR:
            r.set_dh(uint8_t(s.bios.cursor_row));
            r.set_dl(uint8_t(s.bios.cursor_col));
            r.set_ch(s.crtc.reg[CRTC_CURSOR_START]);
            r.set_cl(s.crtc.reg[CRTC_CURSOR_END]);
            break;
        case pc::VIDEO_TELETYPE:
            teletype(s, r.al());
            break;
        case pc::VIDEO_GET_MODE:
            r.set_al(s.bios.mode);
            r.set_ah(TEXT_COLUMNS);
            r.set_bh(0);
            break;
        default:
            break;
    }
}

}  // namespace platform
