// The scripts over a live (window) host: script keys come first, then the real keyboard; the
// frame limit ends the run while the live host still sees every frame.
#include "host/scripted_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_host.h"

namespace {

class ScriptedHostTest : public MachineTest {
  protected:
    void start(const char* keys, uint64_t frames) {
        host::RunScript run;
        std::string error;
        ASSERT_TRUE(host::parse_key_script(keys, run.keys, error)) << error;
        run.frames = frames;
        // Stands in for the window: its "user" types 'z' whenever the program blocks on a key.
        auto fake = std::make_unique<TestHost>();
        fake->at_key_wait = [this] { machine.push_key('z', 0x2C); };
        live = fake.get();
        scripted = std::make_unique<host::ScriptedHost>(machine, std::move(fake), run);
        machine.set_host(scripted.get());
        scripted->start();
    }
    void TearDown() override {
        machine.set_host(nullptr);
        MachineTest::TearDown();
    }
    static uint8_t read_char() {
        platform::Regs r;
        platform::interrupt(0x16, r);
        return r.al();
    }
    static bool key_waiting() {
        platform::Regs r;
        r.ax = 0x0B00;
        platform::interrupt(0x21, r);
        return r.al() == 0xFF;
    }
    static void wait_retrace() {
        while (platform::port_in8(0x3DA) & 0x08) {
        }
        while (!(platform::port_in8(0x3DA) & 0x08)) {
        }
    }

    TestHost* live = nullptr;
    std::unique_ptr<host::ScriptedHost> scripted;
};

TEST_F(ScriptedHostTest, ScriptKeysComeFirstThenTheRealKeyboard) {
    start("a{wait 50}b", 0);
    EXPECT_EQ(read_char(), 'a');
    EXPECT_EQ(read_char(), 'b');  // the blocked read released the wait
    EXPECT_EQ(live->key_waits, 0);
    EXPECT_EQ(read_char(), 'z');
    EXPECT_EQ(live->key_waits, 1);
}

TEST_F(ScriptedHostTest, FrameLimitEndsTheRunAfterTheLiveHostSawTheFrame) {
    start("", 2);
    wait_retrace();
    EXPECT_THROW(wait_retrace(), platform::ProgramExit);
    EXPECT_EQ(live->frame_calls.size(), 2u);
}

// The script's own rules hold in a window; only a used-up script leaves the run going, for the
// real keyboard to take over.
TEST_F(ScriptedHostTest, PatienceAndATrailingWaitWorkAsHeadlessButAUsedUpScriptEndsNothing) {
    start("ab", 0);
    EXPECT_EQ(read_char(), 'a');
    for (uint64_t n = 1; n < host::KEY_PATIENCE; ++n) ASSERT_FALSE(key_waiting()) << n;
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_char(), 'b');
    for (uint64_t n = 0; n < 2 * host::KEY_PATIENCE; ++n) ASSERT_FALSE(key_waiting()) << n;

    start("a{wait 5}", 0);
    EXPECT_EQ(read_char(), 'a');
    for (int n = 1; n < 5; ++n) key_waiting();
    EXPECT_THROW(key_waiting(), platform::ProgramExit);
}

}  // namespace
