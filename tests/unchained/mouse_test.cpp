// The mouse driver calls, against a recording test driver and the machine's own one.
#include "unchained/mouse.h"

#include <cstdint>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// Answers each call from fixed values and keeps the registers it was called with.
struct RecordingDriver {
    std::vector<platform::Regs> calls;
    bool installed = true;  // false: leaves every register as it came, as a bare IRET
    uint16_t status = 0xFFFF, count = 2;
    uint16_t buttons = 0, x = 0, y = 0;

    void operator()(platform::Regs& r) {
        calls.push_back(r);
        if (!installed) return;
        if (r.ax == 0x00) {
            r.ax = status;
            r.bx = count;
        } else if (r.ax == 0x03) {
            r.bx = buttons;
            r.cx = x;
            r.dx = y;
        }
    }
};

class MouseTest : public MachineTest {
  protected:
    void install() {
        machine.set_mouse_driver([this](platform::Regs& r) { driver(r); });
    }
    RecordingDriver driver;
};

}  // namespace

TEST_F(MouseTest, ResetGivesTheButtonCountOrZero) {
    struct Case {
        bool installed;
        uint16_t status, count, result;
    };
    const Case cases[] = {
        {true, 0xFFFF, 2, 2},
        {true, 0xFFFF, 0xFFFF, 0xFFFF},
        {true, 0x0000, 3, 0},  // no mouse, whatever the count
        {false, 0, 0, 0},      // no driver at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        driver = RecordingDriver{};
        driver.installed = c.installed;
        driver.status = c.status;
        driver.count = c.count;
        install();
        EXPECT_EQ(reset_mouse(), c.result);
        // The reset, then the software text cursor with both masks 0, whatever it said.
        ASSERT_EQ(driver.calls.size(), 2u);
        EXPECT_EQ(driver.calls[0].ax, 0x00);
        EXPECT_EQ(driver.calls[1].ax, 0x0A);
        EXPECT_EQ(driver.calls[1].bx, 0);
        EXPECT_EQ(driver.calls[1].cx, 0);
        EXPECT_EQ(driver.calls[1].dx, 0);
    }
}

TEST_F(MouseTest, RangesGoToFunctionsSevenAndEightAndAreKept) {
    install();
    set_mouse_ranges(0, 0, 639, 239);
    ASSERT_EQ(driver.calls.size(), 2u);
    EXPECT_EQ(driver.calls[0].ax, 0x07);
    EXPECT_EQ(driver.calls[0].cx, 0);
    EXPECT_EQ(driver.calls[0].dx, 639);
    EXPECT_EQ(driver.calls[1].ax, 0x08);
    EXPECT_EQ(driver.calls[1].cx, 0);
    EXPECT_EQ(driver.calls[1].dx, 239);
    EXPECT_EQ(pointer_min_x, 0);
    EXPECT_EQ(pointer_min_y, 0);
    EXPECT_EQ(pointer_max_x, 639);
    EXPECT_EQ(pointer_max_y, 239);

    set_mouse_ranges(-5, 10, 300, 20);  // the four values land in their own globals
    EXPECT_EQ(driver.calls[2].cx, uint16_t(-5));
    EXPECT_EQ(driver.calls[3].cx, 10);
    EXPECT_EQ(pointer_min_x, -5);
    EXPECT_EQ(pointer_min_y, 10);
    EXPECT_EQ(pointer_max_x, 300);
    EXPECT_EQ(pointer_max_y, 20);
}

TEST_F(MouseTest, ReadStoresOneReadingAsTheDriverGaveIt) {
    install();
    driver.buttons = 0x0003;
    driver.x = uint16_t(-7);  // stored without conversion, signed
    driver.y = 200;
    read_mouse();
    EXPECT_EQ(driver.calls.back().ax, 0x03);
    EXPECT_EQ(pointer_buttons, 3);
    EXPECT_EQ(pointer_x, -7);
    EXPECT_EQ(pointer_y, 200);
}

TEST_F(MouseTest, PositionShowAndHideCallTheirFunctions) {
    install();
    set_mouse_position(100, -1);
    show_mouse();
    hide_mouse();
    ASSERT_EQ(driver.calls.size(), 3u);
    EXPECT_EQ(driver.calls[0].ax, 0x04);
    EXPECT_EQ(driver.calls[0].cx, 100);
    EXPECT_EQ(driver.calls[0].dx, 0xFFFF);
    EXPECT_EQ(driver.calls[1].ax, 0x01);
    EXPECT_EQ(driver.calls[2].ax, 0x02);
}

TEST_F(MouseTest, WorksWithTheMachinesOwnDriver) {
    machine.set_mouse_present(false);
    EXPECT_EQ(reset_mouse(), 0);
    machine.set_mouse_present(true);
    EXPECT_GT(int16_t(reset_mouse()), 0);

    set_mouse_ranges(0, 0, 639, 239);
    EXPECT_EQ(machine.mouse_max_x(), 639);
    EXPECT_EQ(machine.mouse_max_y(), 239);
    set_mouse_position(123, 45);
    read_mouse();
    EXPECT_EQ(pointer_x, 123);
    EXPECT_EQ(pointer_y, 45);
    machine.set_mouse_state(10, 20, 2);
    read_mouse();
    EXPECT_EQ(pointer_x, 10);
    EXPECT_EQ(pointer_y, 20);
    EXPECT_EQ(pointer_buttons, 2);
}
