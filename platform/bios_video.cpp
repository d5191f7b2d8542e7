// BIOS video service INT 10h: 00h set mode (with the display memory clear), 01h cursor
// shape (with the VGA BIOS's emulation of 8-line cursor values on taller cells), 02h/03h
// cursor position and the cursor type last set, 09h/0Ah write character (and attribute)
// at the cursor, 0Eh teletype, 0Fh current mode and columns. In the graphics modes the
// characters are drawn into display memory (8x16 cells in mode 12h, 8x8 in mode 13h) in the
// colour BL, bit 7 XORing it in on the planar screen. The cursor also goes to the CRT
// controller so the scan-out can show it.
#include <cstring>
#include <utility>

#include "platform/machine_state.h"

namespace platform {

namespace {

using namespace vga;

constexpr uint8_t MODE_KEEP_MEMORY = 0x80;  // bit 7 of a mode number: set it, keep memory

// The cursor type the mode set leaves: lines 6-7 of an 8-line cell, as 10h/01h takes it.
constexpr uint16_t DEFAULT_CURSOR_TYPE = 0x0607;
// Cursor type bits 5-6 of the start line: anything but 00b there asks for no emulation.
constexpr uint8_t CURSOR_TYPE_HIGH_BITS = 0xE0;
// In the planar mode, bit 7 of a character's colour XORs it into what is there.
constexpr uint8_t COLOUR_XOR = 0x80;

// The character grid of a mode, as the BIOS keeps it.
struct Grid {
    int columns, rows, cell_height;
};

Grid grid(uint8_t mode) {
    switch (mode) {
        case pc::MODE_PLANAR:
            return {80, 30, 16};
        case pc::MODE_256:
            return {40, 25, 8};
        default:
            return {TEXT_COLUMNS, TEXT_ROWS, TEXT_CELL_HEIGHT};
    }
}

bool graphics_mode(uint8_t mode) {
    return mode == pc::MODE_PLANAR || mode == pc::MODE_256;
}

constexpr int PLANAR_ROW_BYTES = 80;
constexpr int COLOUR256_ROW_BYTES = 320;

// One character into graphics display memory at cell (row, col), as the BIOS draws it: its
// glyph's pixels in `colour`, the rest of the cell 0.
void draw_glyph(Machine::State& s, int row, int col, uint8_t ch, uint8_t colour) {
    if (s.bios.mode == pc::MODE_PLANAR) {
        const uint8_t* glyph = font_8x16() + ch * 16;
        for (int line = 0; line < 16; ++line) {
            const size_t o = size_t(row * 16 + line) * PLANAR_ROW_BYTES + size_t(col);
            for (int p = 0; p < 4; ++p) {
                uint8_t v = (colour >> p) & 1 ? glyph[line] : 0;
                uint8_t& b = s.planes[p][o];
                b = (colour & COLOUR_XOR) ? uint8_t(b ^ v) : v;
            }
        }
        return;
    }
    // Mode 13h: a byte a pixel, laid out by chain-4 (offset o at address o & ~3 of plane o & 3).
    const uint8_t* glyph = font_8x8() + ch * 8;
    for (int line = 0; line < 8; ++line) {
        for (int k = 0; k < 8; ++k) {
            const uint32_t o =
                uint32_t(row * 8 + line) * COLOUR256_ROW_BYTES + uint32_t(col * 8 + k);
            s.planes[o & 3][o & ~3u] = (glyph[line] & (0x80 >> k)) ? colour : 0;
        }
    }
}

// The graphics screen up by one character row, the bottom row cleared.
void scroll_graphics_up(Machine::State& s) {
    const Grid g = grid(s.bios.mode);
    if (s.bios.mode == pc::MODE_PLANAR) {
        const size_t row = size_t(g.cell_height) * PLANAR_ROW_BYTES;
        const size_t screen = row * size_t(g.rows);
        for (int p = 0; p < 4; ++p) {
            std::memmove(s.planes[p], s.planes[p] + row, screen - row);
            std::memset(s.planes[p] + screen - row, 0, row);
        }
        return;
    }
    const uint32_t row = uint32_t(g.cell_height) * COLOUR256_ROW_BYTES;
    const uint32_t screen = row * uint32_t(g.rows);
    for (uint32_t o = 0; o < screen; ++o) {
        const uint32_t from = o + row;
        s.planes[o & 3][o & ~3u] = from < screen ? s.planes[from & 3][from & ~3u] : 0;
    }
}

// The VGA BIOS's cursor emulation: start and end lines given for an 8-line cell are scaled
// to a cell of `height` lines (so 06h-07h, the underline, becomes 0Dh-0Eh in 16 lines).
// Values with bits 5-7 set, and end lines of 3 or less, are taken as they are.
std::pair<uint8_t, uint8_t> emulate_cursor(uint8_t start, uint8_t end, int height) {
    if ((start & CURSOR_TYPE_HIGH_BITS) || (end & CURSOR_TYPE_HIGH_BITS) || height <= 8)
        return {start, end};
    const int last = height - 1;
    if (end < start) {
        if (end == 0) return {start, end};
        return {end, uint8_t(last)};
    }
    if ((start | end) >= last || end != last - 1 || start != last) {
        if (end <= 3) return {start, end};
        if (start + 2 < end) {
            if (start > 2) start = uint8_t((last + 1) / 2);
            return {start, uint8_t(last)};
        }
        int first = start - end + last;
        int final_line = last;
        if (last > 12) {
            --first;
            --final_line;
        }
        return {uint8_t(first), uint8_t(final_line)};
    }
    return {start, end};
}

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

void teletype(Machine::State& s, uint8_t ch, uint8_t colour) {
    const Grid g = grid(s.bios.mode);
    const bool graphics = graphics_mode(s.bios.mode);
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
            if (graphics) {
                draw_glyph(s, row, col, ch, colour);
            } else {
                // The teletype writes the character and keeps the cell's attribute.
                s.text[(row * TEXT_COLUMNS + col) * 2] = ch;
            }
            if (++col >= g.columns) {
                col = 0;
                ++row;
            }
            break;
    }
    if (row >= g.rows) {
        if (graphics) {
            scroll_graphics_up(s);
        } else {
            scroll_up(s);
        }
        row = g.rows - 1;
    }
    set_cursor(s, row, col);
}

namespace {

// 09h and 0Ah: `count` copies of a character from the cursor on, the cursor left where it is.
// In text the cells run on into the following rows; 0Ah keeps each cell's attribute. In
// graphics both draw in the colour BL, stopping at the end of the screen.
void write_characters(Machine::State& s, const Regs& r, bool with_attribute) {
    if (r.bh() != 0) return;  // page 0 only, as the cursor is kept for it alone
    const Grid g = grid(s.bios.mode);
    const int first = s.bios.cursor_row * g.columns + s.bios.cursor_col;
    if (graphics_mode(s.bios.mode)) {
        for (int i = 0; i < r.cx && first + i < g.columns * g.rows; ++i) {
            const int cell = first + i;
            draw_glyph(s, cell / g.columns, cell % g.columns, r.al(), r.bl());
        }
        return;
    }
    for (int i = 0; i < r.cx; ++i) {
        const uint32_t address = uint32_t(first + i) * 2 % TEXT_SIZE;
        s.text[address] = r.al();
        if (with_attribute) s.text[address + 1] = r.bl();
    }
}

}  // namespace

void bios_video(Machine::State& s, Regs& r) {
    switch (r.ah()) {
        case pc::VIDEO_SET_MODE: {
            uint8_t mode = r.al() & uint8_t(~MODE_KEEP_MEMORY);
            if (!load_mode(s, mode)) break;  // modes without a table leave the machine alone
            s.bios.mode = mode;
            s.bios.cursor_type = DEFAULT_CURSOR_TYPE;
            if (!(r.al() & MODE_KEEP_MEMORY)) clear_display_memory(s, mode == pc::MODE_TEXT);
            set_cursor(s, 0, 0);
            break;
        }
        case pc::VIDEO_SET_CURSOR_SHAPE: {
            s.bios.cursor_type = r.cx;
            const auto [start, end] = emulate_cursor(r.ch(), r.cl(), grid(s.bios.mode).cell_height);
            crtc_set_cursor_shape(s, start, end);
            break;
        }
        case pc::VIDEO_SET_CURSOR:
            if (r.bh() == 0 && r.dh() < TEXT_ROWS && r.dl() < TEXT_COLUMNS)
                set_cursor(s, r.dh(), r.dl());
            break;
        case pc::VIDEO_READ_CURSOR:
            r.set_dh(uint8_t(s.bios.cursor_row));
            r.set_dl(uint8_t(s.bios.cursor_col));
            r.cx = s.bios.cursor_type;
            break;
        case pc::VIDEO_WRITE_CHARACTER_ATTRIBUTE:
            write_characters(s, r, true);
            break;
        case pc::VIDEO_WRITE_CHARACTER:
            write_characters(s, r, false);
            break;
        case pc::VIDEO_TELETYPE:
            teletype(s, r.al(), r.bl());
            break;
        case pc::VIDEO_GET_MODE:
            r.set_al(s.bios.mode);
            r.set_ah(uint8_t(grid(s.bios.mode).columns));
            r.set_bh(0);
            break;
        default:
            break;
    }
}

}  // namespace platform
