// The SDL2 window host: the machine's screen in a resizable 4:3 window, real keys and mouse.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace host {

struct WindowOptions {
    std::string title;  // the program's name: window title, and vortrel-<title>-<n>.png shots
    bool mouse = true;  // false: --no-mouse
};

// Opens the window and returns a Host driving `machine` from it, or nullptr with `error` set
// to one line (for instance when no display is available). The returned host owns the window;
// destroying it closes the window, and it must go before the machine does. It wraps the
// machine's standard mouse driver (to learn whether the program reset it) and keeps the
// key-test alarm armed for itself: a key script sharing the alarm is served within a few
// milliseconds of key tests. Host keys: Alt+Enter fullscreen, Ctrl+F5 screenshot into the
// current folder; Ctrl+Pause (or Ctrl+Scroll Lock) is Ctrl-Break.
std::unique_ptr<platform::Host> open_window(platform::Machine& machine,
                                            const WindowOptions& options, std::string& error);

// open_window with C linkage, the one entry point of the window module (the programs' binaries
// load it only when they open a window). The caller owns the returned host.
extern "C" platform::Host* vortrel_open_window(platform::Machine& machine,
                                               const WindowOptions& options, std::string& error);
using OpenWindowEntry = decltype(&vortrel_open_window);
inline constexpr const char OPEN_WINDOW_ENTRY[] = "vortrel_open_window";

}  // namespace host
