// Integration cost. The floor is the physics itself: eleven force evaluations a step, each
// with its own sine. Against it, the two drivers as the program calls them (keyboard poll
// included), per run and per accepted step, with and without a plotter drawing, and with
// the law behind an opaque pointer; then the endless phase-space run in steps per second, and
// GSL's rk4 and rk8pd evolve drivers on the same equation at the same final error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/medians.h"
#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "chaoplot/program.h"
#include "dynamics/drivers.h"
#include "dynamics/forces.h"
#include "planar/planar.h"
#include "platform/machine.h"

#ifdef VORTREL_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A machine made current for one benchmark, in the 640x480 mode the plotters draw in.
struct GraphicsScreen {
    GraphicsScreen() {
        platform::set_current(&machine);
        set_video_mode(0x12);
        params = DEFAULT_PARAMS;
    }
    ~GraphicsScreen() {
        params = DEFAULT_PARAMS;
        platform::set_current(nullptr);
    }
    platform::Machine machine;
};

void no_plot(const SimParams&, double, double, double, double) {}

long plot_calls = 0;
void counting_plot(const SimParams&, double, double, double, double) {
    ++plot_calls;
}

// The law through a pointer the drivers do not know: every evaluation pays its own sine.
double opaque_quartic(const SimParams& p, double t, double x, double v) {
    return quartic_accel(p, t, x, v);
}

// The law counting its calls: the pointer path makes every evaluation the run needs.
long law_evaluations = 0;
double counting_quartic(const SimParams& p, double t, double x, double v) {
    ++law_evaluations;
    return quartic_accel(p, t, x, v);
}

// ---- the floor ----

// Eleven evaluations a step at distinct times, each one a call of the force law with a real
// sine; DoNotOptimize on every time keeps the compiler from merging any of them.
double floor_steps(long steps, double h) {
    double t = 0, x = 0.5, v = 0, sum = 0;
    for (long i = 0; i < steps; ++i) {
        double a = 0;
        for (int k = 0; k < 11; ++k) {
            double t_k = t + k * (h / 11);
            benchmark::DoNotOptimize(t_k);
            a += quartic_accel(params, t_k, x, v);
        }
        sum += a;
        x = x + h * v;
        v = v + h * (a / 11);
        t = t + h;
    }
    return sum + x + v;
}

// As many steps as the fixed run below makes, over the same times 0 to 50 (the sine of a
// small argument is cheaper than that of a large one, so the times must match too).
constexpr long FLOOR_STEPS = 50000;

void BM_physics_floor(benchmark::State& state) {
    params = DEFAULT_PARAMS;
    Clock::time_point start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(floor_steps(FLOOR_STEPS, 50.0 / FLOOR_STEPS));
    double ns_per_step = seconds_since(start) * 1e9 / double(state.iterations()) / FLOOR_STEPS;
    state.counters["ns_per_step"] = ns_per_step;
    state.counters["ns_per_eval"] = ns_per_step / 11;
}
BENCHMARK(BM_physics_floor)->Unit(benchmark::kMillisecond)->Apply(five_medians);

// ---- our drivers ----

enum class Method { adaptive, fixed };

// Adaptive: the default plot (quartic basin, 0 to 50, accuracy 1e-4). Fixed: the same with
// the accuracy 1e-3 as step, 50000 steps.
void set_run(Method method) {
    params = DEFAULT_PARAMS;
    if (method == Method::fixed) params.accuracy = 1e-3;
}

Integrator driver_of(Method method) {
    return method == Method::adaptive ? integrate_adaptive : integrate_fixed;
}

long steps_of(Method method, AccelFn accel) {
    set_run(method);
    plot_calls = 0;
    driver_of(method)(params, accel, counting_plot);  // start time 0: one call per accepted step
    return plot_calls;
}

// Force evaluations of the run, its rejected attempts included.
long evaluations_of(Method method) {
    set_run(method);
    law_evaluations = 0;
    driver_of(method)(params, counting_quartic, no_plot);
    return law_evaluations;
}

