// Display timing: the clock, the miscellaneous output register (dot clock, sync polarity,
// I/O address select), frame and retrace intervals derived from the CRT controller totals and
// the dot clock, the start-address latch at each retrace start, and input status register 1
// with its wait-for-change rule and frame counting.
#include "platform/machine_state.h"

namespace platform {

namespace {

constexpr uint64_t NS_PER_S = 1000000000;
constexpr uint32_t DOT_CLOCK_25 = 25175000;  // misc output bits 2-3 = 00b: 640-dot timings
constexpr uint32_t DOT_CLOCK_28 = 28322000;  // 01b: 720-dot timings

uint64_t lines_to_ns(const Timing& t, uint64_t lines) {
    return (lines * t.dots_per_line * NS_PER_S + t.dot_hz / 2) / t.dot_hz;
}

// Offset of display time t within its frame.
uint64_t frame_position(const Machine::State& s, uint64_t t) {
    uint64_t f = s.timing.frame_ns;
    if (t >= s.frame_origin_ns) return (t - s.frame_origin_ns) % f;
    return (f - (s.frame_origin_ns - t) % f) % f;
}

// Time since the last retrace start, at display time t.
uint64_t since_retrace_start(const Machine::State& s, uint64_t t) {
    uint64_t f = s.timing.frame_ns;
    return (frame_position(s, t) + f - s.timing.retrace_start_ns) % f;
}

// Whether a retrace start lies in (last_seen_ns, now].
bool retrace_start_passed(const Machine::State& s, uint64_t now) {
    if (now <= s.last_seen_ns) return false;
    uint64_t f = s.timing.frame_ns;
    uint64_t to_next = f - since_retrace_start(s, s.last_seen_ns);  // in (0, f]
    return now - s.last_seen_ns >= to_next;
}

uint16_t start_registers(const Machine::State& s) {
    return uint16_t((s.crtc[0x0C] << 8) | s.crtc[0x0D]);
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

void recompute_timing(Machine::State& s) {
    const uint8_t* c = s.crtc;
    Timing& t = s.timing;
    uint32_t char_dots = (s.seq[0x01] & 0x01) ? 8 : 9;
    t.dot_hz = ((s.misc >> 2) & 0x03) == 1 ? DOT_CLOCK_28 : DOT_CLOCK_25;
    t.dots_per_line = (uint32_t(c[0x00]) + 5) * char_dots;
    t.display_dots = (uint32_t(c[0x01]) + 1) * char_dots;
    // Vertical values are 10 bits: the high bits live in overflow 07h.
    uint32_t total = c[0x06] | (c[0x07] & 0x01) << 8 | (c[0x07] >> 5 & 0x01) << 9;
    uint32_t retrace = c[0x10] | (c[0x07] >> 2 & 0x01) << 8 | (c[0x07] >> 7 & 0x01) << 9;
    uint32_t display_end = c[0x12] | (c[0x07] >> 1 & 0x01) << 8 | (c[0x07] >> 6 & 0x01) << 9;
    uint32_t lines = total + 2;
    t.display_lines = display_end + 1;
    // The retrace ends at the first line whose low 4 bits match 11h bits 0-3, so it lasts
    // 1 to 16 lines. A retrace start beyond the total would never come; wrapping it keeps a
    // program that waits for it from hanging.
    uint32_t retrace_lines = ((c[0x11] & 0x0F) - retrace) & 0x0F;
    if (retrace_lines == 0) retrace_lines = 16;
    t.frame_ns = lines_to_ns(t, lines);
    if (t.frame_ns < 2) t.frame_ns = 2;
    t.retrace_start_ns = lines_to_ns(t, retrace % lines) % t.frame_ns;
    t.retrace_ns = lines_to_ns(t, retrace_lines);
    if (t.retrace_ns >= t.frame_ns) t.retrace_ns = t.frame_ns - 1;
    if (t.retrace_ns == 0) t.retrace_ns = 1;
    // Keep the frame that holds the present moment as the reference frame.
    if (s.last_seen_ns >= s.frame_origin_ns)
        s.frame_origin_ns += (s.last_seen_ns - s.frame_origin_ns) / t.frame_ns * t.frame_ns;
}

void sync_clock(Machine::State& s) {
    uint64_t now = clock_now(s);
    if (now < s.last_seen_ns) now = s.last_seen_ns;  // a clock never runs backwards here
    if (retrace_start_passed(s, now)) {
        s.latched_start = start_registers(s);
        s.latched_pan = s.attr[0x13];
    }
    uint64_t f = s.timing.frame_ns;
    if (now >= s.frame_origin_ns) s.frame_origin_ns += (now - s.frame_origin_ns) / f * f;
    s.last_seen_ns = now;
}

uint16_t effective_start(const Machine::State& s, uint8_t* pan) {
    uint64_t now = s.host ? s.host->now_ns() : s.virtual_ns;
    bool passed = retrace_start_passed(s, now);
    if (pan) *pan = passed ? s.attr[0x13] : s.latched_pan;
    return passed ? start_registers(s) : s.latched_start;
}

uint8_t status_at(const Machine::State& s, uint64_t t) {
    const Timing& tm = s.timing;
    bool retrace = since_retrace_start(s, t) < tm.retrace_ns;
    uint64_t dot = frame_position(s, t) * tm.dot_hz / NS_PER_S;
    uint64_t line = dot / tm.dots_per_line;
    uint64_t column = dot % tm.dots_per_line;
    bool blank = retrace || line >= tm.display_lines || column >= tm.display_dots;
    return uint8_t((retrace ? 0x08 : 0) | (blank ? 0x01 : 0));
}

void misc_write(Machine::State& s, uint8_t value) {
    sync_clock(s);
    s.misc = value;
    recompute_timing(s);
}

uint8_t read_input_status(Machine::State& s) {
    sync_clock(s);
    uint8_t status = status_at(s, s.last_seen_ns);
    int bit = (status >> 3) & 1;
    // A poll loop must not spin: the same retrace bit is answered at most twice in a row,
    // then the clock moves on to the moment the bit changes. Two, not one, so that a single
    // extra read (a flip-flop reset just after a retrace wait) does not cost a whole frame.
    if (bit == s.status_last_bit && s.status_repeats >= 2) {
        uint64_t since = since_retrace_start(s, s.last_seen_ns);
        uint64_t f = s.timing.frame_ns;
        uint64_t change = s.last_seen_ns + (bit ? s.timing.retrace_ns - since : f - since);
        advance_clock_to(s, change);
        sync_clock(s);
        // Answer as of the change itself: a sleep that overshoots a short retrace must not
        // make the program miss it.
        bit ^= 1;
        status = bit ? 0x09 : uint8_t(status_at(s, s.last_seen_ns) & 0x01);
    }
    int previous = s.status_last_bit;
    if (bit == previous) {
        ++s.status_repeats;
    } else {
        s.status_last_bit = bit;
        s.status_repeats = 1;
    }
    if (bit == 1 && previous == 0 && s.interrupts_enabled) {
        ++s.frames;
        if (s.host) s.host->on_frame(s.frames);
    }
    return status;
}

}  // namespace platform
