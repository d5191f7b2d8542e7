// The page's display: the picture the module presents, scaled by the window's sharp scaler
// (scaling.h, --scale sharp) onto a canvas of the page's device pixels, so that a picture pixel
// is a whole number of screen pixels wherever the factor allows and a one-pixel blend where a
// boundary falls, at every size and zoom, and never the 1, 2 or 3 pixels of a browser's
// nearest-neighbour stretch. The page calls it on its own thread, never while the module is
// suspended: from each present (which the module makes, or, on the threaded page, the worker's
// picture drawn by proxy), and when the display changes size. Only that thread touches it.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/scaling.h"
#include "platform/machine.h"

namespace {

// Opaque black in the canvas's RGBA byte order: the bars around the 4:3 picture.
constexpr uint32_t CANVAS_BLACK = 0xFF000000u;

struct Display {
    // The picture as last presented and as the display shows it, in the canvas's words (the
    // sharp scaler blends each byte of a word alike, so the RGBA order scales as 0x00RRGGBB
    // would, channel for channel).
    platform::Frame frame, shown;
    std::vector<uint32_t> pixels;  // the display, width x height
    int width = 0, height = 0;
    bool drawn = false;  // whether `pixels` holds `shown` at this size
    host::SharpScratch scratch;
    // What the page reads back: the display's address, its size, the rows written and the
    // columns of them that changed.
    int32_t answer[7] = {};
};

Display display;

// The columns [left, right) of the picture in which rows [first, last) of `now` differ from
// `before` (left == right: none).
void changed_columns(const platform::Frame& now, const platform::Frame& before, int first,
                     int last, int& left, int& right) {
    const int w = now.width;
    left = w;
    right = 0;
    for (int y = first; y < last; ++y) {
        const uint32_t* a = now.pixels.data() + size_t(y) * size_t(w);
        const uint32_t* b = before.pixels.data() + size_t(y) * size_t(w);
        int x = 0;
        while (x < left && a[x] == b[x]) ++x;
        left = std::min(left, x);
        int end = w;
        while (end > right && a[end - 1] == b[end - 1]) --end;
        right = std::max(right, end);
    }
    if (left >= right) left = right = 0;
}

}  // namespace

extern "C" {

// Takes rows [first, last) of the `frame_w` x `frame_h` canvas words at `words` as the
// picture (all of it when its size is new; none when `words` is null: the picture kept is
// drawn again) and scales what changed onto a `width` x `height` display, redrawn whole when
// its size or the picture's changed. Returns the display's address, width, height, the rows
// [top, bottom) written (top == bottom: none) and the columns [left, right) of them that
// changed.
EMSCRIPTEN_KEEPALIVE const int32_t* vortrel_display(const uint32_t* words, int frame_w, int frame_h,
                                                    int first, int last, int width, int height) {
    Display& d = display;
    width = std::clamp(width, 0, host::MAX_WINDOW_SIDE);
    height = std::clamp(height, 0, host::MAX_WINDOW_SIDE);
    platform::Frame& f = d.frame;
    // The rows of the picture that may differ from what the display shows.
    int changed_first = 0, changed_last = 0;
    if (words && frame_w > 0 && frame_h > 0) {
        const size_t row = size_t(frame_w);
        if (f.width != frame_w || f.height != frame_h) {
            f.width = frame_w;
            f.height = frame_h;
            f.pixels.assign(row * size_t(frame_h), 0);
            first = 0;
            last = frame_h;
            d.drawn = false;
        }
        first = std::clamp(first, 0, frame_h);
        last = std::clamp(last, first, frame_h);
        std::memcpy(f.pixels.data() + size_t(first) * row, words + size_t(first) * row,
                    size_t(last - first) * row * sizeof(uint32_t));
        changed_first = first;
        changed_last = last;
    }
    if (width != d.width || height != d.height) {
        d.width = width;
        d.height = height;
        d.drawn = false;
    }
    int top = 0, bottom = 0, left = 0, right = width;
    if (width > 0 && height > 0 && f.width > 0) {
        const host::Area area = host::picture_area(host::ScaleMode::SHARP, width, height,
                                                   f.width, f.height);
        if (!d.drawn) d.pixels.assign(size_t(width) * size_t(height), CANVAS_BLACK);
        const std::vector<host::RowBand> bands =
            host::scale_sharp(f, d.drawn ? &d.shown : nullptr, d.pixels.data(), width, area,
                              d.scratch);
        if (!d.drawn) {
            bottom = height;
        } else if (!bands.empty()) {
            top = bands.front().top;
            bottom = bands.back().bottom;
            // The display columns the changed picture columns reach, a pixel more each side
            // for the blends at their edges: the page copies no more of the rows than that.
            int from = 0, to = 0;
            changed_columns(f, d.shown, changed_first, changed_last, from, to);
            const int64_t w = area.w, sw = f.width;
            left = std::clamp(int(area.x + int64_t(from) * w / sw) - 1, 0, width);
            right = std::clamp(int(area.x + (int64_t(to) * w + sw - 1) / sw) + 1, left, width);
        }
        // What the display shows now: all of the picture after a whole redraw, else the rows
        // that came in.
        if (!d.drawn || d.shown.pixels.size() != f.pixels.size()) {
            d.shown.width = f.width;
            d.shown.height = f.height;
            d.shown.pixels = f.pixels;
        } else {
            const size_t at = size_t(changed_first) * size_t(f.width);
            std::memcpy(d.shown.pixels.data() + at, f.pixels.data() + at,
                        size_t(changed_last - changed_first) * size_t(f.width) * sizeof(uint32_t));
        }
        d.drawn = true;
    }
    d.answer[0] = int32_t(reinterpret_cast<uintptr_t>(d.pixels.data()));
    d.answer[1] = width;
    d.answer[2] = height;
    d.answer[3] = top;
    d.answer[4] = bottom;
    d.answer[5] = left;
    d.answer[6] = right;
    return d.answer;
}

}  // extern "C"