// Each run is followed by the floor for as many steps over the same times, and the ratio is the
// median of the pairs: on a shared machine whose clock and load drift, only work timed side by side
// compares. The reported time is the run's alone. x_floor charges the adaptive run's rejected
// attempts to the driver; x_floor_evals compares with the floor for the evaluations the run
// makes, rejected attempts included (the floor's time is linear in its evaluations), which for
// the constant step is the same figure.
void BM_driver(benchmark::State& state, Method method, AccelFn accel, PlotFn plot) {
    GraphicsScreen screen;
    long steps = steps_of(method, accel);
    long evaluations = evaluations_of(method);
    set_run(method);
    Integrator run = driver_of(method);
    std::vector<double> ratios;
    double run_seconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(run(params, accel, plot));
        Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(floor_steps(steps, params.duration / double(steps)));
        double seconds = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(seconds);
        run_seconds += seconds;
        ratios.push_back(seconds / seconds_since(middle));
    }
    state.counters["steps"] = double(steps);
    state.counters["ns_per_step"] = run_seconds * 1e9 / double(state.iterations()) / double(steps);
    state.counters["x_floor"] = median(ratios);
    state.counters["x_floor_evals"] = median(ratios) * double(11 * steps) / double(evaluations);
}
BENCHMARK_CAPTURE(BM_driver, fixed, Method::fixed, quartic_accel, no_plot)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_driver, fixed_drawing, Method::fixed, quartic_accel, plot_displacement_time)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_driver, fixed_opaque_law, Method::fixed, opaque_quartic, no_plot)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_driver, adaptive, Method::adaptive, quartic_accel, no_plot)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_driver, adaptive_drawing, Method::adaptive, quartic_accel,
                  plot_displacement_time)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_driver, adaptive_opaque_law, Method::adaptive, opaque_quartic, no_plot)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(five_medians);

// ---- the endless phase-space run ----

// Pushes Esc when the key tests reach the alarm, which ends an endless run there.
class EscAtAlarm : public platform::Host {
  public:
    uint64_t now_ns() override { return 0; }
    void wait_until(uint64_t) override {}
    void wait_for_key() override { throw platform::ProgramExit{0, true}; }
    void on_frame(uint64_t) override {}
    void on_key_test_alarm(uint64_t) override { platform::current()->push_key(27, 0x01); }
    void write_stderr(const char*, size_t) override {}
};

