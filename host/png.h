// PNG screenshots: a Frame from the machine's scan-out written with libpng.
#pragma once

#include <string>

#include "platform/machine.h"

namespace host {

// Writes `frame` (0x00RRGGBB pixels) as an 8-bit RGB PNG, one PNG pixel per frame pixel.
// Returns false with `error` set to one line when the file cannot be written.
bool write_png(const platform::Frame& frame, const std::string& path, std::string& error);

// The displayed screen of `machine`, as write_png writes it.
bool write_screenshot(const platform::Machine& machine, const std::string& path,
                      std::string& error);

}  // namespace host
