// Timing of drive_sin against std::sin for the browser build, where Google Benchmark is not
// available: a plain program to run under node (natively, bench/bench_drive_sine.cpp measures
// the same with Google Benchmark). Two tables: nanoseconds per call near 1e3, 1e6, 1e7 and
// 1e8 (consecutive arguments 1e-3 apart, as w t runs), and nanoseconds per step of a
// constant-step run on the quartic law (the program's doubled RK4 step: five sines and the
// three RK4 steps' arithmetic) from t = 1e3, 1e6, 1e7, 1e8. Build and run from the tree's root:
//   export NODE_PATH=/usr/share/nodejs
//   em++ -std=c++20 -O2 -ffp-contract=off -I. -o timing.js bench/web/drive_sine_timing.cpp
//       dynamics/drive_sine.cpp dynamics/drive_sine_tables.cpp                (one line)
//   node --no-experimental-fetch timing.js
// Natively (g++ -std=c++20 -O2 -ffp-contract=off -I. ... the same sources) it gives the native
// figures to compare with: drive_sin is the same C++ on both, std::sin each C library's.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "dynamics/drive_sine.h"
#include "dynamics/force_laws.h"
#include "dynamics/rk4.h"

// force_laws.h declares the program-wide parameters; this program reads only its own.
SimParams params{};

namespace {

constexpr int ROUNDS = 7;
constexpr int CALLS = 2'000'000;
constexpr int STEPS = 500'000;

using Clock = std::chrono::steady_clock;

// Added to every loop's start, so that the compiler cannot reuse one round's result for the
// next (a loop of library sines is a pure function of its start to it).
volatile double start_offset = 0.0;

double library_sin(double x) {
    return std::sin(x);
}

// The loops are functions of their own, called once per round: the browser's engine moves a
// function to its optimised code only on a later call, so the first round warms it up and the
// best round is the optimised code's.
template <double (*Sine)(double)>
[[gnu::noinline]] double sum_of_sines(double start) {
    double sum = 0.0;
    for (int i = 0; i < CALLS; ++i) sum += Sine(start + i * 1e-3);
    return sum;
}

// A constant-step run of x'' + b x' + x^3 = F sin(w t), step h: per step, two RK4 steps of h/2
// and one of h from the same state, as the program's step doubling makes them, the drive
// terms of equal times shared.
template <double (*Sine)(double)>
[[gnu::noinline]] double run_steps(double start) {
    const double b = 0.05, force = 7.5, w = 1.0, h = 0.01;
    auto accel = [=](double drive, double x, double v) {
        return drive + QuarticLaw::rest(x, v, b);
    };
    double t = start, x = 1.0, v = 0.0;
    double a = Sine(w * t) * force + QuarticLaw::rest(x, v, b);
    double check = 0.0;
    for (int i = 0; i < STEPS; ++i) {
        const double hh = h / 2, q = hh / 2;
        const double t_m = t + hh, t_e = t_m + hh, t_f = t + h;
        const double d_q1 = Sine(w * (t + q)) * force, d_m = Sine(w * t_m) * force;
        const double d_q2 = Sine(w * (t_m + q)) * force, d_e = Sine(w * t_e) * force;
        const double d_f = Sine(w * t_f) * force;
        double x_m, v_m, x_e, v_e, x_f, v_f;
        auto at = [&](double drive) {
            return [&, drive](double x_k, double v_k) { return accel(drive, x_k, v_k); };
        };
        rk4_stages(x, v, a, hh, at(d_q1), at(d_m), x_m, v_m);
        rk4_stages(x_m, v_m, accel(d_m, x_m, v_m), hh, at(d_q2), at(d_e), x_e, v_e);
        rk4_stages(x, v, a, h, at(d_m), at(d_f), x_f, v_f);
        check += x_f - x_e;
        t = t_e;
        x = x_e;
        v = v_e;
        a = accel(d_e, x, v);
    }
    return check + x + v;
}

template <class Loop>
double best_ns(Loop loop, double start, int count, double& sink) {
    double best = INFINITY;
    for (int round = 0; round < ROUNDS; ++round) {
        const auto begin = Clock::now();
        sink += loop(start + start_offset);
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
        if (ns / count < best) best = ns / count;
    }
    return best;
}

}  // namespace

int main() {
    double sink = 0.0;
    std::printf("%-8s %14s %14s %14s %14s\n", "from", "sin ns/call", "drive_sin", "sin ns/step",
                "drive_sin");
    for (double start : {1e3, 1e6, 1e7, 1e8}) {
        const double call_library = best_ns(sum_of_sines<library_sin>, start, CALLS, sink);
        const double call_drive = best_ns(sum_of_sines<drive_sin>, start, CALLS, sink);
        const double step_library = best_ns(run_steps<library_sin>, start, STEPS, sink);
        const double step_drive = best_ns(run_steps<drive_sin>, start, STEPS, sink);
        std::printf("%-8g %14.1f %14.1f %14.1f %14.1f\n", start, call_library, call_drive,
                    step_library, step_drive);
    }
    // Printed so that no loop's result goes unused.
    std::printf("(checksum %g)\n", sink);
    return 0;
}
