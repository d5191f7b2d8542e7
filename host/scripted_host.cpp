// The scripts of a windowed run over the window host.
#include "host/scripted_host.h"

#include <utility>

namespace host {

ScriptedHost::ScriptedHost(platform::Machine& machine, std::unique_ptr<platform::Host> live,
                           RunScript script)
    : live_(std::move(live)),
      keys_(machine, std::move(script.keys), false),
      frame_limit_(script.frames) {
    if (!script.mouse_entries.empty())
        install_mouse_script(machine, std::move(script.mouse_entries));
}

void ScriptedHost::wait_for_key() {
    if (!keys_.release_for_blocked_read()) live_->wait_for_key();
}

void ScriptedHost::on_frame(uint64_t count) {
    live_->on_frame(count);
    if (frame_limit_ != 0 && count >= frame_limit_) end_run_by_host();
    keys_.on_frame();
}

void ScriptedHost::on_key_test_alarm(uint64_t count) {
    // A used-up script does not end a windowed run (the real keyboard takes over), but a
    // trailing {wait N} does, as it does headless.
    ScriptEnd end = keys_.on_key_test_alarm(count);
    live_->on_key_test_alarm(count);
    if (end == ScriptEnd::TRAILING_WAIT) end_run_by_host();
}

}  // namespace host
