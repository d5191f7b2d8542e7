// chain2d: the mouseless start and its first frame, dragging the ends, the keys a frame at a
// time, Esc through the real entry, and a hash of a whole run.
#include <gtest/gtest.h>

#include "chains/chains.h"
#include "tests/chains/chain_run.h"
#include "tests/support/machine_fixture.h"

namespace {

class Chain2d : public MachineTest {
  protected:
    void start(bool mouse) {
        machine.set_mouse_present(mouse);
        chain2d_start(nodes, controls);
    }
    ChainNodes nodes;
    ChainControls controls;
};

TEST_F(Chain2d, MouselessFirstFrame) {
    start(false);
    EXPECT_EQ(controls.have_mouse, 0);
    ASSERT_TRUE(chain2d_frame(nodes, controls));

    EXPECT_EQ(nodes.pos_x[1], 7560);
    EXPECT_EQ(nodes.pos_y[1], 960);
    EXPECT_EQ(nodes.vel_x[1], 5000);
    EXPECT_EQ(nodes.vel_y[1], 960);
    EXPECT_EQ(screen_coord(nodes.pos_x[1]), 29);
    EXPECT_EQ(screen_coord(nodes.pos_y[1]), 3);
    EXPECT_EQ(nodes.pos_x[2], 5120);
    EXPECT_EQ(nodes.pos_y[2], 30240);
    EXPECT_EQ(nodes.vel_y[2], -480);
    EXPECT_EQ(nodes.pos_x[31], 74360);
    EXPECT_EQ(nodes.pos_y[31], 60480);
    EXPECT_EQ(nodes.vel_y[31], -960);
    EXPECT_EQ(screen_coord(nodes.pos_x[31]), 290);
    EXPECT_EQ(screen_coord(nodes.pos_y[31]), 236);
    // The drawing refreshed the snapshot of nodes 0..31.
    EXPECT_EQ(nodes.half_y[1], 480);
    EXPECT_EQ(nodes.half_x[31], 37180);

    // Drawn into page 0, which is shown; the other page is cleared for the next frame.
    EXPECT_EQ(machine.displayed_start(), 0);
    EXPECT_EQ(controls.draw_page, SECOND_PAGE);
    EXPECT_EQ(page_pixel(0, 0, 120), 15);  // node 0, start of the first segment
    EXPECT_EQ(page_pixel(0, 29, 3), 0);    // far end of it, not drawn
    EXPECT_EQ(page_pixel(0, 29, 4), 15);
    EXPECT_EQ(lit_pixels(machine, SECOND_PAGE), 0);

    ASSERT_TRUE(chain2d_frame(nodes, controls));
    EXPECT_EQ(machine.displayed_start(), SECOND_PAGE);
    EXPECT_EQ(controls.draw_page, 0);
    EXPECT_EQ(lit_pixels(machine, 0), 0);
}

TEST_F(Chain2d, MouselessEndsStayPut) {
    start(false);
    for (int f = 0; f < 200; ++f) ASSERT_TRUE(chain2d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_x[0], 0);
    EXPECT_EQ(nodes.pos_y[0], 30720);
    EXPECT_EQ(nodes.pos_x[32], 81920);
    EXPECT_EQ(nodes.pos_y[32], 30720);
    EXPECT_EQ(nodes.half_x[32], 40960);
}

TEST_F(Chain2d, MouseCollapsesChainUntilAButtonDrags) {
    start(true);
    EXPECT_EQ(controls.have_mouse, -1);
    EXPECT_EQ(machine.mouse_max_x(), 639);
    EXPECT_EQ(machine.mouse_max_y(), 239);
    for (int f = 0; f < 5; ++f) ASSERT_TRUE(chain2d_frame(nodes, controls));
    for (int i = 0; i < NODE_COUNT; ++i) {
        EXPECT_EQ(nodes.pos_x[i], 40960) << i;
        EXPECT_EQ(nodes.pos_y[i], 30720) << i;
    }
    EXPECT_EQ(lit_pixels(machine, machine.displayed_start()), 0);  // zero-length segments

    machine.set_mouse_state(639, 239, 1);
    ASSERT_TRUE(chain2d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_x[0], 81664);  // x 639 is read as 638, its pixel's first unit
    EXPECT_EQ(nodes.pos_y[0], 61184);
    EXPECT_EQ(nodes.half_x[0], 40832);
    EXPECT_EQ(screen_coord(nodes.pos_x[0]), 319);
    EXPECT_EQ(screen_coord(nodes.pos_y[0]), 239);
    // Node 1 felt the dragged end in the same frame; node 32 waits for its button.
    EXPECT_EQ(nodes.vel_x[1], 636);  // lap 40832 + 20480 - 40960
    EXPECT_EQ(nodes.vel_y[1], 476);  // lap 30592 + 15360 - 30720
    EXPECT_EQ(nodes.pos_x[32], 40960);

    machine.set_mouse_state(100, 50, 3);
    ASSERT_TRUE(chain2d_frame(nodes, controls));
    for (int end : {0, 32}) {
        EXPECT_EQ(nodes.pos_x[end], 12800);
        EXPECT_EQ(nodes.pos_y[end], 12800);
    }
    EXPECT_EQ(page_pixel(machine.displayed_start(), 50, 50), 15);

    machine.set_mouse_state(0, 0, 0);  // released: the ends stay where they were let go
    ASSERT_TRUE(chain2d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_x[32], 12800);
    EXPECT_EQ(nodes.vel_x[32], 0);
}

struct KeyCase {
    uint16_t stiffness, damping;
    int16_t key;
    uint16_t stiffness_after, damping_after;
};

TEST(ChainKeys, ChangeStiffnessAndDampingWithinLimits) {
    const KeyCase cases[] = {
        {11, 0, '+', 12, 0},
        {16, 0, '+', 16, 0},
        {11, 0, '-', 10, 0},
        {0, 0, '-', 0, 0},
        {11, 5, '<', 11, 4},
        {11, 5, ',', 11, 4},
        {11, 0, '<', 11, 0},
        {11, 0, ',', 11, 0},
        {11, 255, '>', 11, 256},
        {11, 255, '.', 11, 256},
        {11, 256, '>', 11, 256},
        {11, 256, '.', 11, 256},
        // Ignored: other characters, Esc, and an extended key whose scan code is 43.
        {11, 5, 'a', 11, 5},
        {11, 5, 27, 11, 5},
        {11, 5, 256 + 43, 11, 5},
    };
    for (const KeyCase& c : cases) {
        ChainControls controls;
        controls.stiffness_shift = c.stiffness;
        controls.damping = c.damping;
        apply_chain_key(c.key, controls);
        EXPECT_EQ(controls.stiffness_shift, c.stiffness_after) << "key " << c.key;
        EXPECT_EQ(controls.damping, c.damping_after) << "key " << c.key;
    }
}

TEST_F(Chain2d, TwoKeysInOneFrameTakeTwoFrames) {
    start(false);
    type("+.");
    ASSERT_TRUE(chain2d_frame(nodes, controls));
    EXPECT_EQ(controls.stiffness_shift, 12);
    EXPECT_EQ(controls.damping, 0);
    EXPECT_EQ(machine.keys_queued(), 1u);
    ASSERT_TRUE(chain2d_frame(nodes, controls));
    EXPECT_EQ(controls.damping, 1);
    EXPECT_EQ(controls.key, '.');
    ASSERT_TRUE(chain2d_frame(nodes, controls));  // no key: the last one stays in `key`
    EXPECT_EQ(controls.key, '.');
}

TEST_F(Chain2d, EscEndsAfterItsFrameIsShown) {
    machine.set_mouse_present(false);
    TestHost host;
    host.frame_limit = 10;
    int lit_when_shown = -1;
    host.each_frame = [&](uint64_t) {
        lit_when_shown = lit_pixels(machine, machine.displayed_start());
    };
    machine.set_host(&host);
    type("+");
    press(27, 0x01);
    press(27, 0x01);

    EXPECT_EQ(chain2d_main(), 0);
    EXPECT_EQ(machine.frames(), 2u);  // "+" in frame 1, Esc in frame 2
    EXPECT_GT(lit_when_shown, 0);
    EXPECT_EQ(machine.keys_queued(), 1u);
    EXPECT_EQ(machine.video_mode(), 3);
    machine.set_host(nullptr);
}

struct ResetCase {
    uint16_t status, buttons;
    bool mouse;
};

// Both programs read the reset result as signed: only a positive button count is a mouse.
TEST_F(MachineTest, MouseResetResultSelectsTheRun) {
    const ResetCase cases[] = {
        {0xFFFF, 2, true},       {0xFFFF, 1, true},       {0xFFFF, 0, false},
        {0xFFFF, 0xFFFF, false}, {0xFFFF, 0x8000, false}, {0x0000, 2, false},
    };
    for (const ResetCase& c : cases) {
        machine.set_mouse_driver(reset_answering(c.status, c.buttons));
        ChainNodes chain;
        ChainControls chain_controls;
        chain2d_start(chain, chain_controls);
        EXPECT_EQ(chain_controls.have_mouse != 0, c.mouse) << c.status << " " << c.buttons;
        EXPECT_EQ(chain.pos_y[1], c.mouse ? 30720 : 0);
        EXPECT_EQ(chain.vel_x[1], c.mouse ? 0 : 5000);

        StringNodes string;
        ChainControls string_controls;
        string1d_start(string, string_controls);
        EXPECT_EQ(string_controls.have_mouse != 0, c.mouse) << c.status << " " << c.buttons;
        EXPECT_EQ(string.vel_y[1], c.mouse ? 0 : 14000);
    }
}

// A 600-frame mouseless run hashed over the page on screen at every frame; the first frames
// are pinned by the tests above, this pins the rest of the run. The hash was recorded once
// from this program's own run, so it only guards against change; that the node values follow
// the rule is held by chain_model_test.cpp.
TEST_F(Chain2d, GoldenRun) {
    EXPECT_EQ(hash_mouseless_run(machine, chain2d_main, 600), 0x94D40D6BE6A4BD43ull);
}

}  // namespace
