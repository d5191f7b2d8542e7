// The two force laws and the fourth-order step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dynamics/force_laws.h"
#include "dynamics/rk4.h"
#include "dynamics/sim_params.h"

namespace {

// Each test's parameters, all zero but what it sets.
class ForceLaw : public ::testing::Test {
  protected:
    SimParams params{};
};

TEST_F(ForceLaw, WellAndBarrierOfBothBasins) {
    params.drive_force = 0;
    struct Case {
        AccelFn accel;
        double x;
        double expected;
    } cases[] = {
        {cubic_accel, 0, 0},    {cubic_accel, 1, 0},   {cubic_accel, 2, 2},
        {cubic_accel, -1, 2},   {quartic_accel, 0, 0}, {quartic_accel, 1.5, -3.375},
        {quartic_accel, -2, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(c.accel(params, 3.0, c.x, 0), c.expected) << c.x;
}

TEST_F(ForceLaw, FrictionAndDriveTerms) {
    params.friction = 0.5;
    params.drive_force = 2;
    params.drive_frequency = 3;
    double drive = std::sin(3 * 0.7) * 2;
    EXPECT_DOUBLE_EQ(quartic_accel(params, 0.7, 1.2, -0.4), drive + (0.2 - 1.728));
    EXPECT_DOUBLE_EQ(cubic_accel(params, 0.7, 1.2, -0.4), drive + ((0.2 - 1.2) + 1.44));
    params.drive_frequency = 0;  // sin(0) = 0 whatever F is
    EXPECT_EQ(quartic_accel(params, 5, 0, 0), 0);
}

TEST_F(ForceLaw, QuarticIsOddWithoutDrive) {
    params.friction = 0.05;  // the friction term is odd too
    params.drive_force = 0;
    for (double x : {0.3, 1.7, -4.2})
        for (double v : {0.0, -0.9, 2.5}) {
            EXPECT_EQ(quartic_accel(params, 1.0, -x, -v), -quartic_accel(params, 1.0, x, v));
            EXPECT_EQ(quartic_accel(params, 1.0, x, v), quartic_accel(params, 99.0, x, v));  // no t
        }
}

// A force law that records where it was evaluated.
struct Call {
    double t, x, v;
};
std::vector<Call> calls;
double constant_force = 0;
double* watched = nullptr;  // a variable whose value is recorded at every call
std::vector<double> watched_values;

double recording_constant(const SimParams&, double t, double x, double v) {
    calls.push_back({t, x, v});
    if (watched) watched_values.push_back(*watched);
    return constant_force;
}

double recording_spring(const SimParams&, double t, double x, double v) {
    calls.push_back({t, x, v});
    return -x;
}

class Rk4Step : public ::testing::Test {
  protected:
    SimParams params{};  // handed to the recording laws, which read none of it
    void SetUp() override {
        calls.clear();
        watched = nullptr;
        watched_values.clear();
    }
};

TEST_F(Rk4Step, ExactForConstantAcceleration) {
    constant_force = -3.5;
    double x_out, v_out;
    rk4_step(1.25, 2.0, constant_force, 10.0, 0.5, x_out, v_out, recording_constant, params);
    EXPECT_DOUBLE_EQ(x_out, 1.25 + 0.5 * 2.0 + (-3.5) * 0.25 / 2);
    EXPECT_DOUBLE_EQ(v_out, 2.0 + 0.5 * -3.5);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].t, 10.25);
    EXPECT_EQ(calls[1].t, 10.25);
    EXPECT_EQ(calls[2].t, 10.5);
}

TEST_F(Rk4Step, ZeroStepKeepsTheStateAfterThreeCallsAtT) {
    constant_force = 7;
    double x_out, v_out;
    rk4_step(-0.3, 0.8, 7, 2.0, 0.0, x_out, v_out, recording_constant, params);
    EXPECT_EQ(x_out, -0.3);
    EXPECT_EQ(v_out, 0.8);
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& c : calls) EXPECT_EQ(c.t, 2.0);
}

// On x'' = -x one RK4 step applies the exponential's Taylor series up to h^4 exactly.
TEST_F(Rk4Step, FourthOrderOnTheHarmonicOscillator) {
    double h = 0.1, x_out, v_out;
    rk4_step(1, 0, -1, 0, h, x_out, v_out, recording_spring, params);
    EXPECT_NEAR(x_out, 1 - h * h / 2 + h * h * h * h / 24, 1e-16);
    EXPECT_NEAR(v_out, -h + h * h * h / 6, 1e-16);
    // The stage displacements x + hh v, x + hh v2, x + h v3.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].x, 1.0);
    EXPECT_DOUBLE_EQ(calls[1].x, 1 + 0.05 * -0.05);
    EXPECT_DOUBLE_EQ(calls[2].v, -0.1 * (1 + 0.05 * -0.05));
}

TEST_F(Rk4Step, OutputsMayAliasTheInputs) {
    double sx, sv;
    rk4_step(0.7, -0.2, -0.7, 1.0, 0.3, sx, sv, recording_spring, params);
    double x = 0.7, v = -0.2;
    rk4_step(x, v, -0.7, 1.0, 0.3, x, v, recording_spring, params);
    EXPECT_EQ(x, sx);
    EXPECT_EQ(v, sv);
    ASSERT_EQ(calls.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i + 3].x, calls[i].x);
}

TEST_F(Rk4Step, DisplacementIsStoredBeforeTheLastCall) {
    constant_force = 1;
    double x_out = -99, v_out;
    watched = &x_out;
    rk4_step(0, 1, 1, 0, 0.5, x_out, v_out, recording_constant, params);
    ASSERT_EQ(watched_values.size(), 3u);
    EXPECT_EQ(watched_values[0], -99);
    EXPECT_EQ(watched_values[1], -99);
    EXPECT_EQ(watched_values[2], x_out);
}

TEST_F(Rk4Step, UsesTheCallersStartAcceleration) {
    constant_force = 0;
    double x_out, v_out;
    rk4_step(0, 0, 6, 0, 1, x_out, v_out, recording_constant, params);  // a1 = 6, a2..a4 = 0
    EXPECT_DOUBLE_EQ(v_out, 1.0);
    EXPECT_DOUBLE_EQ(x_out, 1.0);  // v2 = 3 carries the wrong a1 into x
}

}  // namespace
