// The screen both chain programs draw on: the row table, the 320x240 unchained 256-colour
// display with both pages black, and the page flip of every frame.
#include "chains/chains.h"
#include "platform/pc.h"
#include "unchained/display.h"
#include "video/video_mode.h"

void open_chain_screen() {
    // The line drawing reads the table, so it is filled before anything else runs.
    for (uint16_t r = 0; r < 240; ++r) row_offset[r] = uint16_t(80 * r);
    set_video_mode(pc::MODE_256);
    unchain_display();
    set_vertical_mode(5);  // 480 scan lines, 240 rows
    clear_display_memory();
}

void flip_pages(ChainControls& controls) {
    show_page(controls.draw_page, 0);
    wait_vertical_retrace();
    controls.draw_page ^= SECOND_PAGE;
    clear_page(controls.draw_page);
}
