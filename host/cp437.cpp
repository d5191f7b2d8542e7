// Code page 437 both ways: the one table of its glyphs' code points, its inverse for typed
// text, and the UTF-8 coding on either side.
#include "host/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace host {

namespace {

// Bytes 00h-1Fh and 7Fh-FFh; 20h-7Eh are ASCII. The control range holds the glyphs the
// PC's font draws there, as in the usual "graphic" reading of code page 437.
constexpr char16_t LOW[32] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

constexpr char16_t HIGH[129] = {
    u'\u2302',  // 7Fh
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

constexpr char32_t unicode_of(unsigned char byte) {
    if (byte < 0x20) return LOW[byte];
    if (byte < 0x7F) return byte;
    return HIGH[byte - 0x7F];
}

// The upper half by code point, for typed text: 80h-FFh are the code page's characters that
// are not ASCII (the glyphs of the control range and 7Fh are not typed text).
struct Entry {
    char32_t code;
    unsigned char byte;
};
constexpr std::array<Entry, 128> make_upper_by_code() {
    std::array<Entry, 128> entries{};
    // Insertion sort: std::sort is not constexpr in every library the programs are built with.
    for (size_t n = 0; n < entries.size(); ++n) {
        const auto byte = uint8_t(0x80 + n);
        const Entry entry{unicode_of(byte), byte};
        size_t i = n;
        for (; i > 0 && entries[i - 1].code > entry.code; --i) entries[i] = entries[i - 1];
        entries[i] = entry;
    }
    return entries;
}
constexpr std::array<Entry, 128> UPPER_BY_CODE = make_upper_by_code();

constexpr bool codes_distinct() {
    for (size_t i = 1; i < UPPER_BY_CODE.size(); ++i) {
        if (UPPER_BY_CODE[i - 1].code == UPPER_BY_CODE[i].code) return false;
    }
    return true;
}
static_assert(codes_distinct(), "two bytes of the upper half stand for one character");

// The code page's byte for a code point, or -1 where it has none to type.
int byte_of(char32_t code) {
    if (code >= 0x20 && code < 0x7F) return int(code);
    auto it = std::lower_bound(UPPER_BY_CODE.begin(), UPPER_BY_CODE.end(), code,
                               [](const Entry& e, char32_t c) { return e.code < c; });
    return it != UPPER_BY_CODE.end() && it->code == code ? it->byte : -1;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next code point of well-formed UTF-8 at `at`, which moves past it; a malformed
// sequence gives U+FFFF (a noncharacter, which no code page has) and moves past its longest
// valid start, one byte at least. The ranges of the second byte are those of the Unicode
// standard's table of well-formed sequences: they refuse overlong forms, surrogates and code
// points past U+10FFFF.
char32_t next_code_point(std::string_view text, size_t& at) {
    constexpr char32_t MALFORMED = 0xFFFF;
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(at++);
    if (lead < 0x80) return lead;
    int more;
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return MALFORMED;  // a continuation byte without a lead, C0h, C1h, F5h-FFh
    }
    for (int k = 0; k < more; ++k, low = 0x80, high = 0xBF) {
        if (at == text.size() || byte(at) < low || byte(at) > high) return MALFORMED;
        code = code << 6 | (byte(at++) & 0x3F);
    }
    return code;
}

}  // namespace

char32_t cp437_to_unicode(unsigned char byte) {
    return unicode_of(byte);
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) append_utf8(out, cp437_to_unicode(uint8_t(ch)));
    return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const int byte = byte_of(next_code_point(utf8, at));
        if (byte >= 0) out.push_back(char(byte));
    }
    return out;
}

}  // namespace host
