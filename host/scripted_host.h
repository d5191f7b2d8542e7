// The scripts of a windowed run: the key script typed ahead, the scripted mouse and the frame
// limit, laid over the window host, which keeps the clock, the real input and stderr.
#pragma once

#include <memory>

#include "host/headless.h"
#include "platform/machine.h"

namespace host {

class ScriptedHost : public platform::Host {
  public:
    // Installs the mouse script (if any) on `machine`; `live` is the window host.
    ScriptedHost(platform::Machine& machine, std::unique_ptr<platform::Host> live,
                 RunScript script);
    // Types the keys up to the script's first hold.
    void start() { keys_.start(); }

    uint64_t now_ns() override { return live_->now_ns(); }
    void wait_until(uint64_t ns) override { live_->wait_until(ns); }
    // Held script keys first; once the script is used up the real keyboard takes over.
    void wait_for_key() override;
    void on_frame(uint64_t count) override;
    void on_key_test_alarm(uint64_t count) override;
    void write_stderr(const char* text, size_t length) override {
        live_->write_stderr(text, length);
    }

  private:
    std::unique_ptr<platform::Host> live_;
    KeyScriptPlayer keys_;
    uint64_t frame_limit_;
};

}  // namespace host
