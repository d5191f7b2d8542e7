// The SDL2 window host: the machine's screen in a resizable 4:3 window, real keys and mouse.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace host {

struct WindowOptions {
    std::string title;
    bool mouse = true;  // false: --no-mouse
};

// Opens the window and returns a Host driving `machine` from it, or nullptr with `error` set
// to one line (for instance when no display is available). The returned host owns the window;
// destroying it closes the window.
std::unique_ptr<platform::Host> open_window(platform::Machine& machine,
                                            const WindowOptions& options, std::string& error);

}  // namespace host
