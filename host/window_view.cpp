// Geometry and timing of the window host: letterboxing, pointer mapping, first window size,
// frame period and screenshot names.
#include "host/window_view.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

constexpr int TITLE_BAR_ROOM = 40;  // pixels kept free for the window manager's decorations
constexpr uint64_t NS_PER_S = 1000000000;
constexpr int MAX_SCREENSHOTS = 100000;

}  // namespace

Area screen_area(int width, int height) {
    Area a;
    if (width <= 0 || height <= 0) return a;
    // Compare 4:3 against width:height in integers: narrower than 4:3 gets bars above and
    // below, wider gets bars left and right.
    if (int64_t(width) * 3 <= int64_t(height) * 4) {
        a.w = width;
        a.h = int(int64_t(width) * 3 / 4);
    } else {
        a.h = height;
        a.w = int(int64_t(height) * 4 / 3);
    }
    a.x = (width - a.w) / 2;
    a.y = (height - a.h) / 2;
    return a;
}

int pointer_to_driver(int p, int origin, int length, int lo, int hi) {
    if (length <= 0 || hi <= lo) return lo;
    int64_t offset = std::clamp(int64_t(p) - origin, int64_t(0), int64_t(length) - 1);
    int64_t span = int64_t(hi) - lo + 1;
    return int(lo + offset * span / length);
}

void initial_window_size(int usable_width, int usable_height, int& width, int& height) {
    int k = std::min(usable_width / 320, (usable_height - TITLE_BAR_ROOM) / 240);
    k = std::max(k, 2);
    width = 320 * k;
    height = 240 * k;
}

uint64_t frame_period_ns(const platform::Machine& machine) {
    uint32_t char_dots = (machine.seq_reg(0x01) & 0x01) ? 8 : 9;
    uint32_t dot_hz = ((machine.misc_output() >> 2) & 0x03) == 1 ? 28322000 : 25175000;
    uint32_t dots_per_line = (uint32_t(machine.crtc_reg(0x00)) + 5) * char_dots;
    // The vertical total is 10 bits (overflow register 07h bits 0 and 5) and counts lines - 2.
    uint8_t overflow = machine.crtc_reg(0x07);
    uint32_t total = machine.crtc_reg(0x06) | (overflow & 0x01) << 8 | (overflow >> 5 & 0x01) << 9;
    uint64_t dots = uint64_t(total + 2) * dots_per_line;
    // Rounded to the nearest nanosecond, as the emulated clock rounds it.
    return std::max<uint64_t>((dots * NS_PER_S + dot_hz / 2) / dot_hz, 1);
}

std::string screenshot_path(const std::string& folder, const std::string& program) {
    namespace fs = std::filesystem;
    for (int n = 1; n <= MAX_SCREENSHOTS; ++n) {
        fs::path path =
            fs::path(folder) / ("vortrel-" + program + "-" + std::to_string(n) + ".png");
        std::error_code ec;
        // symlink_status: a dangling link is a taken name too.
        fs::file_status status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found) return path.string();
    }
    return {};
}

}  // namespace host
