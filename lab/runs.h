// The Lab's science runs: what to integrate (the description a run is made and replayed from)
// and the strobed samples it yields, in tiles that any number of threads share.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dynamics/dop853.h"
#include "dynamics/well.h"

namespace lab {

// The kind of well is part of every run's description, which the command line spells and parses.
using dynamics::Well;

inline constexpr double TWO_PI = 6.283185307179586476925286766559;

enum class Kind { orbit, section, plane, basin };

// What a plane's pixels show.
enum class Colouring { lyapunov, period };

// The longest period a plane tells apart; longer or aperiodic settled motion is "chaotic".
inline constexpr int MAX_PERIOD = 8;

// Everything that decides a run's numbers and picture (not where it is written, nor how many
// threads make it).
struct RunSetup {
    Kind kind = Kind::orbit;
    dynamics::WellParams well;
    dynamics::Tolerance tol;
    double x0 = 1, v0 = 0;    // the first start
    int starts = 1;           // starts per column (orbit) or trajectories (section)
    double start_step = 0.1;  // start s is (x0 + s * start_step, v0)
    double phase = 0;         // the strobe's drive phase, in periods: t_k = (k + phase) T
    int64_t transient = 200;  // drive periods left out before sampling
    int64_t samples = 100;    // strobes kept per start
    // orbit: the swept parameter ('F', 'w' or 'b') over [from, to], one column each.
    char param = 'F';
    double from = 0, to = 12;
    // orbit: each column continues from the last strobe of the column before (one start, one
    // tile: the columns are made in order), following an attractor as the parameter moves.
    bool continuation = false;
    char coord = 'x';  // the coordinate drawn: 'x' or 'v'
    // plane: the second parameter, over [from2, to2] up the rows, and what colours a pixel.
    char param2 = 'w';
    double from2 = 0.5, to2 = 1.5;
    Colouring colouring = Colouring::lyapunov;
    // The plot area in pixels (orbit: one column per parameter value).
    int width = 800, height = 600;
    // The drawn ranges; when lo == hi the samples' own range, padded by 4 %. A basin's
    // starts: x0 over [x_lo, x_hi] across, v0 over [y_lo, y_hi] up.
    double y_lo = 0, y_hi = 0;  // orbit: the coordinate; section, basin: v
    double x_lo = 0, x_hi = 0;  // section, basin: x
};

// A strobe: orbit's `a` is the column's parameter value, section's the strobe time.
struct Sample {
    double a, x, v;
};

// A plane's pixel: its two parameter values, the largest Lyapunov exponent of the settled
// motion (per time unit; NaN when it escaped) and its period in drive periods (1 to
// MAX_PERIOD; 0 chaotic or longer; -1 escaped).
struct PlanePoint {
    double a, c, lyapunov;
    int period;
};

// The well with its tangent-linear equations: y = (x, v, dx, dv), dx' = dv,
// dv' = -b dv - V''(x) dx.
struct TangentSystem {
    dynamics::WellParams p;
    void operator()(double t, const double* y, double* dy) const {
        dynamics::WellSystem{p}(t, y, dy);
        const double curvature =
            p.well == Well::quartic ? 3 * (y[0] * y[0]) : 1 - 2 * y[0];
        dy[2] = y[3];
        dy[3] = (-p.b) * y[3] - curvature * y[2];
    }
};

// A basin's pixel: its start, the period of the motion it settles on (as PlanePoint's) and,
// for a periodic one, the attractor's mark: the least (x, v) of its strobes over one period.
struct BasinPoint {
    double x0, v0;
    int period;
    double mark_x, mark_v;
};

// The samples of one tile (an orbit column, one start of a section, or a row of a plane or a
// basin), in strobe order, and how many of its starts ran away or failed.
struct Tile {
    std::vector<Sample> samples;
    std::vector<PlanePoint> points;
    std::vector<BasinPoint> basin;
    int escaped = 0;
    bool computed = false;  // made by this process (see run_tiles' claim)
};

int tile_count(const RunSetup& setup);
// The parameter value of orbit column `column`: from + (to - from) * column / (width - 1).
double column_value(const RunSetup& setup, int column);
// The well's parameters of a tile (orbit: the swept one set to the column's value).
dynamics::WellParams tile_params(const RunSetup& setup, int tile);
// A basin's start (x0, v0) at pixel (column, row), row 0 the top (y_hi), pixel centres.
double basin_x(const RunSetup& setup, int column);
double basin_v(const RunSetup& setup, int row);
BasinPoint basin_point(const RunSetup& setup, double x0, double v0,
                       std::atomic<int64_t>* periods = nullptr);

// Plane pixel (column, row)'s parameter values; row 0 is the top (to2).
double plane_x(const RunSetup& setup, int column);
double plane_y(const RunSetup& setup, int row);

// The largest Lyapunov exponent and the period of the settled motion from (x0, v0) under
// `params`: the tangent-linear equations integrated alongside, renormalised every drive
// period.
PlanePoint plane_point(const RunSetup& setup, const dynamics::WellParams& params,
                       std::atomic<int64_t>* periods = nullptr);

// Drive periods integrated by the whole run (every start's transient and samples).
int64_t total_periods(const RunSetup& setup);

// Computes tile `index` on its own: its result depends on nothing else. `periods`, when
// given, counts the drive periods integrated, for a progress line.
Tile run_tile(const RunSetup& setup, int index, std::atomic<int64_t>* periods = nullptr);

// All tiles on `threads` threads, dealt out one at a time as each thread is free. The result
// is in tile order, the same for any number of threads. `claim`, when given, deals the
// tiles instead (a tile index per call, tile_count or more when none is left; called from
// every thread): the tiles it never gives this process are left empty, not `computed`.
std::vector<Tile> run_tiles(const RunSetup& setup, int threads,
                            std::atomic<int64_t>* periods = nullptr,
                            const std::function<int()>& claim = {});

// A tile as doubles (its index, escaped, then each list as its length and entries), for
// sending to another rank or keeping in a file; unpack_tiles puts packed tiles back in their
// places and marks them computed. False when the doubles are not whole tiles.
void pack_tile(const Tile& tile, int index, std::vector<double>& out);
bool unpack_tiles(const std::vector<double>& in, std::vector<Tile>& tiles);

}  // namespace lab
