// The INT 33h mouse driver: the standard driver present and absent, its ranges, position and
// buttons, the whole pixels of the 320-pixel modes, and a driver swapped in by a test.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/machine_fixture.h"
#include "unchained/display.h"

using namespace platform;

namespace {

Regs mouse(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    interrupt(0x33, r);
    return r;
}

class MouseTest : public MachineTest {};

TEST_F(MouseTest, ResetReportsTheDriverAndTwoButtons) {
    Regs r = mouse(0x0000);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(machine.mouse_min_x(), 0);
    EXPECT_EQ(machine.mouse_max_x(), 639);
    EXPECT_EQ(machine.mouse_max_y(), 199);
    r = mouse(0x0003);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);

    Regs set;
    set.ax = 0x0012;
    interrupt(0x10, set);
    mouse(0x0000);
    EXPECT_EQ(machine.mouse_max_y(), 479);
}

TEST_F(MouseTest, AbsentDriverLeavesTheRegistersAsTheyWere) {
    machine.set_mouse_present(false);
    Regs r = mouse(0x0000);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.bx, 0);
    r = mouse(0x0003, 0x1111, 0x2222);
    EXPECT_EQ(r.ax, 0x0003);
    EXPECT_EQ(r.cx, 0x1111);
    EXPECT_EQ(r.dx, 0x2222);
}

TEST_F(MouseTest, RangesClampThePositionAndTheHostState) {
    mouse(0x0000);
    mouse(0x0007, 0, 639);
    mouse(0x0008, 0, 239);
    EXPECT_EQ(machine.mouse_max_y(), 239);
    struct Case {
        int x, y;
        int want_x, want_y;
    };
    for (Case c : {Case{10, 20, 10, 20}, Case{-5, 300, 0, 239}, Case{700, -1, 639, 0}}) {
        mouse(0x0004, uint16_t(c.x), uint16_t(c.y));
        Regs r = mouse(0x0003);
        EXPECT_EQ(int16_t(r.cx), c.want_x) << c.x;
        EXPECT_EQ(int16_t(r.dx), c.want_y) << c.y;
    }
    machine.set_mouse_state(1000, 120, 0x0003);
    Regs r = mouse(0x0003);
    EXPECT_EQ(r.bx, 3);  // left and right
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 120);

    // Narrowing the range pulls the pointer in; a reversed pair is taken in order.
    mouse(0x0008, 100, 50);
    EXPECT_EQ(machine.mouse_min_y(), 50);
    EXPECT_EQ(machine.mouse_max_y(), 100);
    EXPECT_EQ(mouse(0x0003).dx, 100);
    mouse(0x0007, uint16_t(-20), 20);
    EXPECT_EQ(machine.mouse_min_x(), -20);
    EXPECT_EQ(mouse(0x0003).cx, 20);
}

// In the 320-pixel modes x counts 640 units across, two a pixel, and the driver reports the
// first unit of the pointer's pixel; in the others every unit is a pixel. Each step is applied
// in order to one driver, and what 03h reports after it is checked.
TEST_F(MouseTest, HorizontalUnitsArePixelsExceptInThe320PixelModes) {
    enum class Mode { TEXT, PLANAR, CHAINED_256, UNCHAINED_256 };
    enum class By { HOST, SET, X_RANGE, Y_RANGE };
    struct Step {
        By by;
        int a, b;  // host: x, y; 04h: x, y; 07h/08h: the range's ends
        int want_x, want_y;
    };
    struct Case {
        Mode mode;
        int width;  // the screen's pixels across
        std::vector<Step> steps;
    };
    // What the real driver gives: even x only in mode 13h (the unchained screen too), by
    // truncation to the pixel: an odd 04h x, a range's odd end (so an odd minimum reads one
    // unit below it, the first unit of the pixel it lies in), a negative x downwards. The y
    // is never touched.
    const std::vector<Step> units = {
        {By::HOST, 639, 199, 639, 199}, {By::HOST, 321, 7, 321, 7},  {By::SET, 101, 51, 101, 51},
        {By::SET, 100, 3, 100, 3},      {By::SET, 400, 3, 400, 3},   {By::X_RANGE, 11, 301, 301, 3},
        {By::HOST, 999, 0, 301, 0},     {By::SET, 0, 0, 11, 0},      {By::X_RANGE, 5, -7, 5, 0},
        {By::SET, -5, 0, -5, 0},        {By::Y_RANGE, 9, 21, -5, 9}, {By::HOST, -3, 15, -3, 15},
        {By::HOST, -100, 30, -7, 21},
    };
    const std::vector<Step> pixels = {
        {By::HOST, 639, 199, 638, 199}, {By::HOST, 321, 7, 320, 7},  {By::SET, 101, 51, 100, 51},
        {By::SET, 100, 3, 100, 3},      {By::SET, 400, 3, 400, 3},   {By::X_RANGE, 11, 301, 300, 3},
        {By::HOST, 999, 0, 300, 0},     {By::SET, 0, 0, 10, 0},      {By::X_RANGE, 5, -7, 4, 0},
        {By::SET, -5, 0, -6, 0},        {By::Y_RANGE, 9, 21, -6, 9}, {By::HOST, -3, 15, -4, 15},
        {By::HOST, -100, 30, -8, 21},
    };
    for (const Case& c :
         {Case{Mode::TEXT, 720, units}, Case{Mode::PLANAR, 640, units},
          Case{Mode::CHAINED_256, 320, pixels}, Case{Mode::UNCHAINED_256, 320, pixels}}) {
        SCOPED_TRACE(int(c.mode));
        Regs set;
        set.ax = c.mode == Mode::TEXT ? 0x0003 : c.mode == Mode::PLANAR ? 0x0012 : 0x0013;
        interrupt(0x10, set);
        if (c.mode == Mode::UNCHAINED_256) {
            unchain_display();
            set_vertical_mode(5);  // 480 scan lines, 240 rows: what the chain programs run in
        }
        ASSERT_EQ(machine.display().width, c.width);
        mouse(0x0000);
        Regs r = mouse(0x0003);
        EXPECT_EQ(r.cx, 320);  // the middle of 0..639 is a pixel's first unit
        mouse(0x0008, 0, 199);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            switch (step.by) {
                case By::HOST:
                    machine.set_mouse_state(step.a, step.b, 1);
                    break;
                case By::SET:
                    mouse(0x0004, uint16_t(step.a), uint16_t(step.b));
                    break;
                case By::X_RANGE:
                    mouse(0x0007, uint16_t(step.a), uint16_t(step.b));
                    break;
                case By::Y_RANGE:
                    mouse(0x0008, uint16_t(step.a), uint16_t(step.b));
                    break;
            }
            r = mouse(0x0003);
            EXPECT_EQ(int16_t(r.cx), step.want_x);
            EXPECT_EQ(int16_t(r.dx), step.want_y);
        }
        // The ranges stay as given, odd ends and all: only the report is on whole pixels.
        EXPECT_EQ(machine.mouse_min_x(), -7);
        EXPECT_EQ(machine.mouse_max_x(), 5);
    }
}

