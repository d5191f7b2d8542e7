// The video BIOS's window, pixel, palette and string services: 06h/07h scroll a window in
// text and graphics, 08h reads the character at the cursor, 0Ch/0Dh write and read a pixel,
// 10h's palette registers, DAC entries and blocks and colour paging, 13h writes a string from
// ES:BP.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_fixture.h"
#include "tests/support/pc_calls.h"

using namespace platform;

namespace {

constexpr uint16_t SCRATCH = 0x3000;  // a segment of conventional memory for ES

Regs video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t bp = 0) {
    return pc_call(0x10, ax, bx, cx, dx, SCRATCH, bp);
}

void put_bytes(uint16_t offset, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        mem_write8(SCRATCH, uint16_t(offset + i), uint8_t(bytes[i]));
}

class BiosServicesTest : public MachineTest {
  protected:
    // Every text cell its own character: row r, column c holds 'A' + (r + c) % 26, attribute r.
    void fill_text() {
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                machine.text_memory()[(row * 80 + col) * 2] = uint8_t('A' + (row + col) % 26);
                machine.text_memory()[(row * 80 + col) * 2 + 1] = uint8_t(row);
            }
    }
    char ch(int row, int col) const { return char(machine.text_memory()[(row * 80 + col) * 2]); }
    uint8_t attr(int row, int col) const { return machine.text_memory()[(row * 80 + col) * 2 + 1]; }
    char original(int row, int col) const { return char('A' + (row + col) % 26); }
};

TEST_F(BiosServicesTest, ScrollMovesOnlyTheWindowAndBlanksWhatItLeaves) {
    struct Case {
        uint16_t ax;     // function and lines
        int shift;       // rows the content moves up (negative: down)
        int blank_rows;  // rows blanked at the side it left
    } cases[] = {{0x0602, 2, 2}, {0x0701, -1, 1}, {0x0600, 0, 4}, {0x0609, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ax);
        fill_text();
        video(c.ax, 0x1E00, 0x0305, 0x0609);  // rows 3-6, columns 5-9, blanks yellow on blue
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                const bool inside = row >= 3 && row <= 6 && col >= 5 && col <= 9;
                const bool blank =
                    inside && (c.shift >= 0 ? row > 6 - c.blank_rows : row < 3 + c.blank_rows);
                if (blank) {
                    EXPECT_EQ(ch(row, col), ' ');
                    EXPECT_EQ(attr(row, col), 0x1E);
                } else {
                    const int from = inside ? row + c.shift : row;
                    EXPECT_EQ(ch(row, col), original(from, col)) << row << "," << col;
                    EXPECT_EQ(attr(row, col), from);
                }
            }
    }
}

TEST_F(BiosServicesTest, ScrollInGraphicsMovesWholeCellsAndBlanksInTheColour) {
    video(0x0012);
    machine.plane(0)[(2 * 16 + 5) * 80 + 4] = 0x81;  // row 2, line 5, column 4
    video(0x0601, 0x0600, 0x0002, 0x1D4F);           // rows 0-29, columns 2-79, up 1, colour 6
    EXPECT_EQ(machine.plane(0)[(1 * 16 + 5) * 80 + 4], 0x81);
    EXPECT_EQ(machine.plane(0)[(2 * 16 + 5) * 80 + 4], 0x00);
    EXPECT_EQ(machine.plane(1)[(29 * 16 + 15) * 80 + 79], 0xFF);  // colour 6: planes 1, 2
    EXPECT_EQ(machine.plane(0)[(29 * 16 + 15) * 80 + 79], 0x00);
    EXPECT_EQ(machine.plane(1)[(29 * 16) * 80 + 1], 0x00);  // column 1 is outside

    video(0x0013);
    mem_write8(0xA000, uint16_t(8 * 320 + 16), 0x42);  // row 1, column 2's first pixel
    video(0x0701, 0x0900, 0x0000, 0x1827);
    EXPECT_EQ(mem_read8(0xA000, uint16_t(16 * 320 + 16)), 0x42);
    EXPECT_EQ(mem_read8(0xA000, uint16_t(3 * 320 + 100)), 0x09);
}

TEST_F(BiosServicesTest, ReadCharacterFindsTheCellsCodeInTextAndItsGlyphInGraphics) {
    video(0x0200, 0, 0, 0x0304);
    video(0x0941, 0x001E, 1);
    EXPECT_EQ(video(0x0800).ax, 0x1E41);
    for (uint8_t mode : {0x12, 0x13}) {
        video(mode);
        video(0x0200, 0, 0, 0x0203);
        video(0x0948, 0x0005, 1);
        EXPECT_EQ(video(0x0800).al(), 'H') << int(mode);
        machine.plane(0)[0] = 0x18;  // cell 0, 0: a pattern no glyph has
        machine.plane(2)[0] = 0x18;
        video(0x0200);
        EXPECT_EQ(video(0x0800).al(), 0) << int(mode);
    }
}

