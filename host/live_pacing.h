// Pacing shared by the live hosts that show a real display (the window, the browser page): how
// often to be called from a computation's key tests, and when a screen that waits for a key
// can next change by itself.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace host {

// Spaces a live host's key-test calls to come about every `spacing_ns` of real time however
// fast the program tests: rare enough to cost nothing, often enough that a picture or a yield
// to an event loop is never late by much. The stride (key tests from one call to the next) is
// measured again at every call.
class KeyTestPacer {
  public:
    explicit KeyTestPacer(uint64_t spacing_ns) : spacing_ns_(spacing_ns) {}

    // A call came at key test `count`, at `now_ns`: the stride becomes what would have made
    // the calls since the last plan `spacing_ns` apart.
    void measure(uint64_t count, uint64_t now_ns);
    // The next call: one stride after `count`, which was made at `now_ns`.
    void plan(uint64_t count, uint64_t now_ns);
    // The key-test count the host wants to be called at next.
    uint64_t next() const { return next_; }

    // The most key tests between two calls, whatever the measure says.
    static constexpr uint64_t MAX_STRIDE = uint64_t(1) << 24;

  private:
    uint64_t spacing_ns_;
    uint64_t stride_ = 1;
    uint64_t planned_at_count_ = 0, planned_at_ns_ = 0;
    uint64_t next_ = 1;
};

// "No change by itself": a graphics screen that waits for a key.
constexpr uint64_t NO_CHANGE = UINT64_MAX;

// When the screen of a program that waits for a key can next look different by itself, seen
// at `now_ns` (`first`: the wait has just begun): a text screen at the next boundary of the
// cursor's blink; a graphics screen one frame after the wait began (a start address written
// just before the wait is taken at the next retrace), then never.
uint64_t next_screen_change(const platform::Machine& machine, uint64_t now_ns, bool first);

}  // namespace host
