// The step control's roots on every build: MPFR's correctly rounded fourth and fifth roots of
// a table of values (arguments of every scale, among them ones where the C libraries' pow
// round differently), pow's special values, and the exact midpoint comparison on midpoints
// whose power is an exact double. The wide comparison with MPFR is native
// (roots_mpfr_test.cpp).
#include "dynamics/roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dynamics/bit_cast.h"

namespace {

struct RootCase {
    double x, fourth, fifth;
};

constexpr RootCase ROOTS[] = {
    {0x0.0000000000001p-1022, 0x1.6a09e667f3bcdp-269, 0x1.2611186bae675p-215},
    {0x1p-1022, 0x1.6a09e667f3bcdp-256, 0x1.8406003b2ae5cp-205},
    {0x1.8p-950, 0x1.90a9620ee37f6p-238, 0x1.159ff126bab41p-190},
    {0x1.3a92a30553261p-11, 0x1.408781a582cc5p-3, 0x1.d07903891afddp-3},  // 6e-4
    {0x1.cf309fbef17f2p-10, 0x1.a3e3a58ff05d6p-3, 0x1.203ba9f3f88b9p-2},
    {0x1.0a3538264c40ap-31, 0x1.336d7026e7a0ap-8, 0x1.c1389a6737e7cp-7},
    {0x1.2030f471cd6fcp-5, 0x1.bb7a850fa2bfbp-2, 0x1.06230a7fd1827p-1},
    {0x1.75ada8992b86dp+3, 0x1.d93c30053b9d5p+0, 0x1.a2837a2f26c78p+0},
    {0x1p-1, 0x1.ae89f995ad3adp-1, 0x1.bdb8cdadbe12p-1},
    {0x1p+0, 0x1p+0, 0x1p+0},
    {0x1.8p+0, 0x1.1b4f819c2ff81p+0, 0x1.159ff126bab41p+0},
    {0x1p+1, 0x1.306fe0a31b715p+0, 0x1.2611186bae675p+0},
    {0x1p+4, 0x1p+1, 0x1.bdb8cdadbe12p+0},
    {0x1p+5, 0x1.306fe0a31b715p+1, 0x1p+1},
    {0x1.2a05f2p+33, 0x1.3c3a4edfa9759p+8, 0x1.9p+6},  // 1e10
    {0x1p+1000, 0x1p+250, 0x1p+200},
    {0x1.fffffffffffffp+1023, 0x1p+256, 0x1.bdb8cdadbe12p+204},
};

uint64_t bits(double x) {
    return dynamics::bit_cast<uint64_t>(x);
}

TEST(Roots, CorrectlyRoundedAtEveryScale) {
    for (const RootCase& c : ROOTS) {
        EXPECT_EQ(bits(root4(c.x)), bits(c.fourth)) << std::hexfloat << c.x;
        EXPECT_EQ(bits(root5(c.x)), bits(c.fifth)) << std::hexfloat << c.x;
    }
}

TEST(Roots, SpecialValuesAsPow) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {0.0, -0.0}) {
        EXPECT_EQ(bits(root4(x)), bits(0.0));
        EXPECT_EQ(bits(root5(x)), bits(0.0));
    }
    for (const double x : {inf, -inf}) {  // pow(-inf, y) is +inf for y > 0, not an odd integer
        EXPECT_EQ(root4(x), inf);
        EXPECT_EQ(root5(x), inf);
    }
    for (const double x : {-1.0, -0x1p-1074, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(root4(x))) << x;
        EXPECT_TRUE(std::isnan(root5(x))) << x;
    }
}

// The midpoint m = a + 2^-53 above a in [1, 2): m^n = a^n (1 + 2^-53 / a)^n, which doubles a few
// ulps below and above compare below and above (the exact check against MPFR's powers of
// midpoints is native).
TEST(Roots, MidpointComparisonSeesWhichSide) {
    for (const int n : {4, 5}) {
        for (const double a : {1.0, 1.25, 1.9999999999999998}) {
            const double near = std::pow(a, n) * (1 + n * 0x1p-53 / a);  // within 2 ulps
            double below = near, above = near;
            for (int i = 0; i < 8; ++i) {
                below = std::nextafter(below, 0.0);
                above = std::nextafter(above, 64.0);
            }
            EXPECT_EQ(roots::compare_midpoint_power(a, n, below), 1) << a;
            EXPECT_EQ(roots::compare_midpoint_power(a, n, above), -1) << a;
        }
    }
}

}  // namespace
