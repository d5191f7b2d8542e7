// The scripted layer over a live host with a keyboard: script keys come first, then the real
// keyboard; the frame limit ends the run while the live host still sees every frame; and the
// key-test alarm rings at the earlier of the script's need and the live host's, whichever
// call moved the live host's.
#include "host/scripted_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/machine_fixture.h"

namespace {

// Stands in for a window: its "user" types 'z' whenever the program blocks on a key, and it
// wants a key test every `every` tests (0: never), or `after_call` tests after a frame or a
// key wait.
class FakeLive : public host::LiveHost {
  public:
    explicit FakeLive(platform::Machine& machine) : machine_(machine) {}

    uint64_t now_ns() override { return clock_ns_; }
    void wait_until(uint64_t ns) override { clock_ns_ = std::max(clock_ns_, ns); }
    void wait_for_key() override {
        ++key_waits;
        machine_.push_key('z', 0x2C);
        want_soon();
    }
    bool has_keyboard() const override { return true; }
    void on_frame(uint64_t count) override {
        frame_calls.push_back(count);
        want_soon();
    }
    void on_key_test(uint64_t count) override {
        key_test_calls.push_back(count);
        next = every ? count + every : 0;
    }
    uint64_t next_key_test() const override { return next; }
    void write_stderr(const char*, size_t) override {}

    uint64_t every = 0;
    uint64_t next = 0;
    // Set: a frame or a key wait makes the host want a key test this many tests later
    // (wanted_in_the_past: at a count already passed).
    uint64_t after_call = 0;
    bool wanted_in_the_past = false;
    int key_waits = 0;
    std::vector<uint64_t> frame_calls;
    std::vector<uint64_t> key_test_calls;

  private:
    void want_soon() {
        if (after_call == 0) return;
        next = wanted_in_the_past ? machine_.key_tests() - after_call
                                  : machine_.key_tests() + after_call;
    }

    platform::Machine& machine_;
    uint64_t clock_ns_ = 0;
};

class ScriptedHostTest : public MachineTest {
  protected:
    FakeLive& start(const char* keys, uint64_t frames, uint64_t every = 0) {
        host::RunScript run;
        std::string error;
        EXPECT_TRUE(host::parse_key_script(keys, run.keys, error)) << error;
        run.mouse = true;
        run.frames = frames;
        auto fake = std::make_unique<FakeLive>(machine);
        fake->every = every;
        fake->next = every ? machine.key_tests() + every : 0;
        live = fake.get();
        scripted = std::make_unique<host::ScriptedHost>(machine, std::move(fake), run);
        scripted->start();
        return *live;
    }
    void TearDown() override {
        scripted.reset();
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

    FakeLive* live = nullptr;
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

// One alarm, two needs: each side is called at its own count, neither later because the other
// asked for another, and the live host only at its own counts.
TEST_F(ScriptedHostTest, TheAlarmRingsAtTheEarlierOfTheScriptsAndTheLiveHostsNeed) {
    const struct {
        const char* script;
        uint64_t every;      // the live host's interval; 0: it never asks
        uint64_t key_first;  // the key test that first finds the script's key; 0: none
    } cases[] = {
        {"{wait 10}x", 7, 10},     // the live host first, then the script between its calls
        {"{wait 10}x", 1000, 10},  // a live host far ahead does not hold the script back
        {"{wait 10}x", 0, 10},     // a live host that never asks
        {"{wait 9}x", 3, 9},       // both at the same count
        {"", 4, 0},                // a script with nothing to wait for
        {"{wait 3}x{wait 5}y", 4, 3},
    };
    constexpr uint64_t TESTS = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " every " + std::to_string(c.every));
        const uint64_t base = machine.key_tests();
        start(c.script, 0, c.every);
        uint64_t key_first = 0;
        for (uint64_t n = 1; n <= TESTS; ++n) {
            if (key_waiting() && key_first == 0) key_first = n;
        }
        EXPECT_EQ(key_first, c.key_first);
        std::vector<uint64_t> expected;
        for (uint64_t n = c.every; c.every != 0 && n <= TESTS; n += c.every)
            expected.push_back(base + n);
        EXPECT_EQ(live->key_test_calls, expected);
        while (machine.keys_queued() != 0) read_char();
    }
}

// The live host may change its need in a frame or a key wait, not only when it is called at a
// key test; a need for a count already passed is heard at the next test.
TEST_F(ScriptedHostTest, ALiveNeedMovedInAFrameOrAKeyWaitIsHeard) {
    const struct {
        const char* what;
        bool frame;  // else a key wait
        bool in_the_past;
    } cases[] = {
        {"frame", true, false},
        {"key wait", false, false},
        {"frame, a count already passed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start("", 0);
        for (int n = 0; n < 20; ++n) key_waiting();
        live->after_call = 5;
        live->wanted_in_the_past = c.in_the_past;
        if (c.frame) {
            wait_retrace();
        } else {
            EXPECT_EQ(read_char(), 'z');
        }
        const uint64_t moved_at = machine.key_tests();
        for (int n = 0; n < 10; ++n) key_waiting();
        ASSERT_EQ(live->key_test_calls.size(), 1u);
        EXPECT_EQ(live->key_test_calls[0], moved_at + (c.in_the_past ? 1 : 5));
    }
}

}  // namespace
