// The screen both chain programs start on: the row table, then the 320x240 unchained
// 256-colour display with both pages black.
#include "chains/chains.h"
#include "planar/planar.h"
#include "unchained/display.h"

void open_chain_screen() {
    // The line drawing reads the table, so it is filled before anything else runs.
    for (uint16_t r = 0; r < 240; ++r) row_offset[r] = uint16_t(80 * r);
    set_video_mode(0x13);
    unchain_display();
    set_vertical_mode(5);  // 480 scan lines, 240 rows
    clear_display_memory();
}
