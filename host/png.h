// PNG screenshots: a Frame from the machine's scan-out written with libpng, never over anything
// but a regular file, and never leaving a file half written.
#pragma once

#include <string>

#include "platform/machine.h"

namespace host {

// Whether a screenshot can be written to `path`: after following symbolic links (in every part
// of the path, none of another user's in a shared sticky folder) it must name a regular file or
// a new name, in a folder that exists and may be written, and the kernel must find the same
// file there (no /proc link to a pipe). Returns false with `error` set to one line otherwise.
// Nothing is created.
bool check_screenshot_path(const std::string& path, std::string& error);

// Writes `frame` (0x00RRGGBB pixels) as an 8-bit RGB PNG, one PNG pixel per frame pixel. The
// picture goes to a new file beside the target (symbolic links followed, so a link stays a
// link), which is renamed over it once it is complete and on disk; on any failure the old
// file is as it was and the new one is removed. The new file takes the old one's permissions
// without its set-id bits. A signal that would end the process, on any of its threads, is held
// until the new file is in place or removed, then taken; a file size limit fails the write.
// With `replace` false a file that appeared in the meantime is kept and the write fails. Returns false with `error` set to one line.
bool write_png(const platform::Frame& frame, const std::string& path, std::string& error,
               bool replace = true);

// For tests: called while write_png's temporary file exists, before the picture goes in.
void set_screenshot_write_hook(void (*hook)());

// The displayed screen of `machine`, as write_png writes it.
bool write_screenshot(const platform::Machine& machine, const std::string& path,
                      std::string& error);

}  // namespace host
