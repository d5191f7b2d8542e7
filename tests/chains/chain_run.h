// Helpers for driving the chain programs in tests: a host on a virtual clock that ends the
// run after a given frame, a hash of the page on screen, and a mouse driver with a scripted
// reset answer.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine.h"

// Virtual display clock; on_frame(count) runs `each_frame` and then, at `last_frame`, ends
// the run as the headless launcher's --frames does.
class FrameHost : public platform::Host {
  public:
    explicit FrameHost(uint64_t last_frame) : last_frame_(last_frame) {}

    std::function<void(uint64_t)> each_frame;

    uint64_t now_ns() override { return clock_ns_; }
    void wait_until(uint64_t ns) override {
        if (ns > clock_ns_) clock_ns_ = ns;
    }
    // The chain programs read keys only when one is waiting; a wait here means no more input.
    void wait_for_key() override { throw platform::ProgramExit{0, true}; }
    void on_frame(uint64_t count) override {
        if (each_frame) each_frame(count);
        if (count >= last_frame_) throw platform::ProgramExit{0, true};
    }
    void on_key_test_alarm(uint64_t) override {}
    void write_stderr(const char*, size_t) override {}

  private:
    uint64_t last_frame_;
    uint64_t clock_ns_ = 0;
};

// FNV-1a step over the 320x240 page displayed now, pixel by pixel in row order.
inline uint64_t hash_displayed_page(const platform::Machine& machine, uint64_t hash) {
    uint16_t start = machine.displayed_start();
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            hash ^= machine.plane(x % 4)[uint16_t(start + 80 * y + x / 4)];
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}
constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;

// Count of non-zero pixels of a 320x240 page.
inline int lit_pixels(const platform::Machine& machine, uint16_t page) {
    int lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            lit += machine.plane(x % 4)[uint16_t(page + 80 * y + x / 4)] != 0;
    return lit;
}

// A driver whose reset (function 0) answers with `status` and `buttons`; every other function
// returns with the registers as they were.
inline platform::MouseDriver reset_answering(uint16_t status, uint16_t buttons) {
    return [status, buttons](platform::Regs& r) {
        if (r.ax == 0) {
            r.ax = status;
            r.bx = buttons;
        }
    };
}
