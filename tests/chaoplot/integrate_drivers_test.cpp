// The adaptive and the constant-step integration drivers: what they hand the plotter, how
// they end, how many force evaluations they make, and how they take keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "common/console.h"
#include "dynamics/rk4.h"
#include "dynamics/roots.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr double ENDLESS = 1e99;
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

struct Plotted {
    double t, x, v, a;
    long evaluations_before;  // force evaluations made before this plotter call
};

// A force law that counts and records its calls around one of the real ones.
AccelFn inner_accel = quartic_accel;
long evaluations = 0;
std::vector<double> evaluation_times;
std::vector<Plotted> plotted;

double counting_accel(const SimParams& p, double t, double x, double v) {
    ++evaluations;
    evaluation_times.push_back(t);
    return inner_accel(p, t, x, v);
}

void recording_plot(const SimParams&, double t, double x, double v, double a) {
    plotted.push_back({t, x, v, a, evaluations});
}

struct State {
    double x, v;
};

// The first step from t = 0 of the quartic law as the drivers take it: two half steps and a
// full step of rk4_step, the difference added back a fifteenth.
State first_extrapolated_step(double x0, double v0, double h) {
    double hh = h / 2, a0 = quartic_accel(params, 0, x0, v0);
    double x_m, v_m, x, v, x_f, v_f;
    rk4_step(x0, v0, a0, 0, hh, x_m, v_m, quartic_accel, params);
    rk4_step(x_m, v_m, quartic_accel(params, hh, x_m, v_m), hh, hh, x, v, quartic_accel, params);
    rk4_step(x0, v0, a0, 0, h, x_f, v_f, quartic_accel, params);
    return {x + (x - x_f) / 15, v + (v - v_f) / 15};
}

class DriverTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        params = DEFAULT_PARAMS;
        plot_track = {};
        inner_accel = quartic_accel;
        // Cases of a table share one machine: leave no key of the last case behind.
        while (key_available()) read_char();
        key_tests_at_start = machine.key_tests();
        evaluations = 0;
        evaluation_times.clear();
        plotted.clear();
    }
    void TearDown() override {
        params = DEFAULT_PARAMS;
        MachineTest::TearDown();
    }
    int16_t run(Integrator integrator) {
        plot_track.has_prev = -1;  // a driver must clear it
        int16_t result = integrator(params, counting_accel, recording_plot);
        EXPECT_EQ(plot_track.has_prev, 0);
        return result;
    }
    uint64_t key_tests() const { return machine.key_tests() - key_tests_at_start; }
    double last_evaluation_time() const {
        double latest = -INFINITY;
        for (double t : evaluation_times) latest = std::max(latest, t);
        return latest;
    }
    uint64_t key_tests_at_start = 0;
};

// ---- adaptive driver ----

TEST_F(DriverTest, AdaptiveDefaultsEndAtFifty) {
    EXPECT_EQ(run(integrate_adaptive), 0);
    ASSERT_GT(plotted.size(), 10u);
    const Plotted& first = plotted.front();
    EXPECT_EQ(first.t, 0);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.v, 0);
    EXPECT_EQ(first.a, 0);
    for (size_t i = 1; i < plotted.size(); ++i) EXPECT_GT(plotted[i].t, plotted[i - 1].t);
    // The last step is clamped onto t = 50; the state there is not plotted.
    EXPECT_LT(plotted.back().t, 50);
    EXPECT_NEAR(last_evaluation_time(), 50, 1e-12);
    // One key test per pass; one evaluation for a and ten per attempt.
    EXPECT_EQ(key_tests(), plotted.size());
    EXPECT_EQ((evaluations - long(plotted.size())) % 10, 0);
    EXPECT_GE(evaluations, 11 * long(plotted.size()));
}

// With the default drive of 1 the particle of the cubic basin crosses the barrier and runs
// away: its state overflows near t = 4.64 and the run ends there, as if at its end.
TEST_F(DriverTest, AdaptiveCubicDefaultsRunAwayAndEnd) {
    inner_accel = cubic_accel;
    EXPECT_EQ(run(integrate_adaptive), 0);
    ASSERT_FALSE(plotted.empty());
    EXPECT_EQ(plotted[0].t, 0);
    EXPECT_EQ(plotted[0].a, 0);
    EXPECT_LT(plotted.back().t, 5);
    EXPECT_GT(std::fabs(plotted.back().x), 1e100);
}

