// Geometry of the window host: the 4:3 screen area inside the window, the picture scaled into
// it, the pointer mapped onto the mouse driver's ranges, the window's first size and the
// screenshot file names. The display's timing is the machine's display record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 rectangle centred in a width x height surface (black bars around it).
Area screen_area(int width, int height);

// A run of surface rows [top, bottom).
struct RowBand {
    int top = 0, bottom = 0;
};

// Nearest-neighbour scaling of `frame` onto `area` of a 32-bit 0x00RRGGBB surface whose rows
// are `stride` pixels apart: each target pixel takes the source pixel under its centre. Rows
// that repeat a source row are copied whole. With `before` (the frame the surface shows now,
// of the same size) only the rows whose source row differs are written, and nothing when the
// frames are equal. Returns the surface rows written, as a few bands (nearby ones merged).
// `columns` is scratch kept by the caller; `area` must lie inside the surface.
std::vector<RowBand> scale_nearest(const platform::Frame& frame, const platform::Frame* before,
                                   uint32_t* surface, int stride, const Area& area,
                                   std::vector<int>& columns);

// One pointer coordinate `p` on an axis where the screen covers [origin, origin + length),
// mapped onto the driver range lo..hi: each of the hi - lo + 1 driver positions gets an equal
// share of the screen, and a pointer beyond the screen's edge gives the range's end.
int pointer_to_driver(int p, int origin, int length, int lo, int hi);

// The largest window side the host asks for or draws into. SDL computes a window surface's
// size in an int: at 32767x32767 it overflows, at this cap it is 1 GiB.
constexpr int MAX_WINDOW_SIDE = 16384;

// The window's first size: the largest multiple of 320x240, at least 640x480, that fits the
// usable desktop with room left for the window's title bar, and within MAX_WINDOW_SIDE.
void initial_window_size(int usable_width, int usable_height, int& width, int& height);

// "<folder>/vortrel-<program>-<n>.png" for the first n from 1 on that names no file yet;
// empty when none is free.
std::string screenshot_path(const std::string& folder, const std::string& program);

}  // namespace host
