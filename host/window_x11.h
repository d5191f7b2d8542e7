// What ends a window run on X11 when the X connection fails: Xlib's own handlers would exit
// with status 1, the programs' out-of-memory status.
#pragma once

#include <string>

namespace host {

// From now on a lost X connection, or an X protocol error that reaches the default handler
// (the window destroyed by another client, say), ends the process with the host-failure
// status 3 and one line on stderr naming `program`. Call once SDL's x11 video driver is up;
// SDL's own short-lived handlers around single requests still put back what they found.
void install_x_error_handlers(const std::string& program);

}  // namespace host
