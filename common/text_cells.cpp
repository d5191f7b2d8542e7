// Direct character output into text video memory, and the hook the field editor draws with.
#include "common/console.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "video/video_mode.h"

CharWriter char_writer = put_char_at;

void put_char_at(int16_t column, int16_t row, int16_t character) {
    // No clipping: a column past 79 lands in the following rows' cells, as the memory runs.
    const uint16_t cell = uint16_t(uint32_t(int32_t(row)) * 160 + uint32_t(int32_t(column)) * 2);
    platform::mem_write8(display_segment, cell, uint8_t(character));

    // The cursor follows only to a place on the 80x25 screen.
    const int32_t next = int32_t(column) + 1;
    if (next < 0 || next > 79 || row < 0 || row > 24) return;
    platform::Regs regs;
    regs.set_ah(0x02);
    regs.set_bh(0);
    regs.set_dh(uint8_t(row));
    regs.set_dl(uint8_t(next));
    platform::interrupt(pc::VIDEO_BIOS, regs);
}
