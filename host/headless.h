// The headless host: a virtual display clock, the key script typed into the BIOS buffer, the
// scripted mouse and the frame limit, and the end of a run that nobody at a keyboard would
// ever end. The test suite and batch runs go through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/mouse_script.h"
#include "platform/machine.h"

namespace host {

// The scripted input of a run, as the options give it.
struct RunScript {
    std::vector<KeyItem> keys;
    bool mouse = false;  // false: no mouse driver at all
    std::vector<MouseEntry> mouse_entries;
    uint64_t frames = 0;  // end the run when this retrace wait returns (0: no limit)
};

// Ends a run the way a host does: ProgramExit{0, true}.
[[noreturn]] void end_run_by_host();

class HeadlessHost : public platform::Host {
  public:
    // Sets up the machine's mouse from the script. Then make the host the machine's
    // (set_host) and call start() before the program runs.
    HeadlessHost(platform::Machine& machine, RunScript script);

    // Types the keys up to the script's first hold.
    void start();

    // The virtual clock stands still except when the program waits for it.
    uint64_t now_ns() override { return clock_ns_; }
    void wait_until(uint64_t ns) override;
    // Releases held script keys; when the script has none left, ends the run.
    void wait_for_key() override;
    void on_frame(uint64_t count) override;
    // Ends the run when the script says so: after a trailing {wait N}, or once the script is
    // used up and the program has gone on testing for KEY_PATIENCE tests without a read.
    void on_key_test_alarm(uint64_t count) override;
    void write_stderr(const char* text, size_t length) override;

    // The run ended because the script was used up and the program only tested for keys:
    // the one ending that may come as a surprise, so the launcher says why. What the
    // program was given before the end: "1000000 key tests" or "3600 frames".
    bool ended_idle() const { return !ended_idle_after_.empty(); }
    const std::string& ended_idle_after() const { return ended_idle_after_; }

  private:
    KeyScriptPlayer keys_;
    std::string ended_idle_after_;
    uint64_t frame_limit_;
    // The last frame the mouse script still changes something in, and the frame from which
    // the scripts had nothing left to give (0: not yet).
    uint64_t last_mouse_frame_ = 0;
    uint64_t idle_from_frame_ = 0;
    uint64_t clock_ns_ = 0;
};

}  // namespace host