// Graph type 2 as the menu runs it: adaptive, duration endless, drawing until Esc.
void BM_phase_space_endless(benchmark::State& state) {
    constexpr uint64_t STEPS = 200000;  // one key test per accepted step
    GraphicsScreen screen;
    EscAtAlarm host;
    screen.machine.set_host(&host);
    SimParams endless = params;
    endless.duration = ENDLESS_DURATION;
    for (auto _ : state) {
        screen.machine.set_key_test_alarm(screen.machine.key_tests() + STEPS);
        benchmark::DoNotOptimize(integrate_adaptive(endless, quartic_accel, plot_phase));
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(double(STEPS), benchmark::Counter::kIsIterationInvariantRate);
    screen.machine.set_host(nullptr);
}
BENCHMARK(BM_phase_space_endless)->Unit(benchmark::kMillisecond)->Apply(five_medians);

// ---- peers: GSL's evolve drivers on the same equation ----

#ifdef VORTREL_HAVE_GSL

struct Oscillator {
    double friction, force, frequency;
    long evaluations;
};

// x' = v, v' = F sin(w t) - b v - x^3, the quartic basin of the default plot.
int quartic_system(double t, const double y[], double dydt[], void* data) {
    Oscillator* o = static_cast<Oscillator*>(data);
    ++o->evaluations;
    dydt[0] = y[1];
    dydt[1] =
        std::sin(o->frequency * t) * o->force + ((-o->friction) * y[1] - (y[0] * y[0]) * y[0]);
    return GSL_SUCCESS;
}

struct State2 {
    double x, v;
};

double distance(State2 a, State2 b) {
    return std::hypot(a.x - b.x, a.v - b.v);
}

// One GSL integrator (stepper, y-control, evolve), allocated once and reset for every run.
class GslIntegrator {
  public:
    GslIntegrator(const gsl_odeiv2_step_type* type, double tolerance)
        : step_(gsl_odeiv2_step_alloc(type, 2)),
          control_(gsl_odeiv2_control_y_new(tolerance, tolerance)),
          evolve_(gsl_odeiv2_evolve_alloc(2)) {}
    ~GslIntegrator() {
        gsl_odeiv2_evolve_free(evolve_);
        gsl_odeiv2_control_free(control_);
        gsl_odeiv2_step_free(step_);
    }
    GslIntegrator(const GslIntegrator&) = delete;
    GslIntegrator& operator=(const GslIntegrator&) = delete;

    // From t = 0 at rest, first step 0.1 as ours, to t_end; the state there.
    State2 run(double t_end) {
        gsl_odeiv2_step_reset(step_);
        gsl_odeiv2_evolve_reset(evolve_);
        oscillator = {DEFAULT_PARAMS.friction, DEFAULT_PARAMS.drive_force,
                      DEFAULT_PARAMS.drive_frequency, 0};
        gsl_odeiv2_system system = {quartic_system, nullptr, 2, &oscillator};
        double t = 0, h = 0.1;
        double y[2] = {DEFAULT_PARAMS.start_displacement, DEFAULT_PARAMS.start_velocity};
        while (t < t_end) {
            if (gsl_odeiv2_evolve_apply(evolve_, control_, step_, &system, &t, t_end, &h, y) !=
                GSL_SUCCESS)
                break;
        }
        return {y[0], y[1]};
    }
    Oscillator oscillator{};

  private:
    gsl_odeiv2_step* step_;
    gsl_odeiv2_control* control_;
    gsl_odeiv2_evolve* evolve_;
};

// Our default adaptive run: its end time, its error there against a tight reference, and
// its force evaluations (rejected attempts included).
struct OurRun {
    double t_end;
    double error;
    long evaluations;
};

const OurRun& our_run() {
    static const OurRun run = [] {
        GraphicsScreen screen;
        RunEnd end{};
        LawForce<QuarticLaw> force(params);
        PlotTrack track{};
        adaptive_core(
            params, track, force, [](double, double, double, double) {}, [](int16_t&) {}, &end);
        State2 reference = GslIntegrator(gsl_odeiv2_step_rk8pd, 1e-14).run(end.t);
        OurRun r{end.t, distance({end.x, end.v}, reference), 0};
        // The same run through the pointer path, which counts every evaluation.
        law_evaluations = 0;
        integrate_adaptive(params, counting_quartic, no_plot);
        r.evaluations = law_evaluations;
        return r;
    }();
    return run;
}

// The tolerance (eps_abs = eps_rel) at which `type` ends with the error nearest to ours, on
// a grid of eight steps a decade.
double matched_tolerance(const gsl_odeiv2_step_type* type) {
    const OurRun& ours = our_run();
    State2 reference = GslIntegrator(gsl_odeiv2_step_rk8pd, 1e-14).run(ours.t_end);
    double best = 0, best_gap = INFINITY;
    for (int k = 8; k <= 112; ++k) {
        double tolerance = std::pow(10.0, -k / 8.0);
        double error = distance(GslIntegrator(type, tolerance).run(ours.t_end), reference);
        double gap = std::fabs(std::log(error / ours.error));
        if (gap < best_gap) {
            best_gap = gap;
            best = tolerance;
        }
    }
    return best;
}

// GSL's run and ours (integrate_adaptive as the program calls it, no plotter) are timed side
// by side, as the drivers and the floor are; the reported time is GSL's.
void BM_gsl_at_our_error(benchmark::State& state, const gsl_odeiv2_step_type* type) {
    const OurRun& ours = our_run();
    static const double rk4_tolerance = matched_tolerance(gsl_odeiv2_step_rk4);
    static const double rk8pd_tolerance = matched_tolerance(gsl_odeiv2_step_rk8pd);
    double tolerance = type == gsl_odeiv2_step_rk4 ? rk4_tolerance : rk8pd_tolerance;
    GslIntegrator gsl(type, tolerance);
    State2 reference = GslIntegrator(gsl_odeiv2_step_rk8pd, 1e-14).run(ours.t_end);
    double error = distance(gsl.run(ours.t_end), reference);
    long evaluations = gsl.oscillator.evaluations;
    GraphicsScreen screen;
    std::vector<double> ratios;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(gsl.run(ours.t_end));
        Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(integrate_adaptive(params, quartic_accel, no_plot));
        double seconds = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(seconds);
        ratios.push_back(seconds_since(middle) / seconds);
    }
    state.counters["tolerance"] = tolerance;
    state.counters["error_vs_ours"] = error / ours.error;
    state.counters["evals"] = double(evaluations);
    state.counters["our_evals"] = double(ours.evaluations);
    state.counters["ours_over_gsl"] = median(ratios);
}
BENCHMARK_CAPTURE(BM_gsl_at_our_error, rk4, gsl_odeiv2_step_rk4)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(five_medians);
BENCHMARK_CAPTURE(BM_gsl_at_our_error, rk8pd, gsl_odeiv2_step_rk8pd)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(five_medians);

#endif  // VORTREL_HAVE_GSL

}  // namespace
