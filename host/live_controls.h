// The run controls a live host with a real display offers on top of the program's keyboard
// (the window now, the browser page later): the speed a computation is paced to and its
// steps, the host keys that step it and pause the machine, and the title that says what the
// machine is doing. No SDL here: a host gives the key's USB HID usage and its modifiers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Key tests a second a computing program is held to; SPEED_MAX: no limit (full host speed).
constexpr uint64_t SPEED_MAX = 0;
// The fastest pace --speed accepts: a key test every nanosecond.
constexpr uint64_t SPEED_LIMIT = 1000000000;

// The steps Ctrl+F11 and Ctrl+F12 move through: 100, 200, 500, 1000, ... 1000000 key tests a
// second (about a factor 2 a step), then no limit. A speed between two steps (from --speed)
// moves to the neighbouring step; below the slowest step a slower key keeps the speed.
uint64_t slower_speed(uint64_t speed);
uint64_t faster_speed(uint64_t speed);

// "max" or a whole number of key tests a second from 1 to SPEED_LIMIT, as --speed takes it.
bool parse_speed(std::string_view text, uint64_t& speed);

// The host keys of the run, taken before the keyboard translation sees the key.
enum class RunKey {
    NONE,
    SLOWER,  // Ctrl+F11
    FASTER,  // Ctrl+F12
    PAUSE,   // Alt+Pause: the machine stops, and the same key lets it go on
};

// The run key a press of `usage` (USB HID) with `modifiers` (KeyModifier bits) is, if any.
RunKey run_key(uint16_t usage, uint16_t modifiers);

// What the machine is doing, as the title says it.
enum class RunState {
    RUNNING,
    WAITING,  // the program blocks reading a key
    PAUSED,   // held by the host (Alt+Pause)
    ENDED,
};

// "chaoplot - running", "chaoplot - waiting for a key - 1000 tests/s": the program's name,
// the state, and the speed while the run is paced (not once it has ended).
std::string run_title(std::string_view program, RunState state, uint64_t speed);

}  // namespace host
