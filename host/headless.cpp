// The headless host: virtual clock, scripted keys and mouse, frame limit.
#include "host/headless.h"

#include <cstdio>
#include <utility>

namespace host {

void end_run_by_host() {
    throw platform::ProgramExit{0, true};
}

HeadlessHost::HeadlessHost(platform::Machine& machine, RunScript script)
    // With --frames the user has said when the run ends; the idle end is for runs without one.
    : keys_(machine, std::move(script.keys), script.frames == 0), frame_limit_(script.frames) {
    if (!script.mouse) {
        machine.set_mouse_present(false);
    } else if (!script.mouse_entries.empty()) {
        last_mouse_frame_ = script.mouse_entries.back().frame;
        install_mouse_script(machine, std::move(script.mouse_entries));
    }
}

void HeadlessHost::start() {
    keys_.start();
}

void HeadlessHost::wait_until(uint64_t ns) {
    if (ns > clock_ns_) clock_ns_ = ns;
}

void HeadlessHost::wait_for_key() {
    if (!keys_.release_for_blocked_read()) end_run_by_host();
}

void HeadlessHost::on_frame(uint64_t count) {
    if (frame_limit_ != 0 && count >= frame_limit_) end_run_by_host();
    keys_.on_frame();
    // A frame loop with nothing left to be given ends after IDLE_FRAMES more frames; a mouse
    // entry still to come is something to be given.
    if (!keys_.idle() || count < last_mouse_frame_) {
        idle_from_frame_ = 0;
        return;
    }
    if (idle_from_frame_ == 0) idle_from_frame_ = count;
    if (count - idle_from_frame_ >= IDLE_FRAMES) {
        ended_idle_after_ = std::to_string(IDLE_FRAMES) + " frames";
        end_run_by_host();
    }
}

void HeadlessHost::on_key_test_alarm(uint64_t count) {
    ScriptEnd end = keys_.on_key_test_alarm(count);
    if (end == ScriptEnd::NONE) return;
    if (end == ScriptEnd::IDLE) ended_idle_after_ = std::to_string(KEY_PATIENCE) + " key tests";
    end_run_by_host();
}

void HeadlessHost::write_stderr(const char* text, size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

}  // namespace host