TEST_F(DriverTest, AdaptiveZeroDurationIsOnePassOfElevenEvaluations) {
    params.start_displacement = 0.5;
    params.start_velocity = -0.25;
    params.duration = 0;
    EXPECT_EQ(run(integrate_adaptive), 0);
    ASSERT_EQ(plotted.size(), 1u);
    EXPECT_EQ(plotted[0].t, 0);
    EXPECT_EQ(plotted[0].x, 0.5);
    EXPECT_EQ(plotted[0].v, -0.25);
    EXPECT_EQ(plotted[0].a, quartic_accel(params, 0, 0.5, -0.25));
    EXPECT_EQ(evaluations, 11);
    for (double t : evaluation_times) EXPECT_EQ(t, 0);
}

TEST_F(DriverTest, AdaptiveEndBeforeZeroStepsBackOnce) {
    struct Case {
        double start_time, duration;
        size_t plots;
    } cases[] = {{-1, -1, 1}, {0, -0.5, 1}, {1, -3, 0}, {-3, 2.5, 1}};
    for (const Case& c : cases) {
        SetUp();
        params.start_time = c.start_time;
        params.duration = c.duration;
        EXPECT_EQ(run(integrate_adaptive), 0) << c.start_time << " " << c.duration;
        EXPECT_EQ(plotted.size(), c.plots) << c.start_time << " " << c.duration;
        EXPECT_EQ(key_tests(), 1u);
        for (double t : evaluation_times) {
            EXPECT_LE(t, 0);
            EXPECT_GE(t, c.start_time + c.duration);
        }
    }
}

TEST_F(DriverTest, AdaptiveLaterStartTimeOnlyDelaysPlotting) {
    EXPECT_EQ(run(integrate_adaptive), 0);
    std::vector<Plotted> whole = plotted;

    SetUp();
    params.start_time = 10;
    params.duration = 40;  // same end, so the same passes
    EXPECT_EQ(run(integrate_adaptive), 0);
    size_t skip = 0;
    while (whole[skip].t < 10) ++skip;
    ASSERT_GT(skip, 0u);
    ASSERT_EQ(plotted.size(), whole.size() - skip);
    EXPECT_GT(plotted[0].t, 10);  // the first accepted state at or after t0, not t0 itself
    for (size_t i = 0; i < plotted.size(); ++i) {
        EXPECT_EQ(plotted[i].t, whole[i + skip].t);
        EXPECT_EQ(plotted[i].x, whole[i + skip].x);
        EXPECT_EQ(plotted[i].v, whole[i + skip].v);
    }
}

// A negative accuracy accepts every attempt (e <= 0): the step quadruples from 0.1 each pass
// until the end clamp takes the last one onto t = 3.
TEST_F(DriverTest, AdaptiveStepQuadruplesWhenTheErrorIsSmall) {
    params.accuracy = -1;
    params.duration = 3;
    EXPECT_EQ(run(integrate_adaptive), 0);
    const double starts[] = {0, 0.1, 0.5, 2.1};
    ASSERT_EQ(plotted.size(), std::size(starts));
    for (size_t i = 0; i < plotted.size(); ++i) EXPECT_DOUBLE_EQ(plotted[i].t, starts[i]);
    EXPECT_EQ(evaluations, 11 * 4);
    EXPECT_NEAR(last_evaluation_time(), 3, 1e-12);
}

// With a tight accuracy the first pass rejects h = 0.1 several times. Its result must be
// exactly what one attempt with the final h makes from the start state.
TEST_F(DriverTest, AdaptiveRetryRestartsFromTheSavedState) {
    params.start_displacement = 1;
    params.start_velocity = 0.5;
    params.accuracy = 1e-11;
    params.duration = 1;
    EXPECT_EQ(run(integrate_adaptive), 0);
    ASSERT_GE(plotted.size(), 2u);
    long first_pass = plotted[1].evaluations_before - plotted[0].evaluations_before;
    long attempts = (first_pass - 1) / 10;
    EXPECT_EQ(first_pass, 1 + 10 * attempts);
    EXPECT_GE(attempts, 2);

    double h = plotted[1].t;  // (0 + h/2) + h/2
    State first = first_extrapolated_step(1, 0.5, h);
    EXPECT_EQ(plotted[1].x, first.x);
    EXPECT_EQ(plotted[1].v, first.v);
    EXPECT_EQ(plotted[1].a, quartic_accel(params, h, plotted[1].x, plotted[1].v));
}

