// The drive term's sine: drive_sin against std::sin per call, at arguments near 1e3, 1e6, 1e7
// and 1e8 (consecutive calls 1e-3 apart, as w t runs in a long run). Natively the two are the
// same function, so the pair shows the wrapper costs nothing; the browser build's figures come
// from bench/web/drive_sine_timing.cpp under node, where drive_sin has its own reduction.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/medians.h"
#include "chaoplot/drive_sine.h"

namespace {

template <class Sine>
void sines_from(benchmark::State& state, Sine sine) {
    const double start = static_cast<double>(state.range(0));
    double x = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sine(x));
        x += 1e-3;
        if (x > start + 1e3) x = start;
    }
}

void BM_library_sin(benchmark::State& state) {
    sines_from(state, [](double x) { return std::sin(x); });
}
void BM_drive_sin(benchmark::State& state) {
    sines_from(state, [](double x) { return drive_sin(x); });
}

}  // namespace

BENCHMARK(BM_library_sin)
    ->Arg(1000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(100000000)
    ->Apply(five_medians);
BENCHMARK(BM_drive_sin)
    ->Arg(1000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(100000000)
    ->Apply(five_medians);
