// A host for the console tests: a virtual clock, standard error kept as a string, and a key
// wait that runs a test's action once (a Ctrl-Break pressed while the program waits) and
// then ends the run, so that a test can never hang on a missing key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/machine.h"

class RecordingHost : public platform::Host {
  public:
    uint64_t now_ns() override { return clock_ns; }
    void wait_until(uint64_t ns) override { clock_ns = ns; }
    void wait_for_key() override {
        if (on_wait) {
            auto action = std::move(on_wait);
            on_wait = nullptr;
            action();
            return;
        }
        throw platform::ProgramExit{0, true};
    }
    void on_frame(uint64_t) override {}
    void on_key_test_alarm(uint64_t) override {}
    void write_stderr(const char* text, size_t length) override {
        stderr_text.append(text, length);
    }

    uint64_t clock_ns = 0;
    std::function<void()> on_wait;
    std::string stderr_text;
};
