// PNG screenshots of what the emulated monitor shows, one PNG pixel per displayed pixel.
#pragma once

#include <string>

#include "platform/machine.h"

namespace host {

// Writes the frame as an 8-bit RGB PNG. Returns false with a one-line `error` on failure.
bool write_png(const platform::Frame& frame, const std::string& path, std::string& error);

}  // namespace host
