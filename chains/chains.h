// The chain programs: the fixed-point node passes shared by chain2d and string1d, and the
// two program entries.
#pragma once

#include <cstdint>

// Signed 32-bit fixed point, 8 fraction bits, wrapping modulo 2^32.
using Fix8 = int32_t;

constexpr int NODE_COUNT = 33;

int chain2d_main();
int string1d_main();

// ---- the update rule, shared by both programs (chain_physics.cpp) ----

// Half of a position, rounded toward minus infinity: the neighbours' snapshot value.
Fix8 fix8_half(Fix8 pos);
// Screen coordinate of a position: the low 16 bits of pos >> 8 (whole pixels, floored).
int16_t screen_coord(Fix8 pos);
// Spring force from the midpoint distance `lap`: the upper 16 bits of lap << shift (32-bit,
// bits past bit 31 lost), read as signed. Shift counts are taken modulo 32, as the 386's SHL
// takes them; the keys keep them within 0..16.
Fix8 spring_force(Fix8 lap, uint16_t stiffness_shift);
// Velocity drag: the low 32 bits of vel * damping, arithmetic shift right by 10.
Fix8 damping_drag(Fix8 vel, uint16_t damping);
// One integration step on one axis for the inner nodes 1..31, all from the same snapshot
// `half` (which is left alone): lap = half[i-1] + half[i+1] - pos[i]; vel += force - drag;
// pos += vel. Arrays of NODE_COUNT entries; sums wrap modulo 2^32.
void advance_axis(Fix8* pos, Fix8* vel, const Fix8* half, uint16_t stiffness_shift,
                  uint16_t damping);

// ---- control state and keys (chain_keys.cpp) ----

constexpr uint16_t MAX_STIFFNESS_SHIFT = 16;
constexpr uint16_t MAX_DAMPING = 256;
constexpr uint16_t SECOND_PAGE = 0x8000;

// The control variables of a frame loop. string1d reads stiffness and damping as signed; the
// keys keep them within 0..16 and 0..256, where both readings agree.
struct ChainControls {
    uint16_t stiffness_shift = 11;
    uint16_t damping = 0;
    uint16_t draw_page = 0;  // display offset of the page being drawn: 0 or SECOND_PAGE
    int16_t key = 0;         // the last key read
    int16_t have_mouse = 0;  // 0, or -1 when a mouse driver reported buttons
};

// The stiffness and damping keys ("+", "-", "<" or ",", ">" or "."), each held at its limit;
// every other key leaves the controls alone.
void apply_chain_key(int16_t key, ChainControls& controls);
// chain2d: at most one key a frame, so keys typed together act in successive frames.
void take_one_key(ChainControls& controls);
// string1d: every waiting key, in the order typed; controls.key ends as the last one.
void take_waiting_keys(ChainControls& controls);
// True when the mouse reset's result, read as signed, reports at least one button.
bool mouse_reported(uint16_t reset_result);

// Start-up common to both programs (chain_screen.cpp): fills row_offset first, then mode 13h,
// unchained, 480 scan lines, all display memory cleared.
void open_chain_screen();
// Shows the page just drawn at the next retrace, waits for it, and clears the other page,
// which becomes the one to draw.
void flip_pages(ChainControls& controls);

// ---- chain2d (chain2d.cpp) ----

// The planar chain's node state; the program keeps one on its main routine's stack.
struct ChainNodes {
    Fix8 pos_x[NODE_COUNT];
    Fix8 pos_y[NODE_COUNT];
    Fix8 vel_x[NODE_COUNT];
    Fix8 vel_y[NODE_COUNT];
    Fix8 half_x[NODE_COUNT];  // pos_x >> 1 as of the last refresh
    Fix8 half_y[NODE_COUNT];
};

// Row table, 320x240 unchained screen, nodes with the disturbance, mouse test (collapsing the
// chain onto the pointer when there is one) and the halving of the snapshot.
void chain2d_start(ChainNodes& nodes, ChainControls& controls);
// Left button drags node 0, right button node 32, to the pointer (x in half pixels).
void drag_chain_ends(ChainNodes& nodes, int16_t x, int16_t y, uint16_t buttons);
// Both axes of the physics pass.
void advance_chain(ChainNodes& nodes, const ChainControls& controls);
// The 32 segments in white into `page`, refreshing the halves of nodes 0..31 as it goes.
void draw_chain(uint16_t page, ChainNodes& nodes);
// One pass of the frame loop: mouse, physics, drawing, page flip, one key. False on Esc.
bool chain2d_frame(ChainNodes& nodes, ChainControls& controls);

// ---- string1d (string1d.cpp) ----

// The transverse string's node state; node i stands in column 10 i.
struct StringNodes {
    Fix8 pos_y[NODE_COUNT];
    Fix8 vel_y[NODE_COUNT];
    Fix8 half_y[NODE_COUNT];
};

// Row table, screen, mouse test, straight string, and the pluck when there is no mouse.
void string1d_start(StringNodes& nodes, ChainControls& controls);
// Node 0 to the pointer's row, without any button.
void follow_pointer(StringNodes& nodes, int16_t y);
// The 32 segments in white into `page` (drawn from their right ends), refreshing the halves
// of nodes 0..31.
void draw_string(uint16_t page, StringNodes& nodes);
// One pass of the frame loop: mouse, physics, drawing, page flip, every waiting key. False
// when the last key read is Esc.
bool string1d_frame(StringNodes& nodes, ChainControls& controls);
