// The BIOS mode set and the display state it records for every program: where display
// memory lies, which CRT controller port block answers, and how long a scan line is.
#include "video/video_mode.h"

#include "platform/pc.h"
#include "platform/platform.h"

uint16_t display_segment = pc::TEXT_SEGMENT;
uint16_t crtc_port = pc::CRTC_INDEX_COLOUR;
uint16_t bytes_per_row = 80;

const uint16_t mode_row_bytes[20] = {
    40,  40,                                      // 0, 1: 40-column text
    80,  80, 80, 80, 80, 80, 80, 80, 80, 80, 80,  // 2 to 0Ch
    40,                                           // 0Dh: 320x200 16 colours
    80,  80, 80, 80, 80,                          // 0Eh to 12h
    320,                                          // 13h: 320x200 256 colours, chained
};

uint16_t set_video_mode(int16_t mode) {
    if (mode == pc::MODE_MONO_TEXT) {
        display_segment = pc::MONO_TEXT_SEGMENT;
        crtc_port = pc::CRTC_INDEX_MONO;  // no later mode set moves it back
    } else {
        display_segment = mode > pc::MODE_MONO_TEXT ? pc::GRAPHICS_SEGMENT : pc::TEXT_SEGMENT;
    }
    // A mode without a table entry keeps the row length it had: there is nothing sound to
    // look up for it, and indexing past the table would read foreign memory.
    if (mode >= 0 && mode < 20) bytes_per_row = mode_row_bytes[mode];

    platform::Regs regs;
    regs.set_ah(0x00);
    regs.set_al(uint8_t(mode));
    platform::interrupt(pc::VIDEO_BIOS, regs);
    return regs.ax;
}
