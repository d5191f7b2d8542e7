// The display record: what the machine says the screen is after each mode set and after each
// register write that changes it, and that the scan-out draws exactly the picture it says.
#include "unchained/display.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/machine_fixture.h"
#include "tests/support/pc_calls.h"

using namespace platform;

namespace {

struct Expected {
    bool graphics;
    PixelFormat format;
    int width, height, row_bytes;
    bool doubled;
    uint64_t frame_ns;
};

// Frame lengths: lines x dots per line at the dot clock, to the nearest nanosecond.
constexpr uint64_t TEXT_NS = 14268060;       // 449 x 900 at 28.322 MHz
constexpr uint64_t LINES_480_NS = 16683217;  // 525 x 800 at 25.175 MHz
constexpr uint64_t MODE_13H_NS = 14268123;   // 449 x 800 at 25.175 MHz

constexpr Expected TEXT_SCREEN{false, PixelFormat::TEXT, 720, 400, 160, false, TEXT_NS};

void attr_write(uint8_t index, uint8_t value) {
    port_in8(0x3DA);  // the flip-flop to "index"
    port_out8(0x3C0, index);
    port_out8(0x3C0, value);
    port_out8(0x3C0, 0x20);  // the display runs again
}

class DisplayRecordTest : public MachineTest {
  protected:
    // The record as expected, and the scan-out's picture of the same size.
    void expect_display(const Expected& e) {
        const Display& d = machine.display();
        EXPECT_EQ(d.graphics, e.graphics);
        EXPECT_EQ(machine.graphics_shown(), e.graphics);
        EXPECT_EQ(int(d.format), int(e.format));
        EXPECT_EQ(d.width, e.width);
        EXPECT_EQ(d.height, e.height);
        EXPECT_EQ(d.row_bytes, e.row_bytes);
        EXPECT_EQ(d.doubled, e.doubled);
        EXPECT_EQ(d.frame_ns, e.frame_ns);
        Frame frame;
        machine.scan_out(frame);
        EXPECT_EQ(frame.width, d.width);
        EXPECT_EQ(frame.height, d.height);
    }
};

TEST_F(DisplayRecordTest, EachModeSetGivesItsScreen) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        Expected display;
    };
    const Case cases[] = {
        {"power-on text", [] {}, TEXT_SCREEN},
        {"text", [] { set_mode(0x03); }, TEXT_SCREEN},
        {"planar 12h",
         [] { set_mode(0x12); },
         {true, PixelFormat::PLANAR_4, 640, 480, 80, false, LINES_480_NS}},
        {"chained 13h",
         [] { set_mode(0x13); },
         {true, PixelFormat::CHAINED_8, 320, 200, 80, false, MODE_13H_NS}},
        {"unchained 480 lines, as the chain programs set it",
         [] {
             set_mode(0x13);
             unchain_display();
             set_vertical_mode(5);
         },
         {true, PixelFormat::UNCHAINED_8, 320, 240, 80, false, LINES_480_NS}},
        {"back to text", [] { set_mode(0x03); }, TEXT_SCREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        expect_display(c.display);
    }
}

// Every register the record is derived from, written through its port on a freshly set mode:
// the record follows at once, and the scan-out with it.
TEST_F(DisplayRecordTest, FollowsEachRegisterWriteThatChangesIt) {
    struct Case {
        const char* name;
        uint8_t mode;
        std::function<void()> write;
        Expected display;
    };
    const Case cases[] = {
        {"graphics controller: text shown over 12h",
         0x12,
         [] { port_out16(0x3CE, 0x0E06); },  // 80 cells of 8 dots, as 12h clocks them
         {false, PixelFormat::TEXT, 640, 480, 160, false, LINES_480_NS}},
        {"graphics controller: pixels shown over text",
         0x03,
         [] { port_out16(0x3CE, 0x0F06); },
         {true, PixelFormat::PLANAR_4, 640, 25, 80, false, TEXT_NS}},
        {"attribute mode control: 256 colours over 12h",
         0x12,
         [] { attr_write(0x10, 0x41); },
         {true, PixelFormat::UNCHAINED_8, 320, 480, 80, false, LINES_480_NS}},
        {"attribute mode control: 16 colours over 13h",
         0x13,
         [] { attr_write(0x10, 0x01); },
         {true, PixelFormat::PLANAR_4, 640, 200, 80, false, MODE_13H_NS}},
        {"sequencer memory mode: chain 4 off",
         0x13,
         [] { port_out16(0x3C4, 0x0604); },
         {true, PixelFormat::UNCHAINED_8, 320, 200, 80, false, MODE_13H_NS}},
        {"sequencer clocking mode: 8-dot characters",
         0x03,
         [] { port_out16(0x3C4, 0x0101); },
         {false, PixelFormat::TEXT, 640, 400, 160, false, 12682720}},  // 449 x 800, cells 8 wide
        {"maximum scan line: doubled",
         0x13,
         [] { crtc(0x09, 0xC1); },
         {true, PixelFormat::CHAINED_8, 320, 100, 80, true, MODE_13H_NS}},
        {"offset",
         0x13,
         [] { crtc(0x13, 0x50); },
         {true, PixelFormat::CHAINED_8, 320, 200, 160, false, MODE_13H_NS}},
        {"horizontal display end, unprotected",
         0x13,
         [] {
             crtc(0x11, 0x0E);
             crtc(0x01, 0x3F);
         },
         {true, PixelFormat::CHAINED_8, 256, 200, 80, false, MODE_13H_NS}},
        {"horizontal display end, protected: no change",
         0x13,
         [] { crtc(0x01, 0x3F); },
         {true, PixelFormat::CHAINED_8, 320, 200, 80, false, MODE_13H_NS}},
        {"vertical display end",
         0x13,
         [] { crtc(0x12, 0x3F); },  // overflow bit 8 stays: 320 lines
         {true, PixelFormat::CHAINED_8, 320, 160, 80, false, MODE_13H_NS}},
        {"vertical total",
         0x12,
         [] {
             crtc(0x11, 0x0C);
             crtc(0x06, 0x0A);  // 524 lines
         },
         {true, PixelFormat::PLANAR_4, 640, 480, 80, false, 16651440}},
        {"miscellaneous output: 28 MHz dot clock",
         0x12,
         [] { port_out8(0x3C2, 0xE7); },
         {true, PixelFormat::PLANAR_4, 640, 480, 80, false, 14829461}},  // 525 x 800
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_mode(c.mode);
        c.write();
        expect_display(c.display);
    }
}

}  // namespace
