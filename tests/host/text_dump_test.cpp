// The --print-screen dump: code page 437 to Unicode (checked against the C library's own
// CP437 converter where that one has glyphs) and the trimmed 25-line screen text.
#include "host/text_dump.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "tests/support/machine_fixture.h"

namespace {

// One byte through iconv's CP437 table, as UTF-8.
std::string iconv_cp437(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == iconv_t(-1)) return "";
    char in[1] = {char(byte)};
    char out[8] = {};
    char* in_ptr = in;
    char* out_ptr = out;
    size_t in_left = 1, out_left = sizeof out;
    size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    return done == size_t(-1) ? "" : std::string(out, out_ptr);
}

TEST(Cp437, PrintableHalfAgreesWithTheCLibrary) {
    // The table is held to the C library's converter, so a library without one is a fault.
    ASSERT_FALSE(iconv_cp437('A').empty()) << "no CP437 converter in this C library";
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x7F) continue;  // iconv keeps DEL a control character
        EXPECT_EQ(host::cp437_to_utf8(std::string(1, char(b))), iconv_cp437(uint8_t(b)))
            << "byte " << b;
    }
}

TEST(Cp437, ControlRangeMapsToTheGlyphsTheFontDraws) {
    const struct {
        unsigned char byte;
        char32_t code;
    } cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'},
                 {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x13, U'\u203C'}, {0x1B, U'\u2190'},
                 {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}};
    for (const auto& c : cases) {
        EXPECT_EQ(host::cp437_to_unicode(c.byte), c.code) << "byte " << int(c.byte);
    }
    EXPECT_EQ(host::cp437_to_utf8("\x01"), "\xE2\x98\xBA");
}

class TextDumpTest : public MachineTest {};

TEST_F(TextDumpTest, TwentyFiveLinesWithTrailingSpacesTrimmed) {
    uint8_t* t = machine.text_memory();
    for (int i = 0; i < 80 * 25; ++i) t[2 * i] = ' ';
    const char row0[] = "  Hi \x01 there";
    for (int i = 0; row0[i]; ++i) t[2 * i] = uint8_t(row0[i]);
    t[2 * (80 + 79)] = 0xB0;      // last column of row 1: kept
    t[2 * (80 * 24 + 5)] = 0x00;  // a blank glyph trailing on row 24: trimmed
    std::string dump = host::text_screen_utf8(machine);
    std::string expected = "  Hi \xE2\x98\xBA there\n" + std::string(79, ' ') + "\xE2\x96\x91\n";
    for (int row = 2; row < 25; ++row) expected += "\n";
    EXPECT_EQ(dump, expected);
}

}  // namespace