// Every unit of the host's pointer mapped over a 320-pixel mode's range lands on its pixel:
// unit u reports u & ~1, so pixel p reads 2p, and every even unit in range is reachable.
TEST_F(MouseTest, EveryPointerUnitInMode13hReportsItsPixelsFirstUnit) {
    Regs set;
    set.ax = 0x0013;
    interrupt(0x10, set);
    mouse(0x0000);
    for (int x = 0; x < 640; ++x) {
        machine.set_mouse_state(x, 100, 0);
        Regs r = mouse(0x0003);
        ASSERT_EQ(r.cx, x / 2 * 2) << x;
    }
    // A mode set without a reset: the driver goes by the mode it is in when asked.
    machine.set_mouse_state(413, 100, 0);
    EXPECT_EQ(mouse(0x0003).cx, 412);
    set.ax = 0x0012;
    interrupt(0x10, set);
    EXPECT_EQ(mouse(0x0003).cx, 413);
}

TEST_F(MouseTest, ShowHideCountAndTextCursorIsAccepted) {
    mouse(0x0000);
    EXPECT_FALSE(machine.mouse_cursor_visible());
    mouse(0x0001);
    EXPECT_TRUE(machine.mouse_cursor_visible());
    mouse(0x0002);
    mouse(0x0002);
    mouse(0x0001);
    EXPECT_FALSE(machine.mouse_cursor_visible());
    mouse(0x0001);
    EXPECT_TRUE(machine.mouse_cursor_visible());
    // Showing stops counting at 0: a show too many is not owed a hide.
    mouse(0x0001);
    mouse(0x0002);
    EXPECT_FALSE(machine.mouse_cursor_visible());
    Regs r = mouse(0x000A, 0, 0);
    EXPECT_EQ(r.ax, 0x000A);
}

TEST_F(MouseTest, ASwappedInDriverAnswersInstead) {
    int calls = 0;
    machine.set_mouse_driver([&calls](Regs& r) {
        ++calls;
        if (r.ax == 0) {
            r.ax = 0xFFFF;
            r.bx = 0xFFFF;
        }
    });
    Regs r = mouse(0x0000);
    EXPECT_EQ(r.bx, 0xFFFF);
    machine.set_mouse_driver([](Regs& r) {
        if (r.ax == 0) r.bx = 3;  // status 0 with a count
    });
    r = mouse(0x0000);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.bx, 3);
    EXPECT_EQ(calls, 1);
    // A wrapper answers function 3 itself and passes the rest to the standard driver.
    MouseDriver standard = machine.standard_mouse_driver();
    machine.set_mouse_driver([standard](Regs& r) {
        if (r.ax == 3) {
            r.bx = 1;
            return;
        }
        standard(r);
    });
    EXPECT_EQ(mouse(0x0000).ax, 0xFFFF);
    EXPECT_EQ(mouse(0x0003).bx, 1);
    mouse(0x0007, 10, 20);
    EXPECT_EQ(machine.mouse_max_x(), 20);
    machine.set_mouse_driver(nullptr);  // no driver at all: a bare IRET
    r = mouse(0x0000);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.bx, 0);
}

}  // namespace
