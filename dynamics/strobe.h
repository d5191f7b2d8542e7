// The strobe of the Poincare and bifurcation graphs (a run seen once per drive cycle, at the
// state extrapolated back to the cycle's start), the memory a run's plotter keeps between
// calls, and the truncation of a value to a screen coordinate that the strobe and the
// plotters share.
#pragma once

#include <cstdint>

// The rows of the frame a graph is drawn on (mode 12h's 640 x 480); a strobe row is centred
// on them.
constexpr int16_t FRAME_ROWS = 480;

// A plotter's memory between the calls of one run; the drivers clear has_prev as a run starts.
struct PlotTrack {
    // Line graphs: the previous point's column (the low 16 bits of wide_x). The bifurcation
    // sweep instead keeps its column here (0..639), set before each column's run.
    int16_t prev_x;
    int16_t prev_y;    // line graphs: the previous point's row, the low 16 bits of wide_y
    int16_t has_prev;  // 0: no point recorded in this run yet; -1: recorded
    // Strobe graphs: the low 16 bits of the drive cycle index of the previous call,
    // t / (2 pi / w) truncated toward zero; a change means a new cycle.
    int16_t prev_cycle;
    // The last line-graph point in full, of which prev_x and prev_y are the low 16 bits: the
    // next segment starts here, so a point beyond the 16-bit range is joined where it lies
    // and not where its low bits would put it.
    int64_t wide_x = 0;
    int64_t wide_y = 0;
};

// The low 16 bits of a 64-bit integer, as a signed pixel coordinate (two's complement).
inline int16_t low_word(int64_t n) {
    return int16_t(uint16_t(uint64_t(n)));
}

// P(z): truncation toward zero to 64 bits, low 16 bits as signed.
int16_t pixel_of(double z);
// P(z) where it is defined: false, pixel untouched, for a value that is not a number or lies
// outside the 64-bit range (pixel_of gives 0 for those). The plotters skip such a point.
bool to_pixel(double z, int16_t& pixel);
// The same truncation to 64 bits, before the low 16 bits are taken.
bool to_coordinate(double z, int64_t& coordinate);
// A strobe point's coordinate: false for one that does not fit 16 bits, which lies far off
// the screen and is not drawn, where its low 16 bits would put it on the screen.
bool strobe_pixel(double z, int16_t& pixel);

// The drive cycle a strobe graph puts time t in: n_wide = t / (2 pi / w) truncated toward
// zero, with that period; false for a time with no cycle index (the quotient beyond 64 bits,
// or not a number).
inline bool strobe_cycle_index(double drive_frequency, double t, double& period, int64_t& n_wide) {
    constexpr double TWO_PI = 6.283185307179586;
    constexpr double INT64_LIMIT = 9223372036854775808.0;  // 2^63
    period = TWO_PI / drive_frequency;
    const double q = t / period;
    if (!(q >= -INT64_LIMIT && q < INT64_LIMIT)) return false;
    n_wide = int64_t(q);
    return true;
}

// Whether strobe_cycle at time t would change anything: the run's first call with a cycle
// index, or the first in a new cycle. When false, the call leaves `track` as it is and
// strobes nothing, whatever the state, so it may be left out.
inline bool strobe_cycle_changes(const PlotTrack& track, double drive_frequency, double t) {
    double period;
    int64_t n_wide;
    if (!strobe_cycle_index(drive_frequency, t, period, n_wide)) return false;
    return !track.has_prev || int16_t(uint16_t(uint64_t(n_wide))) != track.prev_cycle;
}

// The strobe of the Poincare and bifurcation graphs on `track`: true, with the state
// extrapolated back to the cycle boundary in x_b and v_b, when this call is the first after a
// boundary. A time with no cycle index (a zero or non-finite frequency) leaves the track as
// it was.
bool strobe_cycle(PlotTrack& track, double drive_frequency, double t, double x, double v, double a,
                  double& x_b, double& v_b);
// The row of a bifurcation point, centred on the frame's rows; false when it has no pixel or
// lies beyond the 16-bit range.
bool bifurcation_row(double x_b, double vertical_scale, int16_t& row);
