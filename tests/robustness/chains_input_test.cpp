// chain2d and string1d at the edges of their input: the stiffness and damping keys pressed
// far past their limits, and a mouse at and past every edge of its range, from the standard
// driver (which keeps the pointer in the ranges the program set) and from a driver that
// reports whatever it likes. At every frame nothing may be drawn outside the two pages and
// every lit pixel is white; Esc still ends the program.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "chains/chains.h"
#include "tests/support/test_host.h"
#include "unchained/mouse.h"

namespace {

constexpr uint32_t PAGE_BYTES = 240 * 80;

class ChainInputTest : public HostedMachineTest {
  protected:
    // A blocking key read would mean the program lost its key test.
    void SetUp() override {
        HostedMachineTest::SetUp();
        host.at_key_wait = [] {
            ADD_FAILURE() << "the program blocked on a key read";
            throw platform::ProgramExit{0, true};
        };
    }

    // Typed ahead of the frames: the BIOS buffer takes 15, the rest are typed as the program
    // makes room, before each frame.
    void keys(const std::string& text) {
        typing += text;
        type_into_room();
    }
    void type_into_room() {
        while (!typing.empty() && machine.push_key(uint8_t(typing.front()), 0)) typing.erase(0, 1);
    }
    // Display memory outside both pages is never written; every lit pixel of the page on
    // screen is white.
    void check_screen(int frame) {
        const uint16_t shown = machine.displayed_start();
        ASSERT_TRUE(shown == 0 || shown == 0x8000) << "frame " << frame;
        for (int p = 0; p < 4; ++p) {
            const uint8_t* plane = machine.plane(p);
            for (uint32_t page : {0u, 0x8000u}) {
                const uint8_t* rest = plane + page + PAGE_BYTES;
                const uint8_t* end = plane + page + 0x8000;
                const uint8_t* written = std::find_if(rest, end, [](uint8_t b) { return b; });
                if (written != end) {
                    ADD_FAILURE() << "frame " << frame << ": plane " << p << " offset "
                                  << (written - plane) << " written outside the pages";
                    return;
                }
            }
            const uint8_t* page = plane + shown;
            const uint8_t* odd =
                std::find_if(page, page + PAGE_BYTES, [](uint8_t b) { return b != 0 && b != 15; });
            if (odd != page + PAGE_BYTES) {
                ADD_FAILURE() << "frame " << frame << ": colour " << int(*odd);
                return;
            }
        }
    }
    // Runs frames of a program while `frame` returns true, up to `count`; false if the
    // program asked to end.
    bool frames(int count, const std::function<bool()>& frame) {
        for (int f = 0; f < count; ++f) {
            type_into_room();
            if (!frame()) return false;
            check_screen(f);
        }
        return true;
    }
    // A driver that answers the position query with these values, whatever the ranges.
    void raw_mouse(int16_t x, int16_t y, uint16_t buttons) {
        platform::MouseDriver standard = machine.standard_mouse_driver();
        machine.set_mouse_driver([=](platform::Regs& r) {
            if (r.ax == 3) {
                r.bx = buttons;
                r.cx = uint16_t(x);
                r.dx = uint16_t(y);
            } else {
                standard(r);
            }
        });
    }

    std::string typing;  // keys not yet in the BIOS buffer
};

// chain2d takes one key a frame: 20 "+" from 11 stop at 16, 30 "-" at 0, and so on; each
// setting is run for a while with the chain swinging from its disturbed start, at the most
// extreme corners of the two ranges as well.
TEST_F(ChainInputTest, Chain2dKeysAtEveryLimit) {
    machine.set_mouse_present(false);
    ChainNodes nodes;
    ChainControls controls;
    chain2d_start(nodes, controls);
    auto frame = [&] { return chain2d_frame(nodes, controls); };
    struct Phase {
        std::string keys;
        uint16_t stiffness, damping;
    } phases[] = {
        {std::string(20, '+'), 16, 0},  {std::string(30, '-'), 0, 0},
        {"<<<<<,,,,,", 0, 0},           {std::string(150, '>') + std::string(150, '.'), 0, 256},
        {std::string(20, '>'), 0, 256}, {std::string(20, '+'), 16, 256},
        {std::string(300, ','), 16, 0}, {std::string(16, '-') + "+-+-", 0, 0},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.keys.substr(0, 1) + " x" + std::to_string(p.keys.size()));
        keys(p.keys);
        ASSERT_TRUE(frames(int(p.keys.size()) + 200, frame));
        EXPECT_EQ(controls.stiffness_shift, p.stiffness);
        EXPECT_EQ(controls.damping, p.damping);
    }
    keys("\x1b");
    EXPECT_FALSE(frame()) << "Esc did not end the frame loop";
}

