// Code page 437, the PC's character set, both ways: a byte as Unicode (what the font draws
// there, control range included) and UTF-8 text as the bytes the code page has for it. One
// table of the code page serves both; no SDL, no iconv.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The Unicode code point of a code-page-437 byte, control range included (01h is U+263A, the
// smiling face the font draws there). 00h maps to a space: its glyph is blank.
char32_t cp437_to_unicode(unsigned char byte);

// Code-page-437 text as UTF-8.
std::string cp437_to_utf8(std::string_view text);

// UTF-8 text (typed text from the user's layout) as code page 437: printable ASCII as it is,
// 80h-FFh for the characters they stand for; characters the code page does not have, control
// characters (the glyphs the font draws for 00h-1Fh and 7Fh are not typed text) and malformed
// UTF-8 (stray or missing continuation bytes, overlong forms, surrogates, past U+10FFFF) are
// dropped. A malformed sequence drops its longest valid start and reading goes on at the byte
// that broke it, so the character behind a cut-off one is kept.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace host
