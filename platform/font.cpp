// The CP437 8x16 font of the text screen, embedded at build time from console-data.
#include "platform/machine.h"

namespace platform {

extern const uint8_t FONT_8X16_DATA[256 * 16];

const uint8_t* font_8x16() {
    return FONT_8X16_DATA;
}

}  // namespace platform
