// The drawing rule of draw_line walked pixel by pixel over the whole line, without regard to
// the screen: the model that every clipped drawing must agree with on the screen's pixels.
#pragma once

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

using Point = std::pair<int, int>;

inline std::vector<Point> full_line(int x1, int y1, int x2, int y2) {
    std::vector<Point> points;
    int adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
    if (adx < ady) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        int e = -adx, sx = x2 >= x1 ? 1 : -1, x = x1;
        for (int y = y1; y <= y2; ++y) {
            points.push_back({x, y});
            e += 2 * adx;
            if (e > 0) x += sx, e -= 2 * ady;
        }
    } else {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        int e = -ady, sy = y2 >= y1 ? 1 : -1, y = y1;
        for (int x = x1; x <= x2; ++x) {
            points.push_back({x, y});
            e += 2 * ady;
            if (e > 0) y += sy, e -= 2 * adx;
        }
    }
    return points;
}

// The points that lie on the 640x480 screen.
inline std::set<Point> on_screen(const std::vector<Point>& points) {
    std::set<Point> shown;
    for (auto [x, y] : points)
        if (x >= 0 && x < 640 && y >= 0 && y < 480) shown.insert({x, y});
    return shown;
}
