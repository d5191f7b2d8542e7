// The constant-step sweep in lockstep against the other ways of computing it, timed side by
// side in one run: at accuracies 0.001 and 0.0001 (the menu's default, 500000 steps a
// column), the lockstep sweep on the program's workers (one per CPU this process may run on,
// as the launcher counts them), the column-per-worker sweep the program had before
// (run_sweep_parallel), and a plain parallel sweep written straightforwardly: one column per
// task on as many threads, each run recorded and the pixels drawn at the end, with no key
// tests. On one thread, the lockstep sweep against the sequential sweep, against itself on the
// plain x86-64 lanes, and against the floor of its own work: the sweep's shared sines once and
// the lanes' doubled steps on the widest vector path this machine runs, nothing else; at 1e-4
// the sweep on all its workers against the same floor shared out over as many.
// Each reports its ratio to the benchmark measured just before it in the same run.
// The floor's vectors never cross a call (everything is inlined into it): no ABI involved.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/medians.h"
#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "chaoplot/sweep.h"
#include "dynamics/drivers.h"
#include "dynamics/forces.h"
#include "dynamics/lane_pack.h"
#include "dynamics/lanes.h"
#include "dynamics/step_control.h"
#include "host/cpu_count.h"
#include "planar/planar.h"
#include "platform/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Way {
    lockstep,
    column_per_worker,
    plain_parallel,
    lockstep_one_thread,
    // The same on the plain x86-64 lanes (two doubles a vector, as wide as the browser's
    // 128-bit SIMD), whatever the CPU has.
    lockstep_one_thread_baseline,
    sequential,
    floor
};

// The plain parallel sweep: each column's whole run on a thread of its own choosing, its
// strobe pixels kept, drawn in column order once every run is done.
void plain_parallel_sweep(unsigned threads) {
    const SimParams base = params;
    std::vector<std::vector<int16_t>> rows(640);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int c; (c = next.fetch_add(1)) < 640;) {
            SimParams p = base;
            p.drive_force = (double(c) / 640) * base.drive_force;
            PlotTrack track = {int16_t(c), 0, 0, 0};
            LawForce<QuarticLaw> force(p);
            std::vector<int16_t>& out = rows[size_t(c)];
            auto plot = [&](double t, double x, double v, double a) {
                double x_b, v_b;
                int16_t row;
                if (strobe_cycle(track, p.drive_frequency, t, x, v, a, x_b, v_b) &&
                    bifurcation_row(x_b, p.vertical_scale, row))
                    out.push_back(row);
            };
            fixed_core(p, track, force, plot, [](int16_t&) {});
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    for (int c = 0; c < 640; ++c)
        for (int16_t row : rows[size_t(c)]) put_pixel(int16_t(c), row, params.graph_colour);
}

using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));
using V8 = double __attribute__((vector_size(64)));

// The shared sines of every pass of the sweep's time grid, as the sweep's table holds them.
struct FloorSines {
    explicit FloorSines(const SimParams& p)
        : run{p.accuracy, p.start_time + p.duration, p.start_time, p.drive_frequency,
              p.friction, p.vertical_scale},
          table(size_t((p.start_time + p.duration) / p.accuracy) + 16) {}
    // The sines once for the whole sweep; the passes of the run.
    uint64_t fill() {
        uint64_t n = 0;
        double t = 0;
        do t = fill_pass_sines(run, t, &table[n++], 1);
        while (run.end_time > t && n < table.size());
        return n;
    }
    const LaneRun run;
    std::vector<StepSines> table;
};

// The floor: the lockstep's bare lane arithmetic. The whole sweep's shared sines once, then
// for each of the 40 blocks of 16 columns every pass's start acceleration, doubled step and
// extrapolation, all 16 lanes as one Pack (the lanes' own interleaving) on the vector path
// the sweep runs; no plotter, no finiteness test, no hand-over.
template <class V>
[[gnu::always_inline]] inline double floor_body(const SimParams& p, FloorSines& sines) {
    static_assert(sizeof(V) == LANES * sizeof(double));
    const uint64_t passes = sines.fill();
    double sum = 0;
    for (int block = 0; block < 40; ++block) {
        double x0[LANES], v0[LANES], f0[LANES];
        for (int i = 0; i < LANES; ++i) {
            x0[i] = p.start_displacement;
            v0[i] = p.start_velocity;
            f0[i] = (double(block * LANES + i) / 640) * p.drive_force;
        }
        V x, v, f;
        std::memcpy(&x, x0, sizeof x);
        std::memcpy(&v, v0, sizeof v);
        std::memcpy(&f, f0, sizeof f);
        double sine = drive_sin(p.drive_frequency * 0.0);
        for (uint64_t n = 0; n < passes; ++n) {
            const StepSines s = sines.table[n];
            const V a = sine * f + QuarticLaw::rest(x, v, p.friction);
            V x_h, v_h, x_f, v_f;
            LawLanes<QuarticLaw>::doubled_step(s, f, p.friction, p.accuracy, x, v, a, x_h, v_h, x_f,
                                               v_f);
            x = extrapolated(x_h, x_h - x_f);
            v = extrapolated(v_h, v_h - v_f);
            sine = s.e;
        }
        std::memcpy(x0, &x, sizeof x);
        std::memcpy(v0, &v, sizeof v);
        for (int i = 0; i < LANES; ++i) sum += x0[i] + v0[i];  // every lane's work is used
    }
    return sum;
}
[[gnu::flatten, gnu::target("avx512f")]] double floor_avx512(const SimParams& p, FloorSines& s) {
    return floor_body<Pack<V8, 2>>(p, s);
}
[[gnu::flatten, gnu::target("avx2")]] double floor_avx2(const SimParams& p, FloorSines& s) {
    return floor_body<Pack<V4, 4>>(p, s);
}
[[gnu::flatten]] double floor_baseline(const SimParams& p, FloorSines& s) {
    return floor_body<Pack<V2, 8>>(p, s);
}
// The floor on the path the sweep takes (lane_path: the widest this machine runs).
double machine_floor(const SimParams& p, FloorSines& s) {
    switch (lane_path) {
        case LanePath::avx512:
            return floor_avx512(p, s);
        case LanePath::avx2:
            return floor_avx2(p, s);
        case LanePath::baseline:
            break;
    }
    return floor_baseline(p, s);
}

