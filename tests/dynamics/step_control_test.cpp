// The adaptive driver's step control on its own: the limits its rules keep, on which the
// driver's termination rests, the error measure where a component is not a number or the
// state is zero, and the cut of the last step to the run's end.
#include "dynamics/step_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// An accepted step grows at most fourfold, and smoothly: just above the threshold the rule
// gives nearly what the fixed factor gives just below it. A rejected one shrinks by at least
// the safety factor (so the retry loop ends), down to 0 for an infinite error.
TEST(StepControl, GrowthAndShrinkStayWithinTheirBounds) {
    const double threshold = 6e-4;
    for (double e :
         {0.0, 1e-300, 1e-9, threshold, std::nextafter(threshold, 1.0), 1e-3, 0.1, 0.5, 1.0}) {
        double h = grown_step(0.25, e);
        EXPECT_GT(h, 0) << e;
        EXPECT_LE(h, 4 * 0.25) << e;
    }
    EXPECT_NEAR(grown_step(1, std::nextafter(threshold, 1.0)), grown_step(1, threshold), 0.04);
    EXPECT_EQ(grown_step(1, NOT_A_NUMBER), 4) << "an error that is not a number grows the step";

    for (double e : {std::nextafter(1.0, 2.0), 1.5, 16.0, 1e12, 1e300}) {
        double h = shrunk_step(0.25, e);
        EXPECT_LE(h, 0.9 * 0.25) << e;
        EXPECT_GE(h, 0) << e;
    }
    EXPECT_DOUBLE_EQ(shrunk_step(1, 16), 0.45);  // 0.9 / 16^(1/4)
    EXPECT_EQ(shrunk_step(1, INF), 0);
    EXPECT_FALSE(rejected(1.0));
    EXPECT_FALSE(rejected(NOT_A_NUMBER));
    EXPECT_TRUE(rejected(INF));
}

TEST(StepControl, ErrorMeasure) {
    // At rest with no force the scales are the floor alone, and no difference is no error.
    ErrorScale rest = error_scale(0, 0, 0, 0.1);
    EXPECT_GT(rest.x, 0);
    EXPECT_GT(rest.v, 0);
    EXPECT_EQ(scaled_error(0, 0, rest, 1e-4), 0);

    // Each component against its own scale: |x| + |h v| and |v| + |h a|.
    ErrorScale s = error_scale(-2, 4, -8, 0.5);  // s_x = 4, s_v = 8 (and the floor)
    EXPECT_DOUBLE_EQ(scaled_error(4e-4, 0, s, 1e-4), 1);
    EXPECT_DOUBLE_EQ(scaled_error(0, -8e-4, s, 1e-4), 1);
    EXPECT_DOUBLE_EQ(scaled_error(4e-4, -1.6e-3, s, 1e-4), 2);  // the larger of the two

    // The maximum is a comparison: a displacement error that is not a number gives way to the
    // velocity's, while one in the velocity is carried on.
    EXPECT_DOUBLE_EQ(scaled_error(NOT_A_NUMBER, 8e-4, s, 1e-4), 1);
    EXPECT_TRUE(std::isnan(scaled_error(4e-4, NOT_A_NUMBER, s, 1e-4)));
    // A zero accuracy: a zero error is not a number (accepted), any other is infinite.
    EXPECT_TRUE(std::isnan(scaled_error(0, 0, s, 0)));
    EXPECT_EQ(scaled_error(1e-20, 0, s, 0), INF);
}

TEST(StepControl, LastStepLandsOnTheEnd) {
    struct Case {
        double t, h, start_time, duration, expected;
    } cases[] = {
        {0, 0.1, 0, 50, 0.1},  // far from the end
        {49.95, 0.1, 0, 50, 50 - 49.95},
        {49.9, 0.1, 0, 50, 0.1},  // t + h is the end itself
        {0, 0.1, -3, 1, -2},      // the end lies before 0: the step turns back to it
        {0, 0.1, 0, 0, 0},        // nothing to integrate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(step_to_end(c.t, c.h, c.start_time, c.duration), c.expected);
    }
}

}  // namespace
