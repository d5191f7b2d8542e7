// The largest Lyapunov exponent from the tangent-linear equations against the classic
// two-trajectory estimate (a neighbour 1e-8 away, renormalised every drive period) along the
// very same orbit, and the exponent's sign against the period the plane detects.
#include <gtest/gtest.h>

#include <cmath>

#include "lab/runs.h"

namespace {

TEST(Lyapunov, TangentExponentMatchesTwoTrajectories) {
    lab::RunSetup setup;
    setup.kind = lab::Kind::plane;
    setup.transient = 100;
    setup.samples = 2000;
    setup.tol = {1e-11, 1e-11};
    const dynamics::WellParams ueda;  // b = 0.05, F = 7.5, w = 1: chaotic
    const lab::PlanePoint point = lab::plane_point(setup, ueda);
    EXPECT_EQ(point.period, 0);

    // The orbit plane_point follows, made again step for step (the same system, tolerance and
    // renormalisations), with a neighbour started from it every period.
    dynamics::Dop853<4, lab::TangentSystem> orbit(lab::TangentSystem{ueda}, 0.0,
                                                  {1.0, 0.0, 1.0, 0.0}, setup.tol);
    const double period = lab::TWO_PI, d0 = 1e-8;
    std::array<double, 4> y = {1.0, 0.0, 1.0, 0.0};
    double ux = 1, uv = 0, sum = 0;
    for (int64_t k = 1; k <= setup.transient + setup.samples; ++k) {
        const std::array<double, 4> before = y;
        ASSERT_TRUE(orbit.advance_to(double(k) * period, y));
        if (k > setup.transient) {
            dynamics::Dop853<2, dynamics::WellSystem> neighbour(
                dynamics::WellSystem{ueda}, double(k - 1) * period,
                {before[0] + d0 * ux, before[1] + d0 * uv}, setup.tol);
            std::array<double, 2> z;
            ASSERT_TRUE(neighbour.advance_to(double(k) * period, z));
            const double dx = z[0] - y[0], dv = z[1] - y[1], d = std::sqrt(dx * dx + dv * dv);
            sum += std::log(d / d0);
            ux = dx / d;
            uv = dv / d;
        }
        orbit.scale_from(2, 1 / std::sqrt(y[2] * y[2] + y[3] * y[3]));
    }
    const double two_trajectories = sum / (double(setup.samples) * period);
    EXPECT_GT(point.lyapunov, 0.05);
    EXPECT_NEAR(point.lyapunov, two_trajectories, 0.02 * two_trajectories);
}

TEST(Lyapunov, SignAgreesWithThePeriodAcrossAPlane) {
    // F from 0.5 to 12 and w from 0.6 to 1.4 on a coarse grid: periodic pixels have a negative
    // exponent, chaotic ones a positive one, and the grid holds both. The transient is long
    // enough for the slowest of these to settle (near a bifurcation the exponent is close to
    // 0 and the motion takes hundreds of periods to show its period: at F = 9.91, w = 1.17 a
    // period 3 contracts by e^-0.004 a period and repeats to 1e-5 only after more than a
    // thousand).
    lab::RunSetup setup;
    setup.kind = lab::Kind::plane;
    setup.param = 'F';
    setup.from = 0.5;
    setup.to = 12;
    setup.param2 = 'w';
    setup.from2 = 0.6;
    setup.to2 = 1.4;
    setup.width = 12;
    setup.height = 8;
    setup.transient = 3000;
    setup.samples = 200;
    setup.tol = {1e-9, 1e-9};
    int periodic = 0, chaotic = 0;
    for (const lab::Tile& tile : lab::run_tiles(setup, 4))
        for (const lab::PlanePoint& p : tile.points) {
            ASSERT_GE(p.period, 0) << "F = " << p.a << ", w = " << p.c;
            if (p.period > 0) {
                ++periodic;
                EXPECT_LT(p.lyapunov, 0)
                    << "period " << p.period << " at F = " << p.a << ", w = " << p.c;
            } else {
                ++chaotic;
                EXPECT_GT(p.lyapunov, 0) << "chaotic at F = " << p.a << ", w = " << p.c;
            }
        }
    EXPECT_GT(periodic, 10);
    EXPECT_GT(chaotic, 5);
}

}  // namespace