// The accept rule: an attempt whose scaled error e is above 1 is retried with
// h = (0.9 h) / e^0.25; e = 1 and below is accepted. The first attempt's error is worked out
// here from rk4_step and the error scales, and the accuracy chosen to put e where wanted.
TEST_F(DriverTest, AdaptiveAcceptsAnErrorUpToOneAndRetriesAbove) {
    const double x0 = 0.5, v0 = 0, h = 0.1;
    double a0 = quartic_accel(params, 0, x0, v0);
    double s_x = (std::fabs(x0) + std::fabs(h * v0)) + 1e-30;
    double s_v = (std::fabs(v0) + std::fabs(h * a0)) + 1e-30;
    double x_m, v_m, x, v, x_f, v_f;
    rk4_step(x0, v0, a0, 0, h / 2, x_m, v_m, quartic_accel, params);
    rk4_step(x_m, v_m, quartic_accel(params, h / 2, x_m, v_m), h / 2, h / 2, x, v, quartic_accel,
             params);
    rk4_step(x0, v0, a0, 0, h, x_f, v_f, quartic_accel, params);
    double e_x = std::fabs((x - x_f) / s_x), e_v = std::fabs((v - v_f) / s_v);
    const double error = e_x > e_v ? e_x : e_v;  // e times the accuracy
    ASSERT_GT(error, 0);

    for (double wanted : {0.5, 1.0, 1.01, 1.5, 1.99, 3.0}) {
        SetUp();
        params.start_displacement = x0;
        params.accuracy = error / wanted;
        const double e = error / params.accuracy;
        if (wanted == 1.0) {
            ASSERT_EQ(e, 1.0);
        }
        EXPECT_EQ(run(integrate_adaptive), 0);
        ASSERT_GE(plotted.size(), 2u);
        long first_pass = plotted[1].evaluations_before - plotted[0].evaluations_before;
        if (e > 1) {
            // One retry, whose shorter step (error about e * 0.9^5 / e^1.25 < 1) is accepted.
            double retried = (0.9 * h) / root4(e);
            EXPECT_EQ(first_pass, 21) << "e = " << e;
            EXPECT_EQ(plotted[1].t, retried / 2 + retried / 2) << "e = " << e;
        } else {
            EXPECT_EQ(first_pass, 11) << "e = " << e;
            EXPECT_EQ(plotted[1].t, h) << "e = " << e;
        }
    }
}

TEST_F(DriverTest, EscEndsARunAndOtherKeysAreSwallowed) {
    struct Case {
        std::vector<std::pair<uint8_t, uint8_t>> keys;
        size_t passes, keys_left;
    } cases[] = {
        {{{27, 0x01}}, 1, 0},
        {{{'a', 0x1E}, {27, 0x01}}, 2, 0},
        {{{0, 0x3B}, {27, 0x01}}, 3, 0},  // F1: 0, then its scan code, each a pass
        {{{'q', 0x10}, {'w', 0x11}, {27, 0x01}, {'e', 0x12}}, 3, 1},
    };
    for (Integrator driver : {integrate_adaptive, integrate_fixed}) {
        for (const Case& c : cases) {
            SetUp();
            params.duration = ENDLESS;
            params.accuracy = 0.01;
            for (auto [character, scan] : c.keys) press(character, scan);
            EXPECT_EQ(run(driver), -1);
            EXPECT_EQ(plotted.size(), c.passes);
            EXPECT_EQ(machine.keys_queued(), c.keys_left);
        }
    }
}

// A driver runs on the record it is given, and every plotter call gets that same record: a
// run on a copy of the parameters keeps to the copy's start, end and step, whatever the
// program's record says.
std::vector<const SimParams*> records_plotted;
void record_plotting(const SimParams& p, double t, double x, double v, double a) {
    records_plotted.push_back(&p);
    recording_plot(p, t, x, v, a);
}

TEST_F(DriverTest, RunsOnTheRecordItIsGivenAndPlotsWithIt) {
    for (Integrator driver : {integrate_adaptive, integrate_fixed}) {
        SetUp();
        records_plotted.clear();
        SimParams own = DEFAULT_PARAMS;
        own.start_time = 1;
        own.duration = 2;
        own.accuracy = 0.125;
        params.start_time = NOT_A_NUMBER;  // a run on these would plot nothing
        params.duration = NOT_A_NUMBER;
        params.accuracy = NOT_A_NUMBER;
        const SimParams program_record = params;
        EXPECT_EQ(driver(own, counting_accel, record_plotting), 0);
        ASSERT_FALSE(plotted.empty());
        EXPECT_GE(plotted.front().t, 1);
        EXPECT_LT(plotted.back().t, 3);
        if (driver == integrate_fixed) {
            EXPECT_EQ(plotted.front().t, 1);
            EXPECT_EQ(plotted.size(), 16u);  // 1, 1.125, ... 2.875
        }
        EXPECT_EQ(std::count(records_plotted.begin(), records_plotted.end(), &own),
                  std::ptrdiff_t(plotted.size()));
        EXPECT_EQ(std::memcmp(&params, &program_record, sizeof params), 0);
    }
}

