// Strobed runs of the well with the 8th-order method: each start integrated from t = 0 and
// sampled by the dense output at the exact drive phases t_k = (k + phase) 2 pi / w.
#include "lab/runs.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "lab/orbit_lanes.h"

namespace lab {

namespace {

// Beyond this the cubic well's particle has left for infinity (and no bounded motion of
// either well comes near it).
constexpr double ESCAPE = 1e6;

// Appends the strobes of one start; false when it escaped or its step failed. A start from
// (x0, v0) begins at t = 0 and strobes k = 0, 1, ...; a continued one (`from` given: the last
// strobe of the previous column) begins at the drive phase that strobe was taken at, t =
// phase T, and strobes k = 1, 2, .... `end` receives the last strobe's state.
bool strobe_start(const RunSetup& setup, const dynamics::WellParams& params, double x0,
                  double a_value, bool time_as_a, std::vector<Sample>& out,
                  std::atomic<int64_t>* periods, const std::array<double, 2>* from = nullptr,
                  std::array<double, 2>* end = nullptr) {
    const double period = TWO_PI / params.w;
    const double t0 = from ? setup.phase * period : 0.0;
    const int64_t k0 = from ? 1 : 0;
    dynamics::Dop853<2, dynamics::WellSystem> solver(
        dynamics::WellSystem{params}, t0, from ? *from : std::array<double, 2>{x0, setup.v0},
        setup.tol);
    std::array<double, 2> y{};
    const int64_t strobes = setup.transient + setup.samples;
    // The counter is shared by every thread: added to in batches.
    constexpr int64_t BATCH = 256;
    int64_t counted = 0;
    auto count = [&](int64_t k) {
        if (periods && (k - counted >= BATCH || k == strobes)) {
            periods->fetch_add(k - counted, std::memory_order_relaxed);
            counted = k;
        }
    };
    for (int64_t k = 0; k < strobes; ++k) {
        count(k);
        // Each strobe time from k itself, never by accumulating periods.
        const double t = (double(k + k0) + setup.phase) * period;
        if (t < 0) continue;
        if (!solver.advance_to(t, y) || !(std::fabs(y[0]) < ESCAPE) ||
            !(std::fabs(y[1]) < ESCAPE)) {
            count(strobes);
            return false;
        }
        if (k >= setup.transient) out.push_back({time_as_a ? t : a_value, y[0], y[1]});
        if (end) *end = y;
    }
    count(strobes);
    return true;
}

void set_param(dynamics::WellParams& p, char name, double value) {
    switch (name) {
        case 'w':
            p.w = value;
            break;
        case 'b':
            p.b = value;
            break;
        default:
            p.F = value;
            break;
    }
}

// The shortest p <= MAX_PERIOD with every settled strobe repeating p later, else 0.
int period_of(const std::vector<std::array<double, 2>>& settled) {
    for (int p = 1; p <= MAX_PERIOD; ++p) {
        if (size_t(p) >= settled.size()) break;
        bool repeats = true;
        for (size_t k = 0; repeats && k + size_t(p) < settled.size(); ++k) {
            const auto& a = settled[k];
            const auto& b = settled[k + size_t(p)];
            repeats = std::fabs(a[0] - b[0]) <= 1e-5 * (1 + std::fabs(a[0])) &&
                      std::fabs(a[1] - b[1]) <= 1e-5 * (1 + std::fabs(a[1]));
        }
        if (repeats) return p;
    }
    return 0;
}

}  // namespace

PlanePoint plane_point(const RunSetup& setup, const dynamics::WellParams& params,
                       std::atomic<int64_t>* periods) {
    PlanePoint point{0, 0, std::nan(""), -1};
    dynamics::Dop853<4, TangentSystem> solver(TangentSystem{params}, 0.0,
                                              {setup.x0, setup.v0, 1.0, 0.0}, setup.tol);
    const double period = TWO_PI / params.w;
    const int64_t strobes = setup.transient + setup.samples;
    std::vector<std::array<double, 2>> settled;
    settled.reserve(size_t(setup.samples));
    double log_growth = 0;
    std::array<double, 4> y;
    int64_t k = 1;
    for (; k <= strobes; ++k) {
        if (!solver.advance_to((double(k) + setup.phase) * period, y)) break;
        const double norm = std::sqrt(y[2] * y[2] + y[3] * y[3]);
        if (!(std::fabs(y[0]) < ESCAPE) || !(std::fabs(y[1]) < ESCAPE) || !(norm > 0) ||
            !std::isfinite(norm))
            break;
        if (k > setup.transient) {
            log_growth += std::log(norm);
            settled.push_back({y[0], y[1]});
        }
        // The tangent vector back to length 1 at the strobe (in the step's data too, so the
        // dense output of the rest of the step stays consistent).
        solver.scale_from(2, 1 / norm);
    }
    if (periods) periods->fetch_add(strobes, std::memory_order_relaxed);
    if (k <= strobes) return point;
    point.lyapunov = log_growth / (double(setup.samples) * period);
    point.period = period_of(settled);
    return point;
}

double basin_x(const RunSetup& setup, int column) {
    return setup.x_lo + (setup.x_hi - setup.x_lo) * (double(column) + 0.5) / double(setup.width);
}

double basin_v(const RunSetup& setup, int row) {
    return setup.y_hi - (setup.y_hi - setup.y_lo) * (double(row) + 0.5) / double(setup.height);
}

BasinPoint basin_point(const RunSetup& setup, double x0, double v0, std::atomic<int64_t>* periods) {
    BasinPoint point{x0, v0, -1, 0, 0};
    dynamics::Dop853<2, dynamics::WellSystem> solver(dynamics::WellSystem{setup.well}, 0.0,
                                                     {x0, v0}, setup.tol);
    const double period = TWO_PI / setup.well.w;
    const int64_t strobes = setup.transient + setup.samples;
    std::vector<std::array<double, 2>> settled;
    settled.reserve(size_t(setup.samples));
    std::array<double, 2> y;
    int64_t k = 1;
    for (; k <= strobes; ++k) {
        if (!solver.advance_to((double(k) + setup.phase) * period, y) ||
            !(std::fabs(y[0]) < ESCAPE) || !(std::fabs(y[1]) < ESCAPE))
            break;
        if (k > setup.transient) settled.push_back(y);
    }
    if (periods) periods->fetch_add(strobes, std::memory_order_relaxed);
    if (k <= strobes) return point;
    point.period = period_of(settled);
    if (point.period > 0) {
        // The least strobe of the last period names the attractor whatever phase of its
        // cycle the run ended in.
        auto least = settled.end() - point.period;
        for (auto at = least; at != settled.end(); ++at)
            if ((*at)[0] < (*least)[0] || ((*at)[0] == (*least)[0] && (*at)[1] < (*least)[1]))
                least = at;
        point.mark_x = (*least)[0];
        point.mark_v = (*least)[1];
    }
    return point;
}

double plane_x(const RunSetup& setup, int column) {
    if (setup.width < 2) return setup.from;
    return setup.from + (setup.to - setup.from) * double(column) / double(setup.width - 1);
}

double plane_y(const RunSetup& setup, int row) {
    if (setup.height < 2) return setup.to2;
    return setup.to2 - (setup.to2 - setup.from2) * double(row) / double(setup.height - 1);
}

int tile_count(const RunSetup& setup) {
    switch (setup.kind) {
        case Kind::orbit:
            return setup.continuation ? 1 : setup.width;
        case Kind::plane:
        case Kind::basin:
            return setup.height;
        default:
            return setup.starts;
    }
}

double column_value(const RunSetup& setup, int column) {
    if (setup.width < 2) return setup.from;
    return setup.from + (setup.to - setup.from) * double(column) / double(setup.width - 1);
}

dynamics::WellParams tile_params(const RunSetup& setup, int tile) {
    dynamics::WellParams p = setup.well;
    if (setup.kind != Kind::orbit) return p;  // orbit: `tile` is the column
    set_param(p, setup.param, column_value(setup, tile));
    return p;
}

int64_t total_periods(const RunSetup& setup) {
    const int64_t per_tile = setup.kind == Kind::orbit
                                 ? (setup.continuation ? setup.width : setup.starts)
                             : setup.kind == Kind::plane || setup.kind == Kind::basin ? setup.width
                                                                                      : 1;
    return int64_t(tile_count(setup)) * per_tile * (setup.transient + setup.samples);
}

Tile run_tile(const RunSetup& setup, int index, std::atomic<int64_t>* periods) {
    Tile tile;
    if (setup.kind == Kind::basin) {
        for (int column = 0; column < setup.width; ++column) {
            tile.basin.push_back(
                basin_point(setup, basin_x(setup, column), basin_v(setup, index), periods));
            if (tile.basin.back().period < 0) ++tile.escaped;
        }
        return tile;
    }
    if (setup.kind == Kind::plane) {
        // A row: the second parameter fixed, the first across the columns.
        for (int column = 0; column < setup.width; ++column) {
            dynamics::WellParams params = setup.well;
            set_param(params, setup.param, plane_x(setup, column));
            set_param(params, setup.param2, plane_y(setup, index));
            PlanePoint point = plane_point(setup, params, periods);
            point.a = plane_x(setup, column);
            point.c = plane_y(setup, index);
            if (point.period < 0) ++tile.escaped;
            tile.points.push_back(point);
        }
        return tile;
    }
    if (setup.kind == Kind::orbit && setup.continuation) {
        // One tile: every column from the last strobe of the one before (the first from
        // (x0, v0)); after an escape the next column starts afresh.
        std::array<double, 2> state{};
        bool carried = false;
        for (int column = 0; column < setup.width; ++column) {
            const dynamics::WellParams params = tile_params(setup, column);
            std::array<double, 2> end{};
            carried = strobe_start(setup, params, setup.x0, column_value(setup, column), false,
                                   tile.samples, periods, carried ? &state : nullptr, &end);
            if (!carried) ++tile.escaped;
            state = end;
        }
        return tile;
    }
    const dynamics::WellParams params = tile_params(setup, index);
    if (setup.kind == Kind::orbit) {
        const double value = column_value(setup, index);
        for (int s = 0; s < setup.starts; ++s)
            if (!strobe_start(setup, params, setup.x0 + s * setup.start_step, value, false,
                              tile.samples, periods))
                ++tile.escaped;
    } else {
        if (!strobe_start(setup, params, setup.x0 + index * setup.start_step, 0, true, tile.samples,
                          periods))
            ++tile.escaped;
    }
    return tile;
}

namespace {

// Orbit diagrams of independent columns go through the lanes (continued ones are one chain).
bool lane_columns(const RunSetup& setup) {
    return setup.kind == Kind::orbit && !setup.continuation && setup.starts >= 1;
}

// Columns claimed[0..n) in lanes: every (column, start) pair a lane, ORBIT_LANES at a time;
// each tile's samples in start order, as run_tile makes them.
void run_columns(const RunSetup& setup, const int* claimed, int n, std::vector<Tile>& tiles,
                 std::atomic<int64_t>* periods) {
    const int starts = setup.starts;
    std::vector<std::vector<Sample>> samples(size_t(n) * size_t(starts));
    std::vector<char> finished(samples.size());
    for (size_t first = 0; first < samples.size(); first += ORBIT_LANES) {
        const int lanes = int(std::min<size_t>(ORBIT_LANES, samples.size() - first));
        LaneStart lane_starts[ORBIT_LANES];
        std::vector<Sample>* out[ORBIT_LANES];
        bool ok[ORBIT_LANES];
        for (int l = 0; l < lanes; ++l) {
            const size_t pair = first + size_t(l);
            const int tile = claimed[pair / size_t(starts)], s = int(pair % size_t(starts));
            lane_starts[l] = {tile_params(setup, tile), column_value(setup, tile),
                              setup.x0 + s * setup.start_step, setup.v0};
            out[l] = &samples[pair];
        }
        strobe_lanes(setup, lane_starts, lanes, out, ok, periods);
        for (int l = 0; l < lanes; ++l) finished[first + size_t(l)] = ok[l];
    }
    for (int c = 0; c < n; ++c) {
        Tile& tile = tiles[size_t(claimed[c])];
        tile = Tile{};
        for (int s = 0; s < starts; ++s) {
            const size_t pair = size_t(c) * size_t(starts) + size_t(s);
            tile.samples.insert(tile.samples.end(), samples[pair].begin(), samples[pair].end());
            if (!finished[pair]) ++tile.escaped;
        }
        tile.computed = true;
    }
}

}  // namespace

std::vector<Tile> run_tiles(const RunSetup& setup, int threads, std::atomic<int64_t>* periods,
                            const std::function<int()>& claim) {
    const int count = tile_count(setup);
    std::vector<Tile> tiles(size_t(count > 0 ? count : 0));
    std::atomic<int> next{0};
    auto take = [&] { return claim ? claim() : next.fetch_add(1); };
    auto work = [&] {
        if (lane_columns(setup)) {
            // Orbit columns a group at a time, their starts side by side in lanes.
            const int group = std::max(1, ORBIT_LANES / setup.starts);
            for (;;) {
                int claimed[ORBIT_LANES], n = 0;
                for (int i; n < group && (i = take()) < count;) claimed[n++] = i;
                if (n == 0) break;
                run_columns(setup, claimed, n, tiles, periods);
                if (n < group) break;
            }
            return;
        }
        for (int i; (i = take()) < count;) {
            tiles[size_t(i)] = run_tile(setup, i, periods);
            tiles[size_t(i)].computed = true;
        }
    };
    if (threads < 1) threads = 1;
    if (threads > count) threads = count > 0 ? count : 1;
    std::vector<std::thread> pool;
    for (int n = 1; n < threads; ++n) pool.emplace_back(work);
    work();
    for (auto& thread : pool) thread.join();
    return tiles;
}

void pack_tile(const Tile& tile, int index, std::vector<double>& out) {
    out.push_back(index);
    out.push_back(tile.escaped);
    out.push_back(double(tile.samples.size()));
    for (const Sample& s : tile.samples) out.insert(out.end(), {s.a, s.x, s.v});
    out.push_back(double(tile.points.size()));
    for (const PlanePoint& p : tile.points)
        out.insert(out.end(), {p.a, p.c, p.lyapunov, double(p.period)});
    out.push_back(double(tile.basin.size()));
    for (const BasinPoint& p : tile.basin)
        out.insert(out.end(), {p.x0, p.v0, double(p.period), p.mark_x, p.mark_v});
}

bool unpack_tiles(const std::vector<double>& in, std::vector<Tile>& tiles) {
    size_t at = 0;
    // Reads a count of entries of `width` doubles each that must fit in what is left.
    auto entries = [&](size_t width, size_t& n) {
        if (at >= in.size() || !(in[at] >= 0)) return false;
        n = size_t(in[at++]);
        return n <= (in.size() - at) / width;
    };
    while (at < in.size()) {
        if (in.size() - at < 2 || !(in[at] >= 0) || !(in[at] < double(tiles.size()))) return false;
        Tile& tile = tiles[size_t(in[at++])];
        tile = Tile{};
        tile.computed = true;
        tile.escaped = int(in[at++]);
        size_t n;
        if (!entries(3, n)) return false;
        for (size_t i = 0; i < n; ++i, at += 3)
            tile.samples.push_back({in[at], in[at + 1], in[at + 2]});
        if (!entries(4, n)) return false;
        for (size_t i = 0; i < n; ++i, at += 4)
            tile.points.push_back({in[at], in[at + 1], in[at + 2], int(in[at + 3])});
        if (!entries(5, n)) return false;
        for (size_t i = 0; i < n; ++i, at += 5)
            tile.basin.push_back({in[at], in[at + 1], int(in[at + 2]), in[at + 3], in[at + 4]});
    }
    return true;
}

}  // namespace lab
