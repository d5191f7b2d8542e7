// The optimised drivers against a straightforward build of the same algorithm, with its own
// RK4 stages written out here and the force law called through its pointer: every plotter
// call, every force evaluation a counting law sees, every key test and the result must be the
// same, bit for bit. A run that would never reach its end time (a state no longer finite, a
// step shrunk to 0 that can never grow again) must stop at the first pass where that happens,
// so that the program returns with the graph drawn so far instead of spinning on one point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "common/console.h"
#include "dynamics/bit_cast.h"
#include "dynamics/roots.h"
#include "platform/machine.h"
#include "tests/support/test_host.h"

namespace {

struct Call {
    uint64_t t, x, v, a;  // bit patterns: -0 against +0 and NaN payloads count
    bool operator==(const Call&) const = default;
};

Call call_of(double t, double x, double v, double a) {
    return {dynamics::bit_cast<uint64_t>(t), dynamics::bit_cast<uint64_t>(x),
            dynamics::bit_cast<uint64_t>(v), dynamics::bit_cast<uint64_t>(a)};
}

std::vector<Call> plotted;
std::vector<Call> evaluated;  // (t, x, v, result) of every force evaluation
AccelFn inner_accel = quartic_accel;
// At every key test the test may change the parameters, as a host's hook can; the next
// pass must see the new values.
void (*meddle)(uint64_t key_tests) = nullptr;

void recording_plot(const SimParams&, double t, double x, double v, double a) {
    plotted.push_back(call_of(t, x, v, a));
}

double counting_accel(const SimParams& p, double t, double x, double v) {
    double a = inner_accel(p, t, x, v);
    evaluated.push_back(call_of(t, x, v, a));
    return a;
}

// ---- the straightforward reference: the plain loops, one call per evaluation ----
//
// The loops end only on the end time or Esc, or after `reference_pass_limit` passes. Where
// the end time would never come (a state that is no longer finite, a step that has shrunk to
// 0), the program ends the run itself, and the test checks against these per-pass records
// that it does so at the first pass where that happens.

struct PassEnd {
    size_t plots, evaluations;  // made so far
    long attempts;              // so far
    bool finite;                // the state after this pass
    double h;                   // the step the next pass would take
};
std::vector<PassEnd> reference_passes;
long reference_pass_limit = 0;

void end_pass(long attempts, double x, double v, double h) {
    reference_passes.push_back(
        {plotted.size(), evaluated.size(), attempts, std::isfinite(x) && std::isfinite(v), h});
}

// One classical RK4 step from (x, v) at t with step h, a1 = accel(p, t, x, v) given: the slopes
// kx of the position and kv of the velocity at the four stages, in the order of operations the
// drivers promise (so the results agree bit for bit), x_out stored before the last
// evaluation. Written out here, not taken from the program, so that a fault in the program's
// stages shows as a difference.
void reference_rk4(double x, double v, double a1, double t, double h, double& x_out, double& v_out,
                   AccelFn accel, const SimParams& p) {
    const double kx1 = v, kv1 = a1;
    const double kx2 = v + (h / 2) * kv1;
    const double kv2 = accel(p, t + h / 2, x + (h / 2) * kx1, kx2);
    const double kx3 = v + (h / 2) * kv2;
    const double kv3 = accel(p, t + h / 2, x + (h / 2) * kx2, kx3);
    const double kx4 = v + h * kv3;
    x_out = x + (((kx1 + kx4) + 2 * (kx2 + kx3)) * h) / 6;
    const double kv4 = accel(p, t + h, x + h * kx3, kx4);
    v_out = v + (((kv1 + kv4) + 2 * (kv2 + kv3)) * h) / 6;
}

int16_t reference_adaptive(const SimParams& params, AccelFn accel, PlotFn plot) {
    double t = 0, x = params.start_displacement, v = params.start_velocity, h = 0.1;
    int16_t k = 0;
    long attempts = 0;
    plot_track.has_prev = 0;
    do {
        double a = accel(params, t, x, v);
        double s_x = (std::fabs(x) + std::fabs(h * v)) + 1e-30;
        double s_v = (std::fabs(v) + std::fabs(h * a)) + 1e-30;
        if (t >= params.start_time) plot(params, t, x, v, a);
        if (((t + h) - params.start_time - params.duration) * (t + h) > 0)
            h = (params.start_time + params.duration) - t;
        double t_s = t, x_s = x, v_s = v, a_s = a, hh, d_x, d_v, e;
        do {
            ++attempts;
            t = t_s;
            hh = h / 2;
            double x_m, v_m, x_f, v_f;
            reference_rk4(x_s, v_s, a_s, t, hh, x_m, v_m, accel, params);
            t = t + hh;
            double a_m = accel(params, t, x_m, v_m);
            reference_rk4(x_m, v_m, a_m, t, hh, x, v, accel, params);
            t = t + hh;
            reference_rk4(x_s, v_s, a_s, t_s, h, x_f, v_f, accel, params);
            d_x = x - x_f;
            d_v = v - v_f;
            double e_x = std::fabs(d_x / s_x), e_v = std::fabs(d_v / s_v);
            e = (e_x > e_v ? e_x : e_v) / params.accuracy;
            if (e > 1) h = (0.9 * h) / root4(e);
        } while (e > 1);
        h = e > 6e-4 ? (0.9 * h) / root5(e) : 4 * h;
        x = x + d_x / 15;
        v = v + d_v / 15;
        if (key_available()) k = read_char();
        end_pass(attempts, x, v, h);
    } while ((params.start_time + params.duration) > t && k != 27 &&
             long(reference_passes.size()) < reference_pass_limit);
    return k == 27 ? -1 : 0;
}

int16_t reference_fixed(const SimParams& params, AccelFn accel, PlotFn plot) {
    double t = 0, x = params.start_displacement, v = params.start_velocity;
    const double h = params.accuracy, hh = h / 2;
    int16_t k = 0;
    plot_track.has_prev = 0;
    do {
        double a = accel(params, t, x, v);
        if (t >= params.start_time) plot(params, t, x, v, a);
        double t_s = t, x_s = x, v_s = v, a_s = a, x_m, v_m, x_f, v_f;
        reference_rk4(x_s, v_s, a_s, t, hh, x_m, v_m, accel, params);
        t = t + hh;
        double a_m = accel(params, t, x_m, v_m);
        reference_rk4(x_m, v_m, a_m, t, hh, x, v, accel, params);
        t = t + hh;
        reference_rk4(x_s, v_s, a_s, t_s, h, x_f, v_f, accel, params);
        x = x + (x - x_f) / 15;
        v = v + (v - v_f) / 15;
        if (key_available()) k = read_char();
        end_pass(long(reference_passes.size()) + 1, x, v, h);
    } while ((params.start_time + params.duration) > t && k != 27 &&
             long(reference_passes.size()) < reference_pass_limit);
    return k == 27 ? -1 : 0;
}

// ---- cases ----

void set_defaults(SimParams&) {}
void set_fixed_default(SimParams& p) {
    p.accuracy = 1e-3;
}
void set_offbeat(SimParams& p) {
    p.start_displacement = 0.5;
    p.start_velocity = -0.3;
    p.friction = 0.1;
    p.drive_force = 2.5;
    p.drive_frequency = 1.3;
    p.start_time = 3;
    p.duration = 20;
}
void set_offbeat_fixed(SimParams& p) {
    set_offbeat(p);
    p.accuracy = 3e-3;
}
void set_negative_accuracy(SimParams& p) {
    p.accuracy = -1;  // every attempt accepted, the step quadrupling up to the clamp
}
// Accuracies at which the error's quotient is not an ordinary number: zero (0/0 or x/0), the
// infinities (inf/inf), a NaN, and one so small that the quotient overflows.
void set_zero_accuracy(SimParams& p) {
    p.accuracy = 0;
}
void set_infinite_accuracy(SimParams& p) {
    p.accuracy = INFINITY;
}
void set_minus_infinite_accuracy(SimParams& p) {
    p.accuracy = -INFINITY;
}
void set_nan_accuracy(SimParams& p) {
    p.accuracy = NAN;
}
void set_overflowing_accuracy(SimParams& p) {
    p.accuracy = 5e-324;
}
// A free particle keeps its velocity exactly while its position picks up rounding: at
// accuracy 0 its first pass has a zero velocity error beside a non-zero position error, and
// the error must come out infinite (x/0, a rejection), not 0/0.
double free_accel(const SimParams&, double, double, double) {
    return 0;
}
void set_free_zero_accuracy(SimParams& p) {
    p.start_displacement = 0.3;
    p.start_velocity = 1;
    p.accuracy = 0;
}

// A new force and frequency every 37 key tests: a drive term kept from the last pass would
// be stale.
void change_drive(uint64_t calls) {
    if (calls % 37 == 0) {
        params.drive_force = 0.5 + double(calls % 5);
        params.drive_frequency = 0.7 + 0.1 * double(calls % 3);
    }
}
// At rest with no force the state stays exactly 0 and the sign of every zero comes from the
// force: a term kept for +0 reused for -0 shows in the acceleration's sign bit.
void set_zero_force_at_rest(SimParams& p) {
    p.drive_force = 0.0;
    p.duration = 5;
    p.accuracy = 1e-2;
}
void flip_zero_force(uint64_t calls) {
    params.drive_force = calls % 2 ? -0.0 : 0.0;
}

// How a run ends:
// - END_TIME: by the loop condition (end time reached), with the reference;
// - FIRST_PASS: after its first pass, whose step has shrunk to 0 and could never grow again
//   (an accuracy of 0, or one so small that the error overflows): one pass, result 0;
// - NOT_FINITE: at the end of the first pass whose state is no longer finite (a runaway
//   particle), with result 0 and the graph drawn up to there.
enum class End { END_TIME, FIRST_PASS, NOT_FINITE };

struct Case {
    const char* name;
    bool adaptive;
    AccelFn law;
    void (*setup)(SimParams&);
    void (*meddler)(uint64_t);
    End end = End::END_TIME;
};

const Case CASES[] = {
    {"adaptive quartic defaults", true, quartic_accel, set_defaults, nullptr},
    {"adaptive cubic defaults (runs away)", true, cubic_accel, set_defaults, nullptr,
     End::NOT_FINITE},
    {"adaptive quartic off-beat", true, quartic_accel, set_offbeat, nullptr},
    {"adaptive cubic off-beat", true, cubic_accel, set_offbeat, nullptr, End::NOT_FINITE},
    {"adaptive quartic negative accuracy", true, quartic_accel, set_negative_accuracy, nullptr,
     End::NOT_FINITE},
    {"adaptive quartic zero accuracy", true, quartic_accel, set_zero_accuracy, nullptr,
     End::FIRST_PASS},
    {"adaptive quartic infinite accuracy", true, quartic_accel, set_infinite_accuracy, nullptr,
     End::NOT_FINITE},
    {"adaptive cubic minus infinite accuracy", true, cubic_accel, set_minus_infinite_accuracy,
     nullptr, End::NOT_FINITE},
    {"adaptive quartic NaN accuracy", true, quartic_accel, set_nan_accuracy, nullptr,
     End::NOT_FINITE},
    {"adaptive free particle zero accuracy", true, free_accel, set_free_zero_accuracy, nullptr,
     End::FIRST_PASS},
    {"adaptive cubic overflowing accuracy", true, cubic_accel, set_overflowing_accuracy, nullptr,
     End::FIRST_PASS},
    {"adaptive quartic drive changed between passes", true, quartic_accel, set_defaults,
     change_drive},
    {"adaptive cubic zero force changing sign", true, cubic_accel, set_zero_force_at_rest,
     flip_zero_force},
    {"fixed quartic", false, quartic_accel, set_fixed_default, nullptr},
    {"fixed cubic (runs away)", false, cubic_accel, set_fixed_default, nullptr, End::NOT_FINITE},
    {"fixed quartic off-beat", false, quartic_accel, set_offbeat_fixed, nullptr},
    {"fixed cubic off-beat", false, cubic_accel, set_offbeat_fixed, nullptr, End::NOT_FINITE},
    {"fixed cubic drive changed between passes", false, cubic_accel, set_offbeat_fixed,
     change_drive, End::NOT_FINITE},
    {"fixed quartic zero force changing sign", false, quartic_accel, set_zero_force_at_rest,
     flip_zero_force},
};

struct Outcome {
    int16_t result;
    std::vector<Call> plots;
    std::vector<Call> evaluations;
    uint64_t key_tests;
};

class OptimisedDriverTest : public HostedMachineTest {
  protected:
    // At each key test: the case's meddling, then the alarm set for the next test.
    void SetUp() override {
        HostedMachineTest::SetUp();
        host.at_alarm = [this](uint64_t count) {
            if (meddle) meddle(count - first);
            machine.set_key_test_alarm(count + 1);
        };
    }
    void TearDown() override {
        params = DEFAULT_PARAMS;
        meddle = nullptr;
        HostedMachineTest::TearDown();
    }