TEST_F(DriverTest, EscInTheLastPassStillReturnsMinusOne) {
    for (Integrator driver : {integrate_adaptive, integrate_fixed}) {
        SetUp();
        params.duration = 0.001;
        params.accuracy = 0.01;
        press(27, 0x01);
        EXPECT_EQ(run(driver), -1);
        EXPECT_EQ(plotted.size(), 1u);
    }
}

// Values that leave the arithmetic undefined must still end: by themselves (0), or, where
// time crawls or cannot advance, by Esc (-1), read in the third pass after two other keys.
TEST_F(DriverTest, RunsEndForAnyParameters) {
    struct Case {
        const char* what;
        AccelFn law;
        double x0, accuracy, duration;
        int16_t adaptive, fixed;
    } cases[] = {
        {"cubic runaway", cubic_accel, 2, 1e-4, ENDLESS, 0, 0},
        {"cubic runaway, long steps", cubic_accel, 2, 0.5, ENDLESS, 0, 0},
        {"start not a number", quartic_accel, NOT_A_NUMBER, 1e-4, ENDLESS, 0, 0},
        {"accuracy not a number", quartic_accel, 0.5, NOT_A_NUMBER, ENDLESS, 0, 0},
        {"negative accuracy", quartic_accel, 0.5, -1, 50, 0, -1},
        {"zero accuracy", quartic_accel, 0.5, 0, ENDLESS, 0, -1},
        {"accuracy far below rounding", quartic_accel, 0.5, 1e-300, 50, -1, -1},
    };
    for (Integrator driver : {integrate_adaptive, integrate_fixed}) {
        for (const Case& c : cases) {
            SetUp();
            bool adaptive = driver == integrate_adaptive;
            int16_t expected = adaptive ? c.adaptive : c.fixed;
            inner_accel = c.law;
            params.start_displacement = c.x0;
            params.accuracy = c.accuracy;
            params.duration = c.duration;
            if (expected == -1) {
                type("ab");
                press(27, 0x01);
            }
            std::string what = std::string(c.what) + (adaptive ? " (adaptive)" : " (fixed)");
            EXPECT_EQ(run(driver), expected) << what;
            if (expected == -1) {
                EXPECT_EQ(key_tests(), 3u) << what;
            }
        }
    }
}

// An accuracy of 0 cannot be met: the first attempt's error is infinite and the step
// shrinks to 0, from which it could never grow again. The run ends after that pass.
TEST_F(DriverTest, AdaptiveZeroAccuracyEndsAfterOnePass) {
    params.accuracy = 0;
    params.start_displacement = 0.5;
    params.duration = ENDLESS;
    EXPECT_EQ(run(integrate_adaptive), 0);
    EXPECT_EQ(plotted.size(), 1u);
    EXPECT_EQ(key_tests(), 1u);
}

// ---- fixed-step driver ----

