// string1d: a string of 33 nodes moving up and down, its left end on the mouse's row, one
// fixed-point step per displayed frame.
#include "chains/chains.h"
#include "platform/pc.h"
#include "unchained/display.h"
#include "unchained/lines.h"
#include "unchained/mouse.h"
#include "video/video_mode.h"

namespace {

constexpr Fix8 MIDDLE_ROW = 30720;  // row 120
constexpr Fix8 PLUCK = 14000;       // node 1's starting speed, about 54.7 px a frame
constexpr int16_t COLUMN_STEP = 10;
constexpr int16_t WHITE = 15;
constexpr uint16_t STRING_STIFFNESS = 14;

}  // namespace

void string1d_start(StringNodes& nodes, ChainControls& controls) {
    open_chain_screen();

    controls.stiffness_shift = STRING_STIFFNESS;
    if (mouse_reported(reset_mouse())) {
        set_mouse_ranges(0, 0, 639, 239);
        set_mouse_position(320, 120);
        controls.have_mouse = -1;
    }

    for (int i = 0; i < NODE_COUNT; ++i) {
        nodes.pos_y[i] = MIDDLE_ROW;
        nodes.vel_y[i] = 0;
        nodes.half_y[i] = fix8_half(MIDDLE_ROW);
    }
    // The mouse starts on row 120 with node 0, so only a mouseless run needs a disturbance.
    if (!controls.have_mouse) nodes.vel_y[1] = PLUCK;
}

void follow_pointer(StringNodes& nodes, int16_t y) {
    nodes.pos_y[0] = Fix8(uint32_t(int32_t(y)) << 8);
    nodes.half_y[0] = fix8_half(nodes.pos_y[0]);
}

void draw_string(uint16_t page, StringNodes& nodes) {
    int16_t x = 0;
    for (int i = 0; i < NODE_COUNT - 1; ++i) {
        draw_clipped_line(page, x, screen_coord(nodes.pos_y[i]), int16_t(x + COLUMN_STEP),
                          screen_coord(nodes.pos_y[i + 1]), WHITE, LineOrder::REVERSED);
        x = int16_t(x + COLUMN_STEP);
        nodes.half_y[i] = fix8_half(nodes.pos_y[i]);
    }
}

bool string1d_frame(StringNodes& nodes, ChainControls& controls) {
    if (controls.have_mouse) {
        read_mouse();
        follow_pointer(nodes, pointer_y);
    }
    advance_axis(nodes.pos_y, nodes.vel_y, nodes.half_y, controls.stiffness_shift,
                 controls.damping);
    draw_string(controls.draw_page, nodes);

    flip_pages(controls);

    take_waiting_keys(controls);
    return controls.key != pc::ESC;
}

int string1d_main() {
    StringNodes nodes;
    ChainControls controls;
    string1d_start(nodes, controls);
    while (string1d_frame(nodes, controls)) {
    }
    set_video_mode(pc::MODE_TEXT);
    return 0;
}