    Outcome run(const Case& c, Integrator driver, AccelFn accel) {
        params = DEFAULT_PARAMS;
        c.setup(params);
        meddle = c.meddler;
        plotted.clear();
        evaluated.clear();
        uint64_t tests_before = machine.key_tests();
        first = tests_before;
        machine.set_key_test_alarm(tests_before + 1);
        int16_t result = driver(params, accel, recording_plot);
        return {result, plotted, evaluated, machine.key_tests() - tests_before};
    }
    uint64_t first = 0;  // key-test count at the start of the run
};

TEST_F(OptimisedDriverTest, SameCallsAsTheStraightforwardAlgorithm) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        AccelFn law = c.law;
        Integrator ours = c.adaptive ? integrate_adaptive : integrate_fixed;
        Integrator reference = c.adaptive ? reference_adaptive : reference_fixed;
        inner_accel = law;

        Outcome fast = run(c, ours, law);  // the law's own instantiation (or its pointer)
        Outcome counted = run(c, ours, counting_accel);  // the pointer path
        const long passes = long(counted.key_tests);     // one key test a pass
        ASSERT_GT(passes, 0);
        // One pass more than the program made shows whether the plain loop would go on.
        reference_passes.clear();
        reference_pass_limit = passes + 1;
        Outcome expected = run(c, reference, counting_accel);
        ASSERT_GE(long(reference_passes.size()), passes);
        const PassEnd& last = reference_passes[size_t(passes - 1)];

