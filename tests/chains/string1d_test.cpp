// string1d: the plucked start, the left end on the mouse's row, every waiting key in one
// frame with only the last one tested for Esc, the drawing order, and a hash of a whole run.
#include <gtest/gtest.h>

#include <string>

#include "chains/chains.h"
#include "tests/chains/chain_run.h"
#include "tests/support/machine_fixture.h"

namespace {

class String1d : public MachineTest {
  protected:
    void start(bool mouse) {
        machine.set_mouse_present(mouse);
        string1d_start(nodes, controls);
    }
    StringNodes nodes;
    ChainControls controls;
};

TEST_F(String1d, PluckedStartFirstThreeFrames) {
    start(false);
    EXPECT_EQ(controls.stiffness_shift, 14);
    EXPECT_EQ(controls.have_mouse, 0);

    ASSERT_TRUE(string1d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_y[1], 44720);
    EXPECT_EQ(nodes.vel_y[1], 14000);
    EXPECT_EQ(screen_coord(nodes.pos_y[1]), 174);
    for (int i = 2; i < NODE_COUNT; ++i) EXPECT_EQ(nodes.pos_y[i], 30720) << i;
    EXPECT_EQ(nodes.pos_y[0], 30720);

    ASSERT_TRUE(string1d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_y[1], 55220);
    EXPECT_EQ(nodes.vel_y[1], 10500);
    EXPECT_EQ(nodes.pos_y[2], 32470);
    EXPECT_EQ(nodes.vel_y[2], 1750);

    ASSERT_TRUE(string1d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_y[1], 59813);
    EXPECT_EQ(nodes.vel_y[1], 4593);
}

TEST_F(String1d, EndsStayOnRow120WithoutAMouse) {
    start(false);
    for (int f = 0; f < 200; ++f) ASSERT_TRUE(string1d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_y[0], 30720);
    EXPECT_EQ(nodes.pos_y[32], 30720);
    EXPECT_EQ(nodes.half_y[32], 15360);
}

TEST_F(String1d, LeftEndFollowsMouseRowWithoutButtons) {
    start(true);
    EXPECT_EQ(controls.have_mouse, -1);
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(string1d_frame(nodes, controls));
    for (int i = 0; i < NODE_COUNT; ++i) EXPECT_EQ(nodes.pos_y[i], 30720) << i;
    // The straight string: row 120 from column 0 to 318 (the last column is clipped away).
    uint16_t shown = machine.displayed_start();
    for (int x = 0; x < 320; ++x) EXPECT_EQ(page_pixel(shown, x, 120), x < 319 ? 15 : 0) << x;
    EXPECT_EQ(lit_pixels(machine, shown), 319);

    machine.set_mouse_state(320, 0, 0);
    ASSERT_TRUE(string1d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_y[0], 0);
    EXPECT_EQ(nodes.half_y[0], 0);
    EXPECT_EQ(nodes.vel_y[1], -3840);  // lap 0 + 15360 - 30720, a quarter of it
    EXPECT_EQ(nodes.pos_y[1], 26880);
    EXPECT_EQ(nodes.pos_y[2], 30720);

    machine.set_mouse_state(0, 239, 0);
    ASSERT_TRUE(string1d_frame(nodes, controls));
    EXPECT_EQ(nodes.pos_y[0], 239 * 256);
    EXPECT_EQ(nodes.pos_y[32], 30720);
}

struct FrameKeys {
    std::string typed;  // "E" stands for Esc
    bool keeps_running;
    uint16_t stiffness_after;
};

TEST_F(String1d, EveryWaitingKeyInOneFrameOnlyTheLastTestedForEsc) {
    const FrameKeys cases[] = {
        {"++", true, 16}, {"+++", true, 16}, {"E+", true, 15}, {"+E", false, 15},
        {"E", false, 14}, {"-E-", true, 12}, {"", true, 14},
    };
    for (const FrameKeys& c : cases) {
        ChainControls fresh;
        controls = fresh;
        start(false);
        for (char ch : c.typed) {
            if (ch == 'E')
                press(27, 0x01);
            else
                type(std::string(1, ch));
        }
        EXPECT_EQ(string1d_frame(nodes, controls), c.keeps_running) << c.typed;
        EXPECT_EQ(controls.stiffness_shift, c.stiffness_after) << c.typed;
        EXPECT_EQ(machine.keys_queued(), 0u);
    }
}

TEST_F(String1d, EscFollowedByAnotherKeyKeepsTheProgramRunning) {
    machine.set_mouse_present(false);
    TestHost host;
    host.frame_limit = 3;
    machine.set_host(&host);
    press(27, 0x01);
    type("+");
    EXPECT_THROW(string1d_main(), platform::ProgramExit);  // ended by the host at frame 3
    EXPECT_EQ(machine.frames(), 3u);

    TestHost later;
    later.frame_limit = 100;
    machine.set_host(&later);
    type("+");
    press(27, 0x01);
    EXPECT_EQ(string1d_main(), 0);
    EXPECT_EQ(machine.frames(), 4u);
    EXPECT_EQ(machine.video_mode(), 3);
    machine.set_host(nullptr);
}

// A segment that clipping turns vertical shows which end the final draw starts from:
// string1d's reversed order leaves out the clipped first end, chain2d's the second.
TEST_F(MachineTest, ClippedVerticalSegmentDrawsFromTheOtherEnd) {
    open_chain_screen();
    StringNodes string;
    for (int i = 0; i < NODE_COUNT; ++i) string.pos_y[i] = 30720;
    string.pos_y[0] = -2000 * 256;  // (0, -2000) to (10, 2000) clips to (5, 0)-(5, 239)
    string.pos_y[1] = 2000 * 256;
    draw_string(0, string);

    ChainNodes chain = {};
    chain.pos_x[0] = 0;
    chain.pos_y[0] = -2000 * 256;
    chain.pos_x[1] = 10 * 256;
    chain.pos_y[1] = 2000 * 256;
    for (int i = 2; i < NODE_COUNT; ++i) chain.pos_x[i] = chain.pos_x[1];
    for (int i = 2; i < NODE_COUNT; ++i) chain.pos_y[i] = chain.pos_y[1];
    draw_chain(SECOND_PAGE, chain);

    EXPECT_EQ(page_pixel(0, 5, 0), 0);
    EXPECT_EQ(page_pixel(0, 5, 239), 15);
    EXPECT_EQ(page_pixel(SECOND_PAGE, 5, 0), 15);
    EXPECT_EQ(page_pixel(SECOND_PAGE, 5, 239), 0);
    for (int y = 1; y < 239; ++y) {
        EXPECT_EQ(page_pixel(0, 5, y), 15) << y;
        EXPECT_EQ(page_pixel(SECOND_PAGE, 5, y), 15) << y;
    }
    // The halves were refreshed behind the segments.
    EXPECT_EQ(string.half_y[0], -1000 * 256);
    EXPECT_EQ(chain.half_y[1], 1000 * 256);
}

// The hash was recorded once from this program's own run, so it only guards against change;
// that the node values follow the rule is held by chain_model_test.cpp.
TEST_F(String1d, GoldenRun) {
    EXPECT_EQ(hash_mouseless_run(machine, string1d_main, 600), 0x66AF776D6216D2EBull);
}

}  // namespace
