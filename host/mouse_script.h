// The --mouse script: "F:X,Y,B;..." entries, and the driver that reports them through
// interrupt 33h function 3 while everything else goes to the driver it was installed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace host {

// From frame `frame` on (1 = until the first retrace wait returns), function 3 reports
// position (x, y), clamped to the driver's ranges, and button bits `buttons`.
struct MouseEntry {
    uint64_t frame = 1;
    int x = 0;
    int y = 0;
    uint16_t buttons = 0;
};

// Parses "F:X,Y,B;F:X,Y,B;..." (a trailing ';' is allowed). Frames start at 1 and must
// increase from entry to entry. Returns false with `error` set to one line naming the entry.
bool parse_mouse_script(std::string_view script, std::vector<MouseEntry>& entries,
                        std::string& error);

// Makes the mouse present and installs a driver that answers function 3 from `entries` (the
// entry whose frame has begun last; before the first one, the driver below answers) and
// passes every other function to the driver that was there before (the standard one, or the
// window's, which watches the resets on their way to it).
void install_mouse_script(platform::Machine& machine, std::vector<MouseEntry> entries);

}  // namespace host
