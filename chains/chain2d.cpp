// chain2d: an elastic chain of 33 nodes in the plane of the 320x240 screen, its ends dragged
// by the mouse buttons, one fixed-point step per displayed frame.
#include "chains/chains.h"
#include "platform/pc.h"
#include "unchained/arithmetic.h"
#include "unchained/display.h"
#include "unchained/lines.h"
#include "unchained/mouse.h"
#include "video/video_mode.h"

namespace {

constexpr Fix8 SPACING = 2560;        // 10 pixels between nodes
constexpr Fix8 MIDDLE_ROW = 30720;    // row 120
constexpr Fix8 CENTRE_X = 40960;      // column 160
constexpr Fix8 PUSH = 5000;           // starting speed of nodes 1 and 31, about 19.5 px a frame
constexpr Fix8 BELOW_SCREEN = 61440;  // row 240, one below the last visible row
constexpr int16_t WHITE = 15;
constexpr int LAST = NODE_COUNT - 1;

// The pointer widened with its sign and shifted as a 32-bit value.
Fix8 widen_shift(int16_t v, unsigned shift) {
    return Fix8(uint32_t(int32_t(v)) << shift);
}

void place_end(ChainNodes& nodes, int i, int16_t x, int16_t y) {
    nodes.pos_x[i] = widen_shift(x, 7);  // the driver's 0..639 are half pixels
    nodes.pos_y[i] = widen_shift(y, 8);
    nodes.half_x[i] = fix8_half(nodes.pos_x[i]);
    nodes.half_y[i] = fix8_half(nodes.pos_y[i]);
}

}  // namespace

void chain2d_start(ChainNodes& nodes, ChainControls& controls) {
    open_chain_screen();

    for (int i = 0; i < NODE_COUNT; ++i) {
        nodes.pos_x[i] = Fix8(umul_long(uint16_t(i), uint16_t(SPACING)));
        nodes.pos_y[i] = MIDDLE_ROW;
        nodes.vel_x[i] = nodes.vel_y[i] = 0;
        nodes.half_x[i] = nodes.pos_x[i];
        nodes.half_y[i] = nodes.pos_y[i];
    }
    nodes.vel_x[1] += PUSH;
    nodes.half_y[1] = nodes.pos_y[1] = 0;
    nodes.vel_x[LAST - 1] -= PUSH;
    nodes.half_y[LAST - 1] = nodes.pos_y[LAST - 1] = BELOW_SCREEN;

    if (mouse_reported(reset_mouse())) {
        controls.have_mouse = -1;
        set_mouse_ranges(0, 0, 639, 239);
        set_mouse_position(320, 120);
        // The whole chain waits on the pointer; the disturbance is undone.
        for (int i = 0; i < NODE_COUNT; ++i) {
            nodes.half_x[i] = nodes.pos_x[i] = CENTRE_X;
            nodes.half_y[i] = nodes.pos_y[i] = MIDDLE_ROW;
            nodes.vel_x[i] = nodes.vel_y[i] = 0;
        }
    }

    for (int i = 0; i < NODE_COUNT; ++i) {
        nodes.half_x[i] = fix8_half(nodes.half_x[i]);
        nodes.half_y[i] = fix8_half(nodes.half_y[i]);
    }
}

void drag_chain_ends(ChainNodes& nodes, int16_t x, int16_t y, uint16_t buttons) {
    if (buttons & 1u) place_end(nodes, 0, x, y);
    if (buttons & 2u) place_end(nodes, LAST, x, y);
}

void advance_chain(ChainNodes& nodes, const ChainControls& controls) {
    advance_axis(nodes.pos_x, nodes.vel_x, nodes.half_x, controls.stiffness_shift,
                 controls.damping);
    advance_axis(nodes.pos_y, nodes.vel_y, nodes.half_y, controls.stiffness_shift,
                 controls.damping);
}

void draw_chain(uint16_t page, ChainNodes& nodes) {
    // The halves are refreshed behind the drawing: node i's segment is the last reader of
    // its position this frame. Node 32's halves change only with a drag.
    for (int i = 0; i < LAST; ++i) {
        draw_clipped_line(page, screen_coord(nodes.pos_x[i]), screen_coord(nodes.pos_y[i]),
                          screen_coord(nodes.pos_x[i + 1]), screen_coord(nodes.pos_y[i + 1]), WHITE,
                          LineOrder::FORWARD);
        nodes.half_x[i] = fix8_half(nodes.pos_x[i]);
        nodes.half_y[i] = fix8_half(nodes.pos_y[i]);
    }
}

bool chain2d_frame(ChainNodes& nodes, ChainControls& controls) {
    if (controls.have_mouse) {
        read_mouse();
        drag_chain_ends(nodes, pointer_x, pointer_y, pointer_buttons);
    }
    advance_chain(nodes, controls);
    draw_chain(controls.draw_page, nodes);

    flip_pages(controls);

    take_one_key(controls);
    return controls.key != pc::ESC;
}

int chain2d_main() {
    ChainNodes nodes;
    ChainControls controls;
    chain2d_start(nodes, controls);
    while (chain2d_frame(nodes, controls)) {
    }
    set_video_mode(pc::MODE_TEXT);
    return 0;
}