TEST_F(BiosServicesTest, PixelsAreWrittenAndReadInEachGraphicsMode) {
    video(0x0012);
    video(0x0C05, 0, 3, 2);
    EXPECT_EQ(planar_pixel(3, 2), 5);
    EXPECT_EQ(planar_pixel(2, 2), 0);
    video(0x0C8F, 0, 3, 2);  // bit 7: XOR 0Fh in
    EXPECT_EQ(video(0x0D00, 0, 3, 2).al(), 0x0A);
    video(0x0C0C, 0, 639, 479);
    EXPECT_EQ(video(0x0D00, 0, 639, 479).al(), 0x0C);

    video(0x0013);
    video(0x0CA5, 0, 319, 199);  // 256 colours: bit 7 is a colour bit
    EXPECT_EQ(mem_read8(0xA000, 199 * 320 + 319), 0xA5);
    EXPECT_EQ(video(0x0D00, 0, 319, 199).al(), 0xA5);
}

TEST_F(BiosServicesTest, PaletteRegistersAndOverscanThroughTheAttributeController) {
    video(0x0012);
    video(0x1000, 0x2A03);
    EXPECT_EQ(machine.attr_reg(0x03), 0x2A);
    EXPECT_EQ(video(0x1007, 0x0003).bh(), 0x2A);
    video(0x1001, 0x1500);
    EXPECT_EQ(video(0x1008).bh(), 0x15);
    put_bytes(
        0x100,
        std::string("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x07", 17));
    video(0x1002, 0, 0, 0x100);
    video(0x1009, 0, 0, 0x200);
    for (uint16_t i = 0; i < 17; ++i)
        EXPECT_EQ(mem_read8(SCRATCH, uint16_t(0x200 + i)), mem_read8(SCRATCH, uint16_t(0x100 + i)));
    video(0x1003, 0x0000);
    EXPECT_EQ(machine.attr_reg(0x10) & 0x08, 0);
    video(0x1003, 0x0001);
    EXPECT_EQ(machine.attr_reg(0x10) & 0x08, 0x08);
    // The BIOS turns the display back on after each write.
    EXPECT_EQ(port_in8(0x3C0) & 0x20, 0x20);
}

TEST_F(BiosServicesTest, DacEntriesBlocksGreysAndPaging) {
    video(0x0013);
    video(0x1010, 0x0020, 0x0A0B, 0x0C00);
    Regs r = video(0x1015, 0x0020);
    EXPECT_EQ(r.dh(), 0x0C);
    EXPECT_EQ(r.cx, 0x0A0B);
    put_bytes(0, "\x01\x02\x03\x3F\x20\x10");
    video(0x1012, 0x0030, 2, 0);
    video(0x1017, 0x0030, 2, 0x10);
    for (uint16_t i = 0; i < 6; ++i)
        EXPECT_EQ(mem_read8(SCRATCH, uint16_t(0x10 + i)), mem_read8(SCRATCH, i));
    video(0x101B, 0x0030, 2);
    uint8_t red, green, blue;
    machine.dac_entry(0x31, red, green, blue);
    EXPECT_EQ(red, 0x28);  // (77 * 3Fh + 151 * 20h + 28 * 10h + 80h) >> 8
    EXPECT_EQ(green, red);
    EXPECT_EQ(blue, red);
    video(0x1018, 0x0055);
    EXPECT_EQ(video(0x1019).bl(), 0x55);

    video(0x1013, 0x0100);  // sixteen pages of 16
    video(0x1013, 0x0501);
    EXPECT_EQ(machine.attr_reg(0x14), 0x05);
    EXPECT_EQ(video(0x101A).bx, 0x0501);
    video(0x1013, 0x0000);  // four pages of 64
    video(0x1013, 0x0201);
    EXPECT_EQ(machine.attr_reg(0x14), 0x08);
    EXPECT_EQ(video(0x101A).bx, 0x0200);
}

TEST_F(BiosServicesTest, WriteStringFromEsBp) {
    put_bytes(0x40, "Hello");
    video(0x1301, 0x001E, 5, 0x0A05, 0x40);  // BL's attribute, the cursor moved
    EXPECT_EQ(text_row(10).substr(5, 5), "Hello");
    EXPECT_EQ(text_attr(9, 10), 0x1E);
    EXPECT_EQ(video(0x0300).dx, 0x0A0A);

    put_bytes(0x50,
              "A\x1F"
              "B\x2F"
              "C\x3F");
    video(0x1302, 0, 3, 0x0B4E, 0x50);  // pairs, wrapping to the next row, the cursor kept
    EXPECT_EQ(text_row(11).substr(78, 2), "AB");
    EXPECT_EQ(text_row(12).substr(0, 1), "C");
    EXPECT_EQ(text_attr(0, 12), 0x3F);
    EXPECT_EQ(video(0x0300).dx, 0x0A0A);

    put_bytes(0x60, "XY\r\nZ");
    video(0x1301, 0x0070, 5, 0x184E, 0x60);       // the wrap past the last row and the line feed
    EXPECT_EQ(text_row(22).substr(78, 2), "XY");  // both scroll the screen
    EXPECT_EQ(text_row(24).substr(0, 1), "Z");
    EXPECT_EQ(video(0x0300).dx, 0x1801);
}

}  // namespace