        EXPECT_EQ(fast.result, counted.result);
        EXPECT_EQ(fast.key_tests, counted.key_tests);
        EXPECT_TRUE(fast.plots == counted.plots) << "plotter calls differ";
        EXPECT_TRUE(fast.evaluations.empty()) << "the law itself was called through the wrapper";

        // The program's calls are the reference's up to the end of the program's last pass.
        ASSERT_GT(last.plots, 0u);
        EXPECT_TRUE(counted.plots == std::vector<Call>(expected.plots.begin(),
                                                       expected.plots.begin() + long(last.plots)))
            << "plotter calls differ";
        EXPECT_TRUE(counted.evaluations ==
                    std::vector<Call>(expected.evaluations.begin(),
                                      expected.evaluations.begin() + long(last.evaluations)))
            << "force evaluations differ";
        // Eleven a pass, ten more for each rejected attempt.
        long retries = c.adaptive ? last.attempts - passes : 0;
        EXPECT_EQ(long(counted.evaluations.size()), 11 * passes + 10 * retries);

        switch (c.end) {
            case End::END_TIME:
                EXPECT_EQ(long(reference_passes.size()), passes) << "the program ended early";
                EXPECT_EQ(counted.result, expected.result);
                for (const PassEnd& pass : reference_passes) EXPECT_TRUE(pass.finite);
                break;
            case End::FIRST_PASS:
                EXPECT_EQ(passes, 1);
                EXPECT_EQ(reference_passes[0].h, 0.0);
                EXPECT_EQ(counted.result, 0);
                break;
            case End::NOT_FINITE:
                EXPECT_FALSE(last.finite);
                for (long k = 0; k + 1 < passes; ++k)
                    EXPECT_TRUE(reference_passes[size_t(k)].finite) << "pass " << k + 1;
                EXPECT_EQ(counted.result, 0);
                break;
        }
    }
}

}  // namespace
