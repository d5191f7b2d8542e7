// PNG screenshots: a Frame from the machine's scan-out written with libpng, never over anything
// but a regular file, and never leaving a file half written.
#pragma once

#include <string>

#include "platform/machine.h"

namespace host {

// Whether a screenshot can be written to `path`: after following symbolic links it must name a
// regular file or a new name, in a folder that exists and may be written. Returns false with
// `error` set to one line otherwise. Nothing is created.
bool check_screenshot_path(const std::string& path, std::string& error);

// Writes `frame` (0x00RRGGBB pixels) as an 8-bit RGB PNG, one PNG pixel per frame pixel. The
// picture goes to a new file beside the target (symbolic links followed, so a link stays a
// link), which is renamed over it once it is complete and on disk; on any failure the old
// file is as it was and the new one is removed. With `replace` false a file that appeared in
// the meantime is kept and the write fails. Returns false with `error` set to one line.
bool write_png(const platform::Frame& frame, const std::string& path, std::string& error,
               bool replace = true);

// The displayed screen of `machine`, as write_png writes it.
bool write_screenshot(const platform::Machine& machine, const std::string& path,
                      std::string& error);

}  // namespace host
