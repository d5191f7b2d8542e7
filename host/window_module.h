// The window host as the programs' binaries reach it: a shared module beside the binary,
// loaded only when a window is to be opened, so that a headless run maps none of SDL's
// libraries.
#pragma once

#include <memory>
#include <string>

#include "host/window.h"
#include "platform/machine.h"

namespace host {

// Loads the window module and opens the window through it, as open_window does. nullptr with
// `error` set to one line when the module is missing or cannot be loaded (exit status 2 in the
// launcher), or when the window cannot be opened. The module stays loaded to the end of the
// process.
std::unique_ptr<LiveHost> open_window_module(platform::Machine& machine,
                                             const WindowOptions& options, std::string& error);

}  // namespace host
