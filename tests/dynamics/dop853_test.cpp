// The 8th-order method against problems with known solutions: its order of convergence, the
// accuracy of its step control, and the dense output between steps.
#include "dynamics/dop853.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// x'' = -x with x(0) = 1, v(0) = 0: x = cos t, v = -sin t.
struct Harmonic {
    void operator()(double, const double* y, double* dy) const {
        dy[0] = y[1];
        dy[1] = -y[0];
    }
};

// y' = y cos t, y(0) = 1: y = exp(sin t), a time-dependent right-hand side.
struct ExpSin {
    void operator()(double t, const double* y, double* dy) const { dy[0] = y[0] * std::cos(t); }
};

double fixed_step_error(double h, double end) {
    dynamics::Dop853<2, Harmonic> solver(Harmonic{}, 0.0, {1.0, 0.0}, {});
    const int steps = int(std::lround(end / h));
    for (int n = 0; n < steps; ++n) EXPECT_TRUE(solver.step_fixed(h));
    return std::fabs(solver.y()[0] - std::cos(solver.t()));
}

TEST(Dop853, ConvergesAtOrderEight) {
    // Halving the step divides the global error by about 2^8, over steps large enough that
    // rounding stays far below the error (1e-11 at the smallest). A wrong coefficient in the
    // tableau drops the order to 1-5.
    double previous = fixed_step_error(1.0, 20.0);
    for (double h : {0.5, 0.25}) {
        const double error = fixed_step_error(h, 20.0);
        const double order = std::log2(previous / error);
        EXPECT_GT(order, 7.6) << "h = " << h;
        EXPECT_LT(order, 8.4) << "h = " << h;
        previous = error;
    }
}

TEST(Dop853, StepControlMeetsTheTolerance) {
    for (double tol : {1e-6, 1e-9, 1e-12}) {
        dynamics::Dop853<2, Harmonic> solver(Harmonic{}, 0.0, {1.0, 0.0}, {tol, tol});
        std::array<double, 2> y;
        ASSERT_TRUE(solver.advance_to(20.0, y));
        // The global error after about three periods stays within a small multiple of the
        // tolerance, and tighter tolerances take more steps.
        EXPECT_LT(std::fabs(y[0] - std::cos(20.0)), 50 * tol) << tol;
        EXPECT_LT(std::fabs(y[1] + std::sin(20.0)), 50 * tol) << tol;
    }
    dynamics::Dop853<2, Harmonic> loose(Harmonic{}, 0.0, {1.0, 0.0}, {1e-6, 1e-6});
    dynamics::Dop853<2, Harmonic> tight(Harmonic{}, 0.0, {1.0, 0.0}, {1e-12, 1e-12});
    std::array<double, 2> y;
    ASSERT_TRUE(loose.advance_to(20.0, y));
    ASSERT_TRUE(tight.advance_to(20.0, y));
    EXPECT_GT(tight.steps(), 3 * loose.steps());
}

TEST(Dop853, DenseOutputIsAccurateInsideEverySteps) {
    // Large steps at a tight tolerance: every interior point the dense output gives is as
    // good as the step ends are (its order is 7, the steps' 8).
    dynamics::Dop853<2, Harmonic> solver(Harmonic{}, 0.0, {1.0, 0.0}, {1e-11, 1e-11});
    int checked = 0;
    double worst = 0, longest = 0;
    while (solver.t() < 30) {
        ASSERT_TRUE(solver.step());
        const double t0 = solver.t_prev(), t1 = solver.t();
        longest = std::max(longest, t1 - t0);
        for (double f : {0.1, 0.25, 0.5, 0.77, 0.9}) {
            const double t = t0 + f * (t1 - t0);
            const auto y = solver.at(t);
            worst = std::max(worst, std::fabs(y[0] - std::cos(t)));
            worst = std::max(worst, std::fabs(y[1] + std::sin(t)));
            ++checked;
        }
    }
    EXPECT_GT(longest, 0.2);  // the steps are long: the interpolation has work to do
    EXPECT_GT(checked, 50);
    EXPECT_LT(worst, 1e-9);
}

TEST(Dop853, DenseOutputConvergesAtOrderSeven) {
    // At a fixed step h the interpolant's error mid-step shrinks by about 2^7 to 2^8 per
    // halving (the local error of a 7th-order interpolant is O(h^8)).
    auto mid_error = [](double h) {
        dynamics::Dop853<1, ExpSin> solver(ExpSin{}, 0.0, {1.0}, {});
        EXPECT_TRUE(solver.step_fixed(h));
        // The step's own error taken out: the interpolant against the step's end-point
        // solution is what is measured, at 0.37 h where no node sits.
        const double t = 0.37 * h;
        return std::fabs(solver.at(t)[0] - std::exp(std::sin(t)));
    };
    const double e1 = mid_error(1.0), e2 = mid_error(0.5), e3 = mid_error(0.25);
    EXPECT_GT(std::log2(e1 / e2), 6.5);
    EXPECT_GT(std::log2(e2 / e3), 6.5);
    EXPECT_LT(e3, 1e-10);
}

TEST(Dop853, AStrobeAtAStepEndIsThatStep) {
    dynamics::Dop853<2, Harmonic> solver(Harmonic{}, 0.0, {1.0, 0.0}, {1e-10, 1e-10});
    ASSERT_TRUE(solver.step());
    const auto end = solver.at(solver.t());
    EXPECT_EQ(end[0], solver.y()[0]);
    EXPECT_EQ(end[1], solver.y()[1]);
}

}  // namespace
