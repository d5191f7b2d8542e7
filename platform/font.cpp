// The CP437 fonts, embedded at build time from console-data: 8x16 for the text screen and
// the 16-line graphics mode, 8x8 for the BIOS's characters in the 320-pixel graphics mode
// and 50-row text, 8x14 for the EGA's cells.
#include "platform/machine.h"

namespace platform {

extern const uint8_t FONT_8X16_DATA[256 * 16];
extern const uint8_t FONT_8X8_DATA[256 * 8];
extern const uint8_t FONT_8X14_DATA[256 * 14];

const uint8_t* font_8x16() {
    return FONT_8X16_DATA;
}

const uint8_t* font_8x8() {
    return FONT_8X8_DATA;
}

const uint8_t* font_8x14() {
    return FONT_8X14_DATA;
}

const uint8_t* rom_font(int height) {
    switch (height) {
        case 8:
            return FONT_8X8_DATA;
        case 14:
            return FONT_8X14_DATA;
        default:
            return FONT_8X16_DATA;
    }
}

}  // namespace platform