// string1d takes every waiting key in the frame: the limits are reached at once.
TEST_F(ChainInputTest, String1dKeysAtEveryLimit) {
    machine.set_mouse_present(false);
    StringNodes nodes;
    ChainControls controls;
    string1d_start(nodes, controls);
    auto frame = [&] { return string1d_frame(nodes, controls); };
    struct Phase {
        std::string keys;
        uint16_t stiffness, damping;
    } phases[] = {
        {std::string(20, '+'), 16, 0},
        {std::string(30, '-'), 0, 0},
        {"<,<,", 0, 0},
        {std::string(300, '>'), 0, 256},
        {std::string(5, '.'), 0, 256},
        {std::string(16, '+'), 16, 256},
        {std::string(256, '<'), 16, 0},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.keys.substr(0, 1) + " x" + std::to_string(p.keys.size()));
        keys(p.keys);
        ASSERT_TRUE(frames(300, frame));
        EXPECT_EQ(controls.stiffness_shift, p.stiffness);
        EXPECT_EQ(controls.damping, p.damping);
    }
    keys("\x1b");
    EXPECT_FALSE(frame()) << "Esc did not end the frame loop";
}

struct Pointer {
    int x, y;              // reported, or asked of the standard driver
    int32_t pos_x, pos_y;  // where the dragged end node goes (Fix8)
};

// The standard driver keeps the pointer inside 0..639 x 0..239 however far it is pushed, and
// reports x on whole pixels of mode 13h (639 as 638, the last pixel's first unit); a
// driver that ignores the ranges can report any 16-bit value, and the end node then goes to
// that value, far off the screen (its segments are clipped).
TEST_F(ChainInputTest, Chain2dMouseAtAndPastEveryEdge) {
    const Pointer clamped[] = {
        {-5000, -5000, 0, 0},         {0, 0, 0, 0},
        {639, 239, 81664, 61184},     {640, 240, 81664, 61184},
        {32767, 32767, 81664, 61184}, {-32768, 120, 0, 30720},
        {320, -1, 40960, 0},          {100, 100000, 12800, 61184},
    };
    ChainNodes nodes;
    ChainControls controls;
    chain2d_start(nodes, controls);
    ASSERT_TRUE(controls.have_mouse);
    auto frame = [&] { return chain2d_frame(nodes, controls); };
    for (const Pointer& p : clamped) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        machine.set_mouse_state(p.x, p.y, 3);
        ASSERT_TRUE(frames(60, frame));
        EXPECT_EQ(nodes.pos_x[0], p.pos_x);
        EXPECT_EQ(nodes.pos_y[0], p.pos_y);
        EXPECT_EQ(nodes.pos_x[32], p.pos_x);
        EXPECT_EQ(nodes.pos_y[32], p.pos_y);
    }
    const Pointer raw[] = {
        {32767, -32768, 32767 * 128, -32768 * 256},
        {-32768, 32767, -32768 * 128, 32767 * 256},
        {-1, -1, -128, -256},
        {1000, 1000, 128000, 256000},
    };
    for (const Pointer& p : raw) {
        SCOPED_TRACE("raw " + std::to_string(p.x) + "," + std::to_string(p.y));
        raw_mouse(int16_t(p.x), int16_t(p.y), 1);
        ASSERT_TRUE(frames(60, frame));
        EXPECT_EQ(nodes.pos_x[0], p.pos_x);
        EXPECT_EQ(nodes.pos_y[0], p.pos_y);
    }
    keys("\x1b");
    EXPECT_FALSE(frame());
}

TEST_F(ChainInputTest, String1dMouseAtAndPastEveryEdge) {
    StringNodes nodes;
    ChainControls controls;
    string1d_start(nodes, controls);
    ASSERT_TRUE(controls.have_mouse);
    auto frame = [&] { return string1d_frame(nodes, controls); };
    const Pointer clamped[] = {{0, -100, 0, 0},
                               {639, 239, 0, 61184},
                               {700, 1000, 0, 61184},
                               {-700, 0, 0, 0},
                               {0, 120, 0, 30720}};
    for (const Pointer& p : clamped) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        machine.set_mouse_state(p.x, p.y, 0);
        ASSERT_TRUE(frames(60, frame));
        EXPECT_EQ(nodes.pos_y[0], p.pos_y);
    }
    const Pointer raw[] = {
        {0, -32768, 0, -32768 * 256}, {0, 32767, 0, 32767 * 256}, {5, -1, 0, -256}};
    for (const Pointer& p : raw) {
        SCOPED_TRACE("raw " + std::to_string(p.y));
        raw_mouse(int16_t(p.x), int16_t(p.y), 0);
        ASSERT_TRUE(frames(60, frame));
        EXPECT_EQ(nodes.pos_y[0], p.pos_y);
    }
    keys("\x1b");
    EXPECT_FALSE(frame());
}

}  // namespace
