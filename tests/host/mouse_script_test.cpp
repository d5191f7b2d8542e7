// The --mouse script and the frame limit of the headless host: parsing, which entry function 3
// reports in which frame, clamping to the driver's ranges, and the end of a run at --frames.
#include "host/mouse_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless.h"
#include "platform/platform.h"
#include "tests/support/machine_fixture.h"

namespace {

TEST(MouseScriptParse, ReadsEntriesInOrder) {
    std::vector<host::MouseEntry> entries;
    std::string error;
    ASSERT_TRUE(host::parse_mouse_script("1:10,20,0;4:-5,300,3;", entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].frame, 1u);
    EXPECT_EQ(entries[0].x, 10);
    EXPECT_EQ(entries[0].y, 20);
    EXPECT_EQ(entries[0].buttons, 0);
    EXPECT_EQ(entries[1].frame, 4u);
    EXPECT_EQ(entries[1].x, -5);
    EXPECT_EQ(entries[1].y, 300);
    EXPECT_EQ(entries[1].buttons, 3);
}

TEST(MouseScriptParse, RejectsMalformedEntriesNamingThem) {
    const struct {
        const char* script;
        const char* named;
    } cases[] = {
        {"", "empty"},
        {"1:2,3", "'1:2,3'"},
        {"1:2,3,4,5", "'1:2,3,4,5'"},
        {"1:2,3,4;;", "''"},
        {"0:1,1,0", "'0:1,1,0'"},
        {"x:1,1,0", "'x:1,1,0'"},
        {"1:1,1,-1", "'1:1,1,-1'"},
        {"1:1,1,65536", "'1:1,1,65536'"},
        {"1: 1,1,0", "'1: 1,1,0'"},
        {"3:1,1,0;3:2,2,0", "'3:2,2,0'"},
        {"3:1,1,0;2:2,2,0", "'2:2,2,0'"},
    };
    for (const auto& c : cases) {
        std::vector<host::MouseEntry> entries;
        std::string error;
        EXPECT_FALSE(host::parse_mouse_script(c.script, entries, error)) << c.script;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.script << " -> " << error;
    }
}

class HeadlessMouseTest : public MachineTest {
  protected:
    void start(host::RunScript run) {
        headless = host::make_headless_host(machine, std::move(run));
        headless->start();
    }
    void TearDown() override {
        machine.set_host(nullptr);
        MachineTest::TearDown();
    }
    static platform::Regs mouse(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
        platform::Regs r;
        r.ax = function;
        r.cx = cx;
        r.dx = dx;
        platform::interrupt(0x33, r);
        return r;
    }
    // The programs' retrace wait: out of any retrace in progress, then into the next one.
    static void wait_retrace() {
        while (platform::port_in8(0x3DA) & 0x08) {
        }
        while (!(platform::port_in8(0x3DA) & 0x08)) {
        }
    }

    std::unique_ptr<host::ScriptedHost> headless;
};

TEST_F(HeadlessMouseTest, FunctionThreeReportsTheEntryOfTheCurrentFrameClamped) {
    host::RunScript run;
    run.mouse = true;
    run.mouse_entries = {{2, 10, 20, 1}, {4, 700, -5, 2}};
    start(run);

    EXPECT_EQ(mouse(0).ax, 0xFFFF);  // reset goes to the standard driver: mouse present
    mouse(4, 33, 44);
    // Frame 1: before the first entry the standard driver answers.
    platform::Regs r = mouse(3);
    EXPECT_EQ(r.cx, 33);
    EXPECT_EQ(r.dx, 44);
    EXPECT_EQ(r.bx, 0);

    const struct { int x, y, buttons; } expected[] = {{10, 20, 1}, {10, 20, 1}, {639, 0, 2}};
    for (const auto& e : expected) {
        wait_retrace();
        r = mouse(3);
        EXPECT_EQ(int(r.cx), e.x) << "frame " << machine.frames() + 1;
        EXPECT_EQ(int(r.dx), e.y) << "frame " << machine.frames() + 1;
        EXPECT_EQ(int(r.bx), e.buttons) << "frame " << machine.frames() + 1;
    }
    // Ranges set by the program later still clamp the scripted position.
    mouse(7, 100, 200);
    mouse(8, 50, 60);
    r = mouse(3);
    EXPECT_EQ(r.cx, 200);
    EXPECT_EQ(r.dx, 50);
}

TEST_F(HeadlessMouseTest, WithoutAMouseScriptThereIsNoMouse) {
    start(host::RunScript{});
    EXPECT_EQ(mouse(0).ax, 0);
}

TEST_F(HeadlessMouseTest, TheRunEndsWhenTheLastAllowedRetraceWaitReturns) {
    host::RunScript run;
    run.frames = 3;
    start(run);
    wait_retrace();
    wait_retrace();
    EXPECT_EQ(machine.frames(), 2u);
    try {
        wait_retrace();
        FAIL() << "the run should have ended at frame 3";
    } catch (const platform::ProgramExit& e) {
        EXPECT_TRUE(e.by_host);
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(machine.frames(), 3u);
}

}  // namespace
