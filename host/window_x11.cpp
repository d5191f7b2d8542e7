// Xlib error handlers for the window host. Kept apart from the SDL code: Xlib's header defines
// macros (None, Status, True, ...) that are best kept out of everything else.
#include "host/window_x11.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "host/launcher.h"

namespace host {

namespace {

// The program's name for the one line; a fixed buffer, so nothing is allocated in a handler.
char program_name[64] = "vortrel";

// Xlib must not get control back after an IO error, and after a protocol error it has no
// window left to go on with. _exit: the process's own clean-up would talk to the server again.
[[noreturn]] void end_run() {
    std::fflush(stderr);
    _exit(EXIT_HOST_FAILURE);
}

int on_io_error(Display*) {
    std::fprintf(stderr, "%s: lost the connection to the X server\n", program_name);
    end_run();
}

// Replaces SDL's "safety net", which puts back a changed display mode and then hands over to
// Xlib's default (exit 1). The window host never changes the display mode (its full screen
// is the desktop's), so there is nothing to put back.
int on_protocol_error(Display* display, XErrorEvent* event) {
    char text[128] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: the X server refused a request of the window: %s, request %d.%d\n",
                 program_name, text, int(event->request_code), int(event->minor_code));
    end_run();
}

}  // namespace

void install_x_error_handlers(const std::string& program) {
    std::snprintf(program_name, sizeof program_name, "%s", program.c_str());
    XSetIOErrorHandler(on_io_error);
    XSetErrorHandler(on_protocol_error);
}

}  // namespace host
