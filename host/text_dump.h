// The --print-screen dump: the text screen as UTF-8 lines, code page 437 mapped to Unicode.
#pragma once

#include <string>

#include "platform/machine.h"

namespace host {

// The machine's text screen: 25 lines of UTF-8, trailing spaces trimmed, each ended by '\n'.
std::string text_screen_utf8(const platform::Machine& machine);

}  // namespace host
