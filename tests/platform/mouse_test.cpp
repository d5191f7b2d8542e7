// The INT 33h mouse driver: the standard driver present and absent, its ranges, position and
// buttons, and a driver swapped in by a test.
#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"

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
