// The CP437 fonts, embedded at build time from console-data: 8x16 for the text screen and
// the 16-line graphics mode, 8x8 for the BIOS's characters in the 320-pixel graphics mode.
#include "platform/machine.h"

namespace platform {

extern const uint8_t FONT_8X16_DATA[256 * 16];
extern const uint8_t FONT_8X8_DATA[256 * 8];

const uint8_t* font_8x16() {
    return FONT_8X16_DATA;
}

const uint8_t* font_8x8() {
    return FONT_8X8_DATA;
}

}  // namespace platform
