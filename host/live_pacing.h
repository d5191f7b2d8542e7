// Pacing shared by the live hosts that show a real display (the window, the browser page): how
// often to be called from a computation's key tests, when each key test of a computation held
// to a speed is due, and when a screen that waits for a key can next change by itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace host {

// Spaces a live host's key-test calls to come about every `spacing_ns` of real time however
// fast the program tests: rare enough to cost nothing, often enough that a picture or a yield
// to an event loop is never late by much. The stride (key tests from one call to the next) is
// measured again at every call, and at most doubles from one call to the next.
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

// Holds a program that computes and tests for keys to `speed` key tests a second (--speed):
// key test c is due at the anchor's time plus (c - anchor's count) / speed. Only a computation
// is paced. A frame loop tests for keys once a frame and a key loop once a key, so a test
// that follows a wait (for the display or for a key) or a key taken from the buffer is free:
// it moves the anchor to itself. So does a test found late by more than LATE_NS (the host was
// busy, a window was dragged), so that a computation never races to catch up.
class KeyTestSchedule {
  public:
    // Sets the pace (SPEED_MAX: none), anchored at key test `count` made at `now_ns`.
    void set_speed(uint64_t speed, uint64_t count, uint64_t now_ns);
    uint64_t speed() const { return speed_; }
    bool paced() const { return speed_ != 0; }

    // The program waited, or took a key, since the last call: the next test is free.
    void release() { free_ = true; }
    // The host is called at key test `count`, at `now_ns`: the time the test is due (`now_ns`
    // or earlier: no hold). Moves the anchor to the test when it is free or late.
    uint64_t due_ns(uint64_t count, uint64_t now_ns);
    // The time key test `count` is due, anchor unchanged (the hold asks again as it sleeps:
    // a new speed moves it).
    uint64_t due_ns(uint64_t count) const;
    // The key-test count to be called at next, after a call at `count`: calls come for every
    // test up to 1000 tests a second, and about every millisecond above that.
    uint64_t next_call(uint64_t count) const;

    static constexpr uint64_t LATE_NS = 50000000;

  private:
    uint64_t speed_ = 0;
    uint64_t anchor_count_ = 0, anchor_ns_ = 0;
    bool free_ = false;
};

// A live host's pace, kept the same way by each: the pacer spaces the host's calls from a
// computation's key tests, the schedule holds the computation to the run's speed, and a key
// the program takes between two calls frees the test after it.
class LivePace {
  public:
    // The host's calls from a computation's key tests are spaced to come about this often,
    // however fast the program tests: rare enough to cost nothing, often enough that a picture
    // or a turn for the page's event loop is never late by much.
    static constexpr uint64_t CALL_SPACING_NS = 4000000;

    // The run's speed (SPEED_MAX: none) from key test `count`, at time 0 of the host's clock;
    // the first test is free.
    LivePace(uint64_t speed, uint64_t count);

    // The key-test count the host wants to be called at next.
    uint64_t next_key_test() const { return schedule_.paced() ? paced_next_ : pacer_.next(); }
    // The host's call at key test `count`, at `now_ns`, with `keys_queued` keys in the buffer.
    // A key taken since the last call frees this test: the program reads keys as they come (a
    // frame loop taking what was typed in its frame), which no speed holds back.
    void begin_call(uint64_t count, uint64_t now_ns, size_t keys_queued);
    // The call's end: plans the next.
    void end_call(uint64_t count, uint64_t now_ns, size_t keys_queued);
    // A new speed, anchored at key test `count` made at `now_ns`.
    void set_speed(uint64_t speed, uint64_t count, uint64_t now_ns);

    KeyTestSchedule& schedule() { return schedule_; }
    const KeyTestSchedule& schedule() const { return schedule_; }

  private:
    KeyTestPacer pacer_;
    KeyTestSchedule schedule_;
    uint64_t paced_next_ = 1;
    size_t queued_after_test_ = 0;  // keys in the buffer when the last call returned
};

// "No change by itself": a graphics screen that waits for a key.
constexpr uint64_t NO_CHANGE = UINT64_MAX;

// When the screen of a program that waits for a key can next look different by itself, seen
// at `now_ns` (`first`: the wait has just begun): a text screen at the next boundary of the
// cursor's blink; a graphics screen one frame after the wait began (a start address written
// just before the wait is taken at the next retrace), then never.
uint64_t next_screen_change(const platform::Machine& machine, uint64_t now_ns, bool first);

}  // namespace host
