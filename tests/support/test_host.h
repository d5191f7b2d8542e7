// The host the tests run the machine against: a virtual clock that wait_until jumps, keys and
// steps released one per wait for a key (the run ends when both are used up), an optional
// frame limit, standard error kept as a string, a record of the calls, and hooks for the
// cases that need more. HostedMachineTest is MachineTest with one installed, whose presses
// wait for room in the BIOS buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "tests/support/machine_fixture.h"

class TestHost : public platform::Host {
  public:
    using Key = std::pair<uint8_t, uint8_t>;  // character code, scan code

    uint64_t now_ns() override { return clock_ns; }
    void wait_until(uint64_t ns) override;
    // The next key of `keys`, else the next of `steps`, else `at_key_wait`; with none of
    // them the run ends as a headless host ends it (ProgramExit{0, true}).
    void wait_for_key() override;
    // Records the frame, runs `each_frame`, then ends the run at `frame_limit`.
    void on_frame(uint64_t count) override;
    void on_key_test_alarm(uint64_t count) override;
    void write_stderr(const char* text, size_t length) override {
        stderr_text.append(text, length);
    }

    // ---- set by the test ----
    platform::Machine* machine = nullptr;     // where `keys` go; null: the current machine
    std::deque<Key> keys;                     // one pushed per wait for a key
    std::deque<std::function<void()>> steps;  // then one run per wait
    std::function<void()> at_key_wait;        // then run at every wait instead of ending
    uint64_t frame_limit = 0;                 // 0: frames never end the run
    std::function<void(uint64_t)> each_frame;
    std::function<void(uint64_t)> at_alarm;

    // ---- what the machine did ----
    uint64_t clock_ns = 0;
    int waits = 0;      // wait_until calls
    int key_waits = 0;  // wait_for_key calls, the one that ended the run included
    std::vector<uint64_t> frame_calls;
    std::vector<uint64_t> alarms;
    std::string stderr_text;
};

class HostedMachineTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        machine.set_host(&host);
    }
    void TearDown() override {
        machine.set_host(nullptr);
        MachineTest::TearDown();
    }
    // A key pressed as a person would: into the BIOS buffer while it has room; once it is
    // full, this key and every later one are typed one per wait of the program for a key.
    void press(uint8_t character, uint8_t scan) override {
        if (host.keys.empty() && machine.push_key(character, scan)) return;
        host.keys.emplace_back(character, scan);
    }

    TestHost host;
};
