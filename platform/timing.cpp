// Display timing: the clock, the frame bookkeeping over the frame and retrace intervals of
// the display record, the start-address latch at each retrace start, and input status
// register 1 with its wait-for-change rule and frame counting.
#include "platform/machine_state.h"

namespace platform {

namespace {

using namespace vga;

constexpr uint64_t NS_PER_S = 1000000000;

// Offset of display time t within its frame.
uint64_t frame_position(const Machine::State& s, uint64_t t) {
    uint64_t f = s.display.frame_ns;
    if (t >= s.clock.frame_origin_ns) return (t - s.clock.frame_origin_ns) % f;
    return (f - (s.clock.frame_origin_ns - t) % f) % f;
}

// Time since the last retrace start, at display time t.
uint64_t since_retrace_start(const Machine::State& s, uint64_t t) {
    uint64_t f = s.display.frame_ns;
    return (frame_position(s, t) + f - s.display.retrace_start_ns) % f;
}

// Whether a retrace start lies in (last_seen_ns, now].
bool retrace_start_passed(const Machine::State& s, uint64_t now) {
    if (now <= s.clock.last_seen_ns) return false;
    uint64_t f = s.display.frame_ns;
    uint64_t to_next = f - since_retrace_start(s, s.clock.last_seen_ns);  // in (0, f]
    return now - s.clock.last_seen_ns >= to_next;
}

uint16_t start_registers(const Machine::State& s) {
    return uint16_t((s.crtc.reg[CRTC_START_HIGH] << 8) | s.crtc.reg[CRTC_START_LOW]);
}

// Move the display clock forward to t: sleep in a window, jump a virtual clock.
void advance_clock_to(Machine::State& s, uint64_t t) {
    if (!s.host) {
        if (s.virtual_ns < t) s.virtual_ns = t;
        return;
    }
    while (s.host->now_ns() < t) s.host->wait_until(t);
}

}  // namespace

uint64_t clock_now(Machine::State& s) {
    return s.host ? s.host->now_ns() : s.virtual_ns;
}

void sync_clock(Machine::State& s) {
    uint64_t now = clock_now(s);
    // A clock never runs backwards here.
    if (now < s.clock.last_seen_ns) now = s.clock.last_seen_ns;
    if (retrace_start_passed(s, now)) {
        s.clock.latched_start = start_registers(s);
        s.clock.latched_pan = s.attr.reg[ATTR_PANNING];
    }
    uint64_t f = s.display.frame_ns;
    if (now >= s.clock.frame_origin_ns)
        s.clock.frame_origin_ns += (now - s.clock.frame_origin_ns) / f * f;
    s.clock.last_seen_ns = now;
}

void restart_clock(Machine::State& s) {
    uint64_t now = clock_now(s);
    s.clock.last_seen_ns = now;
    s.clock.frame_origin_ns = now;
}

void align_frame_origin(Machine::State& s) {
    uint64_t f = s.display.frame_ns;
    if (s.clock.last_seen_ns >= s.clock.frame_origin_ns)
        s.clock.frame_origin_ns += (s.clock.last_seen_ns - s.clock.frame_origin_ns) / f * f;
}

void clear_retrace_latch(Machine::State& s) {
    s.clock.latched_start = 0;
    // The mode's own panning, which is none: 0 in graphics, 8 for 9-dot text cells.
    s.clock.latched_pan = s.attr.reg[vga::ATTR_PANNING];
}

uint16_t effective_start(const Machine::State& s, uint8_t* pan) {
    uint64_t now = s.host ? s.host->now_ns() : s.virtual_ns;
    bool passed = retrace_start_passed(s, now);
    if (pan) *pan = passed ? s.attr.reg[ATTR_PANNING] : s.clock.latched_pan;
    return passed ? start_registers(s) : s.clock.latched_start;
}

uint8_t status_at(const Machine::State& s, uint64_t t) {
    const Display& tm = s.display;
    bool retrace = since_retrace_start(s, t) < tm.retrace_ns;
    uint64_t dot = frame_position(s, t) * tm.dot_hz / NS_PER_S;
    uint64_t line = dot / tm.dots_per_line;
    uint64_t column = dot % tm.dots_per_line;
    bool blank = retrace || line >= tm.display_lines || column >= tm.display_dots;
    return uint8_t((retrace ? pc::RETRACE_BIT : 0) | (blank ? STATUS_DISPLAY_DISABLED : 0));
}

uint8_t read_input_status(Machine::State& s) {
    sync_clock(s);
    uint8_t status = status_at(s, s.clock.last_seen_ns);
    int bit = (status & pc::RETRACE_BIT) ? 1 : 0;
    // A poll loop must not spin: the same retrace bit is answered at most twice in a row,
    // then the clock moves on to the moment the bit changes. Two, not one, so that a single
    // extra read (a flip-flop reset just after a retrace wait) does not cost a whole frame.
    if (bit == s.clock.status_last_bit && s.clock.status_repeats >= 2) {
        uint64_t since = since_retrace_start(s, s.clock.last_seen_ns);
        uint64_t f = s.display.frame_ns;
        uint64_t change = s.clock.last_seen_ns + (bit ? s.display.retrace_ns - since : f - since);
        advance_clock_to(s, change);
        sync_clock(s);
        // Answer as of the change itself: a sleep that overshoots a short retrace must not
        // make the program miss it.
        bit ^= 1;
        status = bit ? uint8_t(pc::RETRACE_BIT | STATUS_DISPLAY_DISABLED)
                     : uint8_t(status_at(s, s.clock.last_seen_ns) & STATUS_DISPLAY_DISABLED);
    }
    int previous = s.clock.status_last_bit;
    if (bit == previous) {
        ++s.clock.status_repeats;
    } else {
        s.clock.status_last_bit = bit;
        s.clock.status_repeats = 1;
    }
    if (bit == 1 && previous == 0 && s.interrupts.enabled) {
        ++s.clock.frames;
        if (s.host) s.host->on_frame(s.clock.frames);
    }
    return status;
}

}  // namespace platform
