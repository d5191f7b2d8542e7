// The headless live host: a virtual display clock that moves only when the program waits for
// it, no keyboard and no window, standard error passed through. Under the scripted layer it
// makes the headless runs of the test suite and of batch use.
#pragma once

#include <cstdint>
#include <memory>

#include "host/live_host.h"
#include "host/scripted_host.h"
#include "platform/machine.h"

namespace host {

class HeadlessHost final : public LiveHost {
  public:
    // The virtual clock stands still except when the program waits for it.
    uint64_t now_ns() override { return clock_ns_; }
    void wait_until(uint64_t ns) override;
    // Nobody will ever type: the run ends.
    void wait_for_key() override;
    bool has_keyboard() const override { return false; }
    void on_frame(uint64_t) override {}
    void on_key_test(uint64_t) override {}
    uint64_t next_key_test() const override { return 0; }
    void write_stderr(const char* text, size_t length) override;

  private:
    uint64_t clock_ns_ = 0;
};

// A headless run's host: the scripted layer over a HeadlessHost. Call start() on it before
// the program runs.
std::unique_ptr<ScriptedHost> make_headless_host(platform::Machine& machine, RunScript script);

}  // namespace host
