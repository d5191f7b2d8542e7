// The scripts over a live (window) host: script keys come first, then the real keyboard; the
// frame limit ends the run while the live host still sees every frame.
#include "host/scripted_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/support/machine_fixture.h"

namespace {

// Stands in for the window: its "user" types 'z' whenever the program blocks on a key.
class FakeLive : public platform::Host {
  public:
    explicit FakeLive(platform::Machine& m) : machine(m) {}
    uint64_t now_ns() override { return clock; }
    void wait_until(uint64_t ns) override { clock = ns > clock ? ns : clock; }
    void wait_for_key() override {
        ++blocked_reads;
        machine.push_key('z', 0x2C);
    }
    void on_frame(uint64_t) override { ++frames_seen; }
    void on_key_test_alarm(uint64_t) override {}
    void write_stderr(const char*, size_t) override {}

    platform::Machine& machine;
    uint64_t clock = 0;
    int blocked_reads = 0;
    int frames_seen = 0;
};

class ScriptedHostTest : public MachineTest {
  protected:
    void start(const char* keys, uint64_t frames) {
        host::RunScript run;
        std::string error;
        ASSERT_TRUE(host::parse_key_script(keys, run.keys, error)) << error;
        run.frames = frames;
        auto fake = std::make_unique<FakeLive>(machine);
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
    static void wait_retrace() {
        while (platform::port_in8(0x3DA) & 0x08) {
        }
        while (!(platform::port_in8(0x3DA) & 0x08)) {
        }
    }

    FakeLive* live = nullptr;
    std::unique_ptr<host::ScriptedHost> scripted;
};

TEST_F(ScriptedHostTest, ScriptKeysComeFirstThenTheRealKeyboard) {
    start("a{wait 50}b", 0);
    EXPECT_EQ(read_char(), 'a');
    EXPECT_EQ(read_char(), 'b');  // the blocked read released the wait
    EXPECT_EQ(live->blocked_reads, 0);
    EXPECT_EQ(read_char(), 'z');
    EXPECT_EQ(live->blocked_reads, 1);
}

TEST_F(ScriptedHostTest, FrameLimitEndsTheRunAfterTheLiveHostSawTheFrame) {
    start("", 2);
    wait_retrace();
    EXPECT_THROW(wait_retrace(), platform::ProgramExit);
    EXPECT_EQ(live->frames_seen, 2);
}

}  // namespace
