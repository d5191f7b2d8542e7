// The strobe of the Poincare and bifurcation graphs and the truncation of a value to a
// coordinate.
#include "dynamics/strobe.h"

namespace {

constexpr double INT64_LIMIT = 9223372036854775808.0;  // 2^63
constexpr double CENTRE_ROW = FRAME_ROWS / 2;

}  // namespace

// The cycle index that is kept between calls is 16 bits wide and is what decides "new
// cycle". The time since the boundary, though, is measured from the full 64-bit index: a
// 16-bit one wraps after 32768 periods, which an endless run reaches in seconds, and every
// point after that would be extrapolated over a wrong interval.
bool strobe_cycle(PlotTrack& track, double drive_frequency, double t, double x, double v, double a,
                  double& x_b, double& v_b) {
    double period;
    int64_t n_wide;
    if (!strobe_cycle_index(drive_frequency, t, period, n_wide)) return false;  // skip
    int16_t n = low_word(n_wide);
    bool boundary = false;
    if (!track.has_prev) {
        track.has_prev = -1;
    } else if (n != track.prev_cycle) {
        double f = t - double(n_wide) * period;
        x_b = x - (v * f + ((0.5 * a) * f) * f);
        v_b = v - a * f;
        boundary = true;
    }
    track.prev_cycle = n;
    return boundary;
}

bool bifurcation_row(double x_b, double vertical_scale, int16_t& row) {
    return strobe_pixel((x_b * CENTRE_ROW) / vertical_scale + CENTRE_ROW, row);
}

bool to_coordinate(double z, int64_t& coordinate) {
    if (!(z >= -INT64_LIMIT && z < INT64_LIMIT)) return false;  // also false for NaN
    coordinate = int64_t(z);
    return true;
}

bool to_pixel(double z, int16_t& pixel) {
    int64_t n;
    if (!to_coordinate(z, n)) return false;
    pixel = low_word(n);
    return true;
}

int16_t pixel_of(double z) {
    int16_t pixel = 0;
    to_pixel(z, pixel);
    return pixel;
}

// A strobe point is a single pixel.
bool strobe_pixel(double z, int16_t& pixel) {
    int64_t n;
    if (!to_coordinate(z, n) || n < INT16_MIN || n > INT16_MAX) return false;
    pixel = int16_t(n);
    return true;
}
