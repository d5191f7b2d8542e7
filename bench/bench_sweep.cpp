// The bifurcation sweep (640 complete runs, one per column, drawn on the planar screen): the
// default one (adaptive), the same over ten times the duration (500, so that a sweep's fixed
// costs weigh a tenth as much) and a constant-step one (accuracy 0.001, 50000 steps a
// column), each sequential and on the workers the program uses (one per CPU this process may
// run on, as the launcher counts them: `taskset -c 0-3` measures four, beside the drawing
// thread). A
// parallel sweep reports its speed-up over the sequential sweep measured just before it in
// the same run, and that speed-up per worker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/medians.h"
#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "chaoplot/sweep.h"
#include "host/cpu_count.h"
#include "planar/planar.h"
#include "platform/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Kind { default_sweep, long_sweep, constant_sweep };

// The sequential sweep's median time of each kind, for the parallel one that follows.
double sequential_seconds[3] = {0, 0, 0};

void BM_sweep(benchmark::State& state, Kind kind, bool parallel) {
    platform::Machine machine;
    platform::set_current(&machine);
    machine.set_worker_threads(host::usable_cpus());
    set_video_mode(0x12);
    params = DEFAULT_PARAMS;
    Integrator run = integrate_adaptive;
    if (kind == Kind::long_sweep) params.duration = 500;
    if (kind == Kind::constant_sweep) {
        params.accuracy = 0.001;
        run = integrate_fixed;
    }
    unsigned workers = std::max(1u, sweep_workers());
    std::vector<double> times;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (parallel) {
            run_sweep_parallel(params, quartic_accel, run, workers);
        } else {
            run_sweep_sequential(params, quartic_accel, run);
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    double seconds = times[times.size() / 2];
    double& sequential = sequential_seconds[int(kind)];
    if (!parallel) {
        sequential = seconds;
    } else if (sequential > 0) {
        state.counters["speedup"] = sequential / seconds;
        state.counters["speedup_per_thread"] = sequential / seconds / workers;
    }
    state.counters["workers"] = parallel ? workers : 0;
    params = DEFAULT_PARAMS;
    platform::set_current(nullptr);
}
BENCHMARK_CAPTURE(BM_sweep, default_sequential, Kind::default_sweep, false)
    ->Unit(benchmark::kMillisecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_sweep, default_parallel, Kind::default_sweep, true)
    ->Unit(benchmark::kMillisecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_sweep, long_sequential, Kind::long_sweep, false)
    ->Unit(benchmark::kMillisecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_sweep, long_parallel, Kind::long_sweep, true)
    ->Unit(benchmark::kMillisecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_sweep, constant_0_001_sequential, Kind::constant_sweep, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(three_medians);
BENCHMARK_CAPTURE(BM_sweep, constant_0_001_parallel, Kind::constant_sweep, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(three_medians);

}  // namespace
