// A host for the platform tests: a virtual clock that wait_until jumps, scripted keys that
// arrive when the program waits, and a record of every call the machine makes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"

class RecordingHost : public platform::Host {
  public:
    explicit RecordingHost(platform::Machine& m) : machine(m) {}

    uint64_t now_ns() override { return clock_ns; }
    void wait_until(uint64_t ns) override {
        ++waits;
        if (ns > clock_ns) clock_ns = ns;
    }
    void wait_for_key() override {
        ++key_waits;
        if (script.empty()) throw platform::ProgramExit{0, true};
        machine.push_key(script.front().first, script.front().second);
        script.erase(script.begin());
    }
    void on_frame(uint64_t count) override { frame_calls.push_back(count); }
    void on_key_test_alarm(uint64_t count) override { alarms.push_back(count); }
    void write_stderr(const char* text, size_t length) override { err.append(text, length); }

    platform::Machine& machine;
    uint64_t clock_ns = 0;
    int waits = 0;
    int key_waits = 0;
    std::vector<std::pair<uint8_t, uint8_t>> script;  // keys released one per wait
    std::vector<uint64_t> frame_calls;
    std::vector<uint64_t> alarms;
    std::string err;
};
