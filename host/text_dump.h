// The --print-screen dump: the text screen as UTF-8 lines, code page 437 mapped to Unicode.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace host {

// The Unicode code point of a code-page-437 byte, control range included (01h is U+263A, the
// smiling face the font draws there). 00h maps to a space: its glyph is blank.
char32_t cp437_to_unicode(unsigned char byte);

// Code-page-437 text as UTF-8.
std::string cp437_to_utf8(std::string_view text);

// The machine's text screen: 25 lines of UTF-8, trailing spaces trimmed, each ended by '\n'.
std::string text_screen_utf8(const platform::Machine& machine);

}  // namespace host