double previous_seconds = 0;
unsigned previous_workers = 1;

void BM_constant_sweep(benchmark::State& state, double accuracy, Way way) {
    platform::Machine machine;
    platform::set_current(&machine);
    machine.set_worker_threads(host::usable_cpus());
    set_video_mode(0x12);
    params = DEFAULT_PARAMS;
    params.accuracy = accuracy;
    const unsigned workers = std::max(1u, sweep_workers());
    FloorSines floor_sines(params);
    std::vector<double> times;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        switch (way) {
            case Way::lockstep:
                run_sweep_lockstep(params, quartic_accel, workers);
                break;
            case Way::column_per_worker:
                run_sweep_parallel(params, quartic_accel, integrate_fixed, workers);
                break;
            case Way::plain_parallel:
                plain_parallel_sweep(workers);
                break;
            case Way::lockstep_one_thread:
                run_sweep_lockstep(params, quartic_accel, 0);
                break;
            case Way::lockstep_one_thread_baseline: {
                const LanePath widest = lane_path;
                lane_path = LanePath::baseline;
                run_sweep_lockstep(params, quartic_accel, 0);
                lane_path = widest;
                break;
            }
            case Way::sequential:
                run_sweep_sequential(params, quartic_accel, integrate_fixed);
                break;
            case Way::floor:
                benchmark::DoNotOptimize(machine_floor(params, floor_sines));
                break;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double seconds = times[times.size() / 2];
    // Each ratio is the lockstep's advantage over the way timed with it.
    if (previous_seconds > 0) {
        if (way == Way::column_per_worker || way == Way::plain_parallel || way == Way::sequential ||
            way == Way::lockstep_one_thread_baseline)
            state.counters["lockstep_speedup"] = seconds / previous_seconds;
        // On all workers, against the floor shared out over as many.
        if (way == Way::floor)
            state.counters["lockstep_over_floor"] = previous_seconds / (seconds / previous_workers);
    }
    if (way == Way::lockstep || way == Way::lockstep_one_thread) {
        previous_seconds = seconds;
        previous_workers = way == Way::lockstep ? workers : 1;
    }
    state.counters["workers"] =
        way == Way::lockstep || way == Way::column_per_worker || way == Way::plain_parallel
            ? workers
            : 0;
    params = DEFAULT_PARAMS;
    platform::set_current(nullptr);
}

#define SIDE_BY_SIDE(name, accuracy, way, iterations)         \
    BENCHMARK_CAPTURE(BM_constant_sweep, name, accuracy, way) \
        ->Unit(benchmark::kMillisecond)                       \
        ->Iterations(iterations)                              \
        ->Apply(three_medians)

SIDE_BY_SIDE(accuracy_0_001_lockstep, 0.001, Way::lockstep, 5);
SIDE_BY_SIDE(accuracy_0_001_column_per_worker, 0.001, Way::column_per_worker, 3);
SIDE_BY_SIDE(accuracy_0_001_lockstep_again, 0.001, Way::lockstep, 5);
SIDE_BY_SIDE(accuracy_0_001_plain_parallel, 0.001, Way::plain_parallel, 3);
SIDE_BY_SIDE(accuracy_0_0001_lockstep, 0.0001, Way::lockstep, 1);
SIDE_BY_SIDE(accuracy_0_0001_column_per_worker, 0.0001, Way::column_per_worker, 1);
SIDE_BY_SIDE(accuracy_0_0001_lockstep_again, 0.0001, Way::lockstep, 1);
SIDE_BY_SIDE(accuracy_0_0001_plain_parallel, 0.0001, Way::plain_parallel, 1);
SIDE_BY_SIDE(accuracy_0_0001_lockstep_before_floor, 0.0001, Way::lockstep, 1);
SIDE_BY_SIDE(accuracy_0_0001_floor, 0.0001, Way::floor, 1);
SIDE_BY_SIDE(one_thread_0_001_lockstep, 0.001, Way::lockstep_one_thread, 1);
SIDE_BY_SIDE(one_thread_0_001_sequential, 0.001, Way::sequential, 1);
SIDE_BY_SIDE(one_thread_0_001_lockstep_after, 0.001, Way::lockstep_one_thread, 1);
SIDE_BY_SIDE(one_thread_0_001_lockstep_baseline, 0.001, Way::lockstep_one_thread_baseline, 1);
SIDE_BY_SIDE(one_thread_0_001_lockstep_again, 0.001, Way::lockstep_one_thread, 1);
SIDE_BY_SIDE(one_thread_0_001_floor, 0.001, Way::floor, 1);

}  // namespace
