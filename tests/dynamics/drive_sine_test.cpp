// drive_sin on every build (natively and under node): the correctly rounded sine, bit for bit,
// of the hardest cases the search tool found (tests/dynamics/drive_sine_hard_cases.h, checked
// against MPFR by drive_sine_mpfr_test.cpp) and of the edges of its paths; the accurate path
// alone gives the same; and the sine is odd. The wide comparison with MPFR itself is native
// (drive_sine_mpfr_test.cpp): the browser build has no MPFR, and these tables carry its
// answers there.
#include "dynamics/drive_sine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "tests/dynamics/drive_sine_hard_cases.h"

namespace {

// Edges of the paths, with MPFR's correctly rounded sine: the subnormals and the small
// arguments returned as they are, the first arguments reduced, quarter turns (sin of the
// double nearest pi is that double's distance from pi), the switch to the integer reduction
// at 2^24, large and huge arguments (the last, 6381956970095103 * 2^797, is the double
// closest to a multiple of pi/2 relative to its size).
constexpr SineHardCase EDGES[] = {
    {0x0.0000000000001p-1022, 0x0.0000000000001p-1022},
    {0x1p-1022, 0x1p-1022},
    {0x1.fffffffffffffp-27, 0x1.fffffffffffffp-27},
    {0x1p-26, 0x1p-26},
    {0x1.921fb54442d18p-10, 0x1.921faaee6472dp-10},
    {0x1.921fb54442d18p-9, 0x1.921f8becca4bap-9},
    {0x1p-1, 0x1.eaee8744b05fp-2},
    {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1},
    {0x1p+0, 0x1.aed548f090ceep-1},
    {0x1.921fb54442d18p+0, 0x1p+0},
    {0x1p+1, 0x1.d18f6ead1b446p-1},
    {0x1.8p+1, 0x1.210386db6d55bp-3},
    {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},
    {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52},
    {0x1.9p+6, -0x1.03425b78c4db8p-1},
    {0x1.63p+8, -0x1.f9bd0307d1de3p-16},
    {0x1.9639p+16, -0x1.40efdf1eb8de7p-16},
    {0x1.e848p+19, -0x1.6664b2568d867p-2},
    {0x1.312dp+23, 0x1.aea414a8a3352p-2},
    {0x1.fffffffffffffp+23, -0x1.8f22f84d42da2p-1},
    {0x1p+24, -0x1.8f22f8433d6eep-1},
    {0x1.1c37937e08p+53, 0x1.8f334432ebba5p-1},
    {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1},
    {0x1p+1023, 0x1.205248cbdb76p-1},
    {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8},
    {0x1.6ac5b262ca1ffp+849, 0x1p+0},
};

uint64_t bits(double x) {
    return drive_sine::bits_of(x);
}

void expect_cases(const SineHardCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        for (const double sign : {1.0, -1.0}) {
            const double x = sign * cases[i].x, want = sign * cases[i].sine;
            EXPECT_EQ(bits(drive_sin(x)), bits(want)) << std::hexfloat << "x = " << x;
            EXPECT_EQ(bits(drive_sine::accurate_sin(x)), bits(want))
                << std::hexfloat << "x = " << x;
        }
    }
}

TEST(DriveSine, HardestCasesFoundAreCorrectlyRounded) {
    expect_cases(SINE_HARD_CASES, std::size(SINE_HARD_CASES));
}

TEST(DriveSine, EdgesOfEveryPathAreCorrectlyRounded) {
    expect_cases(EDGES, std::size(EDGES));
}

// Zeros keep their sign; infinities and NaN give a NaN, as the C library does.
TEST(DriveSine, ZerosInfinitiesAndNaN) {
    EXPECT_EQ(bits(drive_sin(0.0)), bits(0.0));
    EXPECT_EQ(bits(drive_sin(-0.0)), bits(-0.0));
    for (const double x :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(drive_sin(x))) << x;
        EXPECT_TRUE(std::isnan(drive_sine::accurate_sin(x))) << x;
    }
}

// Where the fast evaluation decides, it agrees with the accurate path; and the sine is odd
// whichever path answers. Random arguments over the whole range of doubles, log-uniform.
TEST(DriveSine, FastAndAccuratePathsAgreeAndTheSineIsOdd) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> exponent(-30.0, 1023.9);
    int decided = 0;
    for (int i = 0; i < 20'000; ++i) {
        const double x = std::exp2(exponent(gen));
        const double sine = drive_sin(x);
        ASSERT_EQ(bits(drive_sin(-x)), bits(-sine)) << std::hexfloat << x;
        ASSERT_EQ(bits(drive_sine::accurate_sin(x)), bits(sine)) << std::hexfloat << x;
        double fast;
        if (x >= 0x1p-26 && drive_sine::fast_sin(x, fast)) {
            ASSERT_EQ(bits(fast), bits(sine)) << std::hexfloat << x;
            ++decided;
        }
    }
    EXPECT_GT(decided, 19'000);  // the accurate path is the exception
}

}  // namespace
