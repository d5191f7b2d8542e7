// The text screen dump of --print-screen.
#include "host/text_dump.h"

#include "host/cp437.h"

namespace host {

std::string text_screen_utf8(const platform::Machine& machine) {
    std::string out;
    for (const std::string& line : machine.text_lines()) {
        std::string utf8 = cp437_to_utf8(line);
        size_t end = utf8.find_last_not_of(' ');
        utf8.resize(end == std::string::npos ? 0 : end + 1);
        out += utf8;
        out += '\n';
    }
    return out;
}

}  // namespace host
