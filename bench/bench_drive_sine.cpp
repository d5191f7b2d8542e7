// The drive term's sine: drive_sin (correctly rounded, dynamics/drive_sine.h) against the C
// library's std::sin, side by side, at arguments near 1, 1e3, 1e6, 1e7 and 1e8 (consecutive
// calls 1e-3 apart, as w t runs in a long run):
// - throughput: independent calls, as a step's five sines are;
// - latency: each call's argument depends on the last call's result;
// - the accurate path's share: how many arguments in a million the fast evaluation leaves to
//   accurate_sin (counter "accurate_per_million"), and accurate_sin's own cost.
// The browser build's figures come from bench/web/drive_sine_timing.cpp under node.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/medians.h"
#include "dynamics/drive_sine.h"

namespace {

template <class Sine>
void throughput(benchmark::State& state, Sine sine) {
    const double start = static_cast<double>(state.range(0));
    double x = start, sum = 0;
    for (auto _ : state) {
        sum += sine(x);
        x += 1e-3;
        if (x > start + 1e3) x = start;
    }
    benchmark::DoNotOptimize(sum);
}

template <class Sine>
void latency(benchmark::State& state, Sine sine) {
    const double start = static_cast<double>(state.range(0));
    double x = start, last = 0;
    for (auto _ : state) {
        // The next argument waits for this sine (its result, scaled to nothing, is added).
        last = sine(x + last * 0x1p-60);
        x += 1e-3;
        if (x > start + 1e3) x = start;
    }
    benchmark::DoNotOptimize(last);
}

double library_sin(double x) {
    return std::sin(x);
}

void BM_library_sin_throughput(benchmark::State& state) {
    throughput(state, library_sin);
}
void BM_drive_sin_throughput(benchmark::State& state) {
    throughput(state, drive_sin);
}
void BM_library_sin_latency(benchmark::State& state) {
    latency(state, library_sin);
}
void BM_drive_sin_latency(benchmark::State& state) {
    latency(state, drive_sin);
}

// One million consecutive arguments from the start: how many the fast evaluation leaves to
// the accurate path.
void BM_accurate_share(benchmark::State& state) {
    const double start = static_cast<double>(state.range(0));
    long undecided = 0, calls = 0;
    for (auto _ : state) {
        double x = start;
        for (int i = 0; i < 1'000'000; ++i, x += 1e-3) {
            double out;
            if (x < 0x1p-26 || !drive_sine::fast_sin(x, out)) ++undecided;
        }
        calls += 1'000'000;
    }
    state.counters["accurate_per_million"] = 1e6 * static_cast<double>(undecided) / calls;
}

void BM_accurate_sin(benchmark::State& state) {
    const double start = static_cast<double>(state.range(0));
    double x = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(drive_sine::accurate_sin(x));
        x += 1e-3;
    }
}

void arguments(benchmark::internal::Benchmark* b) {
    for (const long start : {1L, 1000L, 1000000L, 10000000L, 100000000L}) b->Arg(start);
    five_medians(b);
}

}  // namespace

BENCHMARK(BM_library_sin_throughput)->Apply(arguments);
BENCHMARK(BM_drive_sin_throughput)->Apply(arguments);
BENCHMARK(BM_library_sin_latency)->Apply(arguments);
BENCHMARK(BM_drive_sin_latency)->Apply(arguments);
BENCHMARK(BM_accurate_share)->Arg(1)->Arg(1000)->Arg(10000000)->Iterations(1);
BENCHMARK(BM_accurate_sin)->Arg(1000)->Arg(100000000)->Apply(five_medians);
