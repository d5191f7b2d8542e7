// Code page 437 both ways: bytes to Unicode (checked against the C library's own CP437
// converter where that one has glyphs) and typed UTF-8 text to bytes (checked against it for
// every code point), with malformed UTF-8 dropped.
#include "host/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// One conversion through iconv; "" where it fails.
std::string through_iconv(iconv_t cd, std::string in) {
    char out[8] = {};
    char* in_ptr = in.data();
    char* out_ptr = out;
    size_t in_left = in.size(), out_left = sizeof out;
    size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return done == size_t(-1) ? "" : std::string(out, out_ptr);
}

// Used only where glibc's converter is the reference (below).
[[maybe_unused]] std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
        s += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    } else {
        s += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
              char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return s;
}

TEST(Cp437, PrintableHalfAgreesWithTheCLibrary) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    ASSERT_NE(cd, iconv_t(-1)) << "no CP437 converter in this C library";
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x7F) continue;  // iconv keeps DEL a control character
        EXPECT_EQ(host::cp437_to_utf8(std::string(1, char(b))),
                  through_iconv(cd, std::string(1, char(b))))
            << "byte " << b;
    }
    iconv_close(cd);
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

TEST(Cp437, TypedTextBecomesCodePage437) {
    const struct {
        const char* utf8;
        const char* cp437;
    } cases[] = {
        {"G", "G"},
        {"+<>", "+<>"},
        {"\xC3\xA9", "\x82"},                  // é
        {"\xC3\x84\xC3\x9F", "\x8E\xE1"},      // Ä ß
        {"\xC2\xBD\xE2\x96\x88", "\xAB\xDB"},  // ½ █
        {"\xC2\xA0", "\xFF"},                  // the no-break space, the last byte
        {"a\xE2\x82\xAC"
         "b",
         "ab"},                            // € is not in the code page
        {"\xF0\x9F\x98\x80", ""},          // nor is an emoji
        {"x\ty\x7F", "xy"},                // control characters are not typed text
        {"\xE2\x98\xBA\xE2\x8C\x82", ""},  // nor are the glyphs of 01h and 7Fh
    };
    for (const auto& c : cases) EXPECT_EQ(host::utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
}

// Every byte with a character to type comes back from its own UTF-8, and every code point
// gives what glibc's converter gives (less the control characters it maps to their ASCII
// bytes). musl's converter is no reference for this: it writes '*' for a character the code
// page lacks.
TEST(Cp437, EveryCodePointAsTheCLibraryEncodesIt) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x7F) continue;
        const std::string byte(1, char(b));
        EXPECT_EQ(host::utf8_to_cp437(host::cp437_to_utf8(byte)), byte) << "byte " << b;
    }
#if defined(__GLIBC__)
    iconv_t cd = iconv_open("CP437", "UTF-8");
    ASSERT_NE(cd, iconv_t(-1)) << "no CP437 converter in this C library";
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // no UTF-8 for a surrogate
        const std::string utf8 = utf8_of(c);
        std::string expected = through_iconv(cd, utf8);
        if (expected.size() == 1 && (uint8_t(expected[0]) < 0x20 || expected[0] == 0x7F))
            expected.clear();
        ASSERT_EQ(host::utf8_to_cp437(utf8), expected) << "U+" << std::hex << uint32_t(c);
    }
    iconv_close(cd);
#endif
}

// A malformed sequence is dropped as far as it is valid; the byte that broke it starts the
// next character.
TEST(Cp437, MalformedUtf8IsDropped) {
    const struct {
        std::string utf8;
        const char* cp437;
    } cases[] = {
        {"\x80z", "z"},  // a stray continuation byte
        {"a\xBF\xBF"
         "b",
         "ab"},
        {"\xC3", ""},  // sequences cut short by the end
        {"\xE2\x82", ""},
        {"\xF0\x9F\x98", ""},
        {"\xC3"
         "A",
         "A"},  // and by a byte that cannot continue them
        {"\xE2\x82"
         "b",
         "b"},
        {"\xC3\xC3\xA9", "\x82"},
        {"\xF0\x9F\x98\xC3\xA9", "\x82"},
        {"\xC0\x80x", "x"},  // overlong forms
        {"\xC1\xA9", ""},    // é's 'i' as two bytes
        {"\xE0\x80\xA9", ""},
        {"\xE0\x83\xA9", ""},  // é in three bytes
        {"\xE0\x9F\xBF", ""},
        {"\xF0\x80\x83\xA9", ""},
        {"\xF0\x8F\xBF\xBF", ""},
        {"a\xED\xA0\x80"
         "b",
         "ab"},  // surrogates
        {"\xED\xBF\xBF", ""},
        {"\xED\xA0\xBD\xED\xB8\x80", ""},  // a surrogate pair, as CESU-8 writes it
        {"\xF4\x90\x80\x80", ""},          // past U+10FFFF
        {"\xF5\x80\x80\x80", ""},
        {"\xF8\x88\x80\x80\x80", ""},
        {"\xFE\xFF", ""},
        {"\xF4\x8F\xBF\xBF", ""},  // U+10FFFF itself is well formed, not in the code page
        {std::string("\xC3\x00\xA9", 3), ""},  // a NUL is not typed text either
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::utf8_to_cp437(c.utf8), c.cp437) << ::testing::PrintToString(c.utf8);
    }
}

}  // namespace
