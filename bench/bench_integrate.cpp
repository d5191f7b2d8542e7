// Integration cost: the constant-step driver against a bare loop of the same force
// evaluations (the physics is the floor), and the default adaptive run with its plotter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "planar/planar.h"
#include "platform/machine.h"

namespace {

void no_plot(double, double, double, double) {}

// Eleven evaluations a step at the times and states a real step would touch them, summed
// so that none can be dropped.
double bare_physics(long steps, double h) {
    double t = 0, x = 0.5, v = 0, sum = 0;
    for (long i = 0; i < steps; ++i) {
        double a = 0;
        for (int k = 0; k < 11; ++k) a += quartic_accel(t + k * (h / 11), x, v);
        sum += a;
        x = x + h * v;
        v = v + h * a / 11;
        t = t + h;
    }
    return sum + x + v;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both loops are timed in every iteration, one after the other, and the ratio is taken of
// their fastest times: on a busy machine the minimum is the measure least disturbed by
// other work.
void BM_fixed_driver_vs_bare_physics(benchmark::State& state) {
    platform::Machine machine;
    platform::set_current(&machine);
    params = DEFAULT_PARAMS;
    params.start_displacement = 0.5;
    params.accuracy = 1e-3;
    params.duration = 20;  // 20,000 steps
    const long steps = 20000;
    double driver_best = 1e9, bare_best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(integrate_fixed(quartic_accel, no_plot));
        driver_best = std::min(driver_best, seconds_since(start));
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare_physics(steps, params.accuracy));
        bare_best = std::min(bare_best, seconds_since(start));
    }
    state.counters["driver_ms"] = driver_best * 1e3;
    state.counters["bare_ms"] = bare_best * 1e3;
    state.counters["ratio"] = driver_best / bare_best;  // target: at most 1.3
    params = DEFAULT_PARAMS;
    platform::set_current(nullptr);
}
BENCHMARK(BM_fixed_driver_vs_bare_physics)->Unit(benchmark::kMillisecond);

// The default plot: adaptive, quartic basin, displacement against time, 0 to 50.
void BM_adaptive_default_run(benchmark::State& state) {
    platform::Machine machine;
    platform::set_current(&machine);
    set_video_mode(0x12);
    params = DEFAULT_PARAMS;
    for (auto _ : state) {
        benchmark::DoNotOptimize(integrate_adaptive(quartic_accel, plot_displacement_time));
    }
    platform::set_current(nullptr);
}
BENCHMARK(BM_adaptive_default_run)->Unit(benchmark::kMicrosecond);  // target: under 2 ms

}  // namespace
