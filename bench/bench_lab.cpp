// The Lab's science runs: one orbit-diagram column (F = 7.5, 100 periods of transient, 100
// strobes) by the 8th-order method with its dense-output strobe, against GSL's rk8pd stepping
// exactly to each strobe at the same tolerance (which gives both the same global error: see
// docs/lab.md), one column per thread in both; 64 columns on one thread, one at a time and
// in SIMD lanes, against rk8pd's; the whole diagram on every thread; and a small Lyapunov
// plane.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "lab/runs.h"

#ifdef VORTREL_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>
#endif

namespace {

constexpr int TRANSIENT = 100, SAMPLES = 100;

lab::RunSetup column_setup(double tolerance) {
    lab::RunSetup setup;
    setup.kind = lab::Kind::orbit;
    setup.width = 1;
    setup.from = setup.to = 7.5;
    setup.transient = TRANSIENT;
    setup.samples = SAMPLES;
    setup.tol = {tolerance, tolerance};
    return setup;
}

void BM_LabColumn(benchmark::State& state) {
    const lab::RunSetup setup = column_setup(std::pow(10.0, -double(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(lab::run_tile(setup, 0).samples.data());
    state.SetItemsProcessed(state.iterations() * (TRANSIENT + SAMPLES));
}
BENCHMARK(BM_LabColumn)->Arg(9)->Arg(11)->Unit(benchmark::kMillisecond);

#ifdef VORTREL_HAVE_GSL
int well(double t, const double y[], double dy[], void* force) {
    dy[0] = y[1];
    dy[1] = -0.05 * y[1] - y[0] * y[0] * y[0] + *static_cast<double*>(force) * std::sin(t);
    return GSL_SUCCESS;
}

// One column of drive amplitude F by rk8pd, stepped exactly to each strobe; the sum of its
// kept strobes.
double gsl_column(double F, double tolerance) {
    gsl_odeiv2_system system{well, nullptr, 2, &F};
    gsl_odeiv2_driver* driver =
        gsl_odeiv2_driver_alloc_y_new(&system, gsl_odeiv2_step_rk8pd, 1e-3, tolerance, tolerance);
    double t = 0, y[2] = {1, 0}, kept = 0;
    for (int k = 1; k < TRANSIENT + SAMPLES; ++k) {
        gsl_odeiv2_driver_apply(driver, &t, k * lab::TWO_PI, y);
        if (k >= TRANSIENT) kept += y[0];
    }
    gsl_odeiv2_driver_free(driver);
    return kept;
}

void BM_GslRk8pdColumn(benchmark::State& state) {
    const double tolerance = std::pow(10.0, -double(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(gsl_column(7.5, tolerance));
    state.SetItemsProcessed(state.iterations() * (TRANSIENT + SAMPLES));
}
BENCHMARK(BM_GslRk8pdColumn)->Arg(9)->Arg(11)->Unit(benchmark::kMillisecond);

// The 64 columns of BM_LabColumnsOneThread by rk8pd, one after another on one thread.
void BM_GslRk8pdColumnsOneThread(benchmark::State& state) {
    const double tolerance = std::pow(10.0, -double(state.range(0)));
    constexpr int COLUMNS = 64;
    for (auto _ : state)
        for (int c = 0; c < COLUMNS; ++c)
            benchmark::DoNotOptimize(gsl_column(12.0 * c / (COLUMNS - 1), tolerance));
    state.counters["per_column"] = benchmark::Counter(
        COLUMNS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GslRk8pdColumnsOneThread)->Arg(9)->Arg(11)->Unit(benchmark::kMillisecond);
#endif

// Columns of F over [0, 12] on one thread, one at a time (range 1: 0) or in lanes (1), per
// column: the diagram's cost on one core. Range 0 picks the tolerance: 1e-9 and 1e-11, rk8pd's
// below, and 7e-10 and 7e-12, where the Lab's global error over the first 20 periods is no
// larger than rk8pd's at 1e-9 and 1e-11 (docs/lab.md: at equal tolerance it is up to a third
// larger).
constexpr double TOLERANCES[] = {1e-9, 7e-10, 1e-11, 7e-12};

void BM_LabColumnsOneThread(benchmark::State& state) {
    const double tolerance = TOLERANCES[state.range(0)];
    lab::RunSetup setup = column_setup(tolerance);
    setup.width = 64;
    setup.from = 0;
    setup.to = 12;
    for (auto _ : state) {
        if (state.range(1))
            benchmark::DoNotOptimize(lab::run_tiles(setup, 1).size());
        else
            for (int c = 0; c < setup.width; ++c)
                benchmark::DoNotOptimize(lab::run_tile(setup, c).samples.size());
    }
    state.counters["per_column"] = benchmark::Counter(
        setup.width, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    char label[48];
    std::snprintf(label, sizeof label, "%s, tolerance %g", state.range(1) ? "lanes" : "alone",
                  tolerance);
    state.SetLabel(label);
}
BENCHMARK(BM_LabColumnsOneThread)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A 640-column diagram of F from 0 to 12 on every thread.
void BM_LabDiagram640(benchmark::State& state) {
    lab::RunSetup setup = column_setup(1e-11);
    setup.width = 640;
    setup.from = 0;
    setup.to = 12;
    const int threads = int(std::thread::hardware_concurrency());
    for (auto _ : state) benchmark::DoNotOptimize(lab::run_tiles(setup, threads).size());
}
BENCHMARK(BM_LabDiagram640)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 64 x 48 Lyapunov plane of F and w, on every thread.
void BM_LabLyapunovPlane(benchmark::State& state) {
    lab::RunSetup setup;
    setup.kind = lab::Kind::plane;
    setup.width = 64;
    setup.height = 48;
    setup.tol = {1e-9, 1e-9};
    const int threads = int(std::thread::hardware_concurrency());
    for (auto _ : state) benchmark::DoNotOptimize(lab::run_tiles(setup, threads).size());
}
BENCHMARK(BM_LabLyapunovPlane)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
