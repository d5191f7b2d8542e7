// Geometry of the window host: letterboxing, pointer mapping, first window size and
// screenshot names.
#include "host/window_view.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

constexpr int TITLE_BAR_ROOM = 40;  // pixels kept free for the window manager's decorations
constexpr int MAX_SCREENSHOTS = 100000;
constexpr int BAND_GAP = 8;
constexpr size_t MAX_BANDS = 16;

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

std::vector<RowBand> scale_nearest(const platform::Frame& frame, const platform::Frame* before,
                                   uint32_t* surface, int stride, const Area& area,
                                   std::vector<int>& columns) {
    std::vector<RowBand> bands;
    const int sw = frame.width, sh = frame.height;
    const size_t count = size_t(sw) * size_t(sh);
    if (sw <= 0 || sh <= 0 || area.w <= 0 || area.h <= 0 || frame.pixels.size() < count) {
        return bands;
    }
    if (before && (before->width != sw || before->height != sh || before->pixels.size() < count)) {
        before = nullptr;
    }
    columns.resize(size_t(area.w));
    for (int x = 0; x < area.w; ++x) {
        columns[size_t(x)] = int((int64_t(2 * x + 1) * sw) / (int64_t(2) * area.w));
    }
    const size_t row_bytes = size_t(sw) * sizeof(uint32_t);
    const uint32_t* previous = nullptr;  // the target row last made from source row `made`
    int made = -1, checked = -1;
    bool changed = true;
    for (int y = 0; y < area.h; ++y) {
        int row = int((int64_t(2 * y + 1) * sh) / (int64_t(2) * area.h));
        if (row != checked) {
            checked = row;
            const uint32_t* in = frame.pixels.data() + size_t(row) * size_t(sw);
            changed = !before || std::memcmp(in, before->pixels.data() + size_t(row) * size_t(sw),
                                             row_bytes) != 0;
        }
        if (!changed) continue;
        uint32_t* out = surface + size_t(area.y + y) * size_t(stride) + size_t(area.x);
        if (row == made) {
            std::memcpy(out, previous, size_t(area.w) * sizeof(uint32_t));
        } else {
            const uint32_t* in = frame.pixels.data() + size_t(row) * size_t(sw);
            for (int x = 0; x < area.w; ++x) out[x] = in[columns[size_t(x)]];
            previous = out;
            made = row;
        }
        int top = area.y + y;
        // Bands a few rows apart go out as one: fewer, larger updates of the window.
        if (!bands.empty() && top - bands.back().bottom <= BAND_GAP) {
            bands.back().bottom = top + 1;
        } else {
            bands.push_back({top, top + 1});
        }
    }
    if (bands.size() > MAX_BANDS) bands = {{bands.front().top, bands.back().bottom}};
    return bands;
}

int pointer_to_driver(int p, int origin, int length, int lo, int hi) {
    if (length <= 0 || hi <= lo) return lo;
    int64_t offset = std::clamp(int64_t(p) - origin, int64_t(0), int64_t(length) - 1);
    int64_t span = int64_t(hi) - lo + 1;
    return int(lo + offset * span / length);
}

void initial_window_size(int usable_width, int usable_height, int& width, int& height) {
    int k = std::min(
        {usable_width / 320, (usable_height - TITLE_BAR_ROOM) / 240, MAX_WINDOW_SIDE / 320});
    k = std::max(k, 2);
    width = 320 * k;
    height = 240 * k;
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