TEST_F(DriverTest, FixedStepCountFromTheSummedTime) {
    struct Case {
        double step, duration;
        long steps;
    } cases[] = {
        {0.25, 1, 4},  // exact in binary
        {0.1, 1, 10},  // twenty halves sum to just above 1
        {0.1, 3, 31},  // sixty sum to just below 3: one step more
        {0.2, 1, 6},   // ten sum to just below 1
        {0.1, 0, 1},   // t0 + D <= 0: one step
        {0.1, -2, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        params.accuracy = c.step;
        params.duration = c.duration;
        params.start_displacement = 0.3;
        EXPECT_EQ(run(integrate_fixed), 0) << c.step << " " << c.duration;
        EXPECT_EQ(long(plotted.size()), c.steps) << c.step << " " << c.duration;
        EXPECT_EQ(evaluations, 11 * c.steps);
        EXPECT_EQ(key_tests(), uint64_t(c.steps));
        // Time is the running sum of half steps.
        double t = 0;
        for (const Plotted& p : plotted) {
            EXPECT_EQ(p.t, t);
            t = (t + c.step / 2) + c.step / 2;
        }
    }
}

TEST_F(DriverTest, FixedStepMatchesTheDoubledStepWithCorrection) {
    params.accuracy = 0.05;
    params.start_displacement = 1.5;
    params.duration = 0.1;
    EXPECT_EQ(run(integrate_fixed), 0);
    ASSERT_EQ(plotted.size(), 2u);
    State first = first_extrapolated_step(1.5, 0, 0.05);
    EXPECT_EQ(plotted[1].x, first.x);
    EXPECT_EQ(plotted[1].v, first.v);
}

TEST_F(DriverTest, FixedFirstPlotIsTheFirstGridTimeAtOrAfterT0) {
    struct Case {
        double start_time, first_t;
        long steps_before;
    } cases[] = {{-1, 0, 0}, {0, 0, 0}, {0.3, 0.3, 3}, {0.7, 0.7000000000000001, 7}};
    for (const Case& c : cases) {
        SetUp();
        params.accuracy = 0.1;
        params.start_time = c.start_time;
        params.duration = 1;
        EXPECT_EQ(run(integrate_fixed), 0);
        ASSERT_FALSE(plotted.empty());
        EXPECT_EQ(plotted[0].t, c.first_t) << c.start_time;
        EXPECT_EQ(plotted[0].evaluations_before, 11 * c.steps_before + 1) << c.start_time;
    }
}

TEST_F(DriverTest, FixedZeroOrNegativeStepRunsUntilEsc) {
    struct Case {
        double step;
        size_t plots;  // t stays 0, or falls below t0 = 0 after the first step
    } cases[] = {{0, 3}, {-0.1, 1}};
    for (const Case& c : cases) {
        SetUp();
        params.accuracy = c.step;
        type("ab");
        press(27, 0x01);
        EXPECT_EQ(run(integrate_fixed), -1);
        EXPECT_EQ(plotted.size(), c.plots);
        EXPECT_EQ(key_tests(), 3u);
        for (const Plotted& p : plotted) EXPECT_EQ(p.t, 0);
    }
}

// ---- accuracy against an independent solution ----

// Classical RK4 on the vector (x, v) with a tiny constant step, written here without the
// driver's step doubling or error control; its global error at h = 1e-4 is far below 1e-9.
void reference_step(double t, double& x, double& v, double h) {
    auto f = [](double tt, double xx, double vv) {
        return params.drive_force * std::sin(params.drive_frequency * tt) - params.friction * vv -
               xx * xx * xx;
    };
    double k1x = v, k1v = f(t, x, v);
    double k2x = v + h / 2 * k1v, k2v = f(t + h / 2, x + h / 2 * k1x, v + h / 2 * k1v);
    double k3x = v + h / 2 * k2v, k3v = f(t + h / 2, x + h / 2 * k2x, v + h / 2 * k2v);
    double k4x = v + h * k3v, k4v = f(t + h, x + h * k3x, v + h * k3v);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
}

void reference_solution(double t_end, double& x, double& v) {
    x = params.start_displacement;
    v = params.start_velocity;
    const long steps = long(std::ceil(t_end / 1e-4));
    const double h = t_end / double(steps);
    for (long i = 0; i < steps; ++i) reference_step(double(i) * h, x, v, h);
}

// The end state of a run is never plotted. To see the state at t = 50 the force law moves the
// end on to 60 as soon as the clamped last step evaluates it at t = 50; the plotter then sees
// that state at the start of the next pass and ends the run with Esc.
double probing_accel(const SimParams& p, double t, double x, double v) {
    if (t == 50) params.duration = 60;
    return quartic_accel(p, t, x, v);
}

void probing_plot(const SimParams& p, double t, double x, double v, double a) {
    if (t > 49.999) {
        recording_plot(p, t, x, v, a);
        platform::current()->push_key(27, 0x01);
    }
}

TEST_F(DriverTest, AdaptiveAgreesWithAReferenceSolution) {
    EXPECT_EQ(integrate_adaptive(params, probing_accel, probing_plot), -1);
    params.duration = 50;
    ASSERT_EQ(plotted.size(), 1u);
    const Plotted& end = plotted[0];
    EXPECT_NEAR(end.t, 50, 1e-12);
    double x_ref, v_ref;
    reference_solution(end.t, x_ref, v_ref);
    // Step doubling holds each step's error to 1e-4 of |x| + |h v| (and |v| + |h a|);
    // over the run the errors of a few hundred steps add up, damped by the friction.
    EXPECT_NEAR(end.x, x_ref, 1e-4 * (std::fabs(x_ref) + 1));
    EXPECT_NEAR(end.v, v_ref, 1e-4 * (std::fabs(v_ref) + 1));
}

}  // namespace
