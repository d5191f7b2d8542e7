// drive_sin against MPFR (correctly rounded by construction), native only: the constants of
// its tables, over ten million arguments across the ranges a run reaches and beyond, the
// arguments next to multiples of pi/2 and of the table's step pi/2048, and the fast
// evaluation's error bound itself (s + u within err of the exact sine). Each range is a test
// of its own, so that ctest spreads them over the cores.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "dynamics/drive_sine.h"
#include "tests/dynamics/drive_sine_hard_cases.h"
#include "tests/support/mpfr_reference.h"

namespace {

struct Tally {
    long compared = 0, wrong = 0;
    double first_wrong = 0;
    void check(double x) {
        ++compared;
        if (drive_sine::bits_of(drive_sin(x)) != drive_sine::bits_of(mpfr_sine(x))) {
            if (wrong++ == 0) first_wrong = x;
        }
    }
};

void expect_all_right(const Tally& t, long at_least) {
    EXPECT_EQ(t.wrong, 0) << "first at x = " << std::hexfloat << t.first_wrong;
    EXPECT_GE(t.compared, at_least);
}

// count arguments 2^e, e uniform in [low, high), each with both signs.
Tally log_uniform(long count, double low, double high, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> e(low, high);
    Tally t;
    for (long i = 0; i < count; ++i) {
        const double x = std::exp2(e(gen));
        t.check((i & 1) ? -x : x);
    }
    return t;
}

TEST(DriveSineMpfr, UniformOnTheFirstDriveCycles) {
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> u(0.0, 60.0);
    Tally t;
    for (long i = 0; i < 2'000'000; ++i) t.check(u(gen));
    expect_all_right(t, 2'000'000);
}

TEST(DriveSineMpfr, LogUniformSmallToOneMillion) {
    expect_all_right(log_uniform(2'000'000, -30.0, 20.0, 2), 2'000'000);
}

TEST(DriveSineMpfr, LogUniformLongRuns) {
    expect_all_right(log_uniform(1'500'000, 20.0, 34.0, 3), 1'500'000);
}

TEST(DriveSineMpfr, LogUniformHuge) {
    expect_all_right(log_uniform(1'000'000, 34.0, 1024.0, 4), 1'000'000);
}

// w t as runs step it: consecutive arguments a step apart, near where long runs get to.
TEST(DriveSineMpfr, ConsecutiveStepsOfLongRuns) {
    Tally t;
    for (const double start : {0.0, 1e3, 1e5, 1e6, 1e7, 2e7, 1e8}) {
        double x = start;
        for (long i = 0; i < 400'000; ++i, x += 0.0123) t.check(x);
    }
    expect_all_right(t, 2'800'000);
}

// The doubles nearest k pi/2 and a few ulps around them (the remainder cancels furthest
// there), and around multiples of the table's step pi/2048 (the reduction's rounding of N).
TEST(DriveSineMpfr, NextToMultiplesOfPiOverTwoAndOfTheStep) {
    mpfr_t m;
    mpfr_init2(m, 400);
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> e(0.0, 60.0);
    Tally t;
    for (int i = 0; i < 40'000; ++i) {
        const double k = std::floor(std::exp2(e(gen)));
        const unsigned long divisor = (i & 1) ? 2 : 2048;
        mpfr_const_pi(m, MPFR_RNDN);
        mpfr_mul_d(m, m, k, MPFR_RNDN);
        mpfr_div_ui(m, m, divisor, MPFR_RNDN);
        double x = mpfr_get_d(m, MPFR_RNDN);
        for (int s = 0; s < 4; ++s) x = std::nextafter(x, 0.0);
        for (int s = 0; s < 9; ++s, x = std::nextafter(x, INFINITY)) t.check(x);
    }
    mpfr_clear(m);
    expect_all_right(t, 360'000);
}

// The tables: every entry of sin(j pi/2048) as hi + lo; 2/pi's
// and pi/2's words; the Cody-Waite parts' sum and size.
TEST(DriveSineMpfr, TablesHoldTheirConstants) {
    mpfr_t exact, approx, diff;
    mpfr_inits2(400, exact, approx, diff, static_cast<mpfr_ptr>(nullptr));
    for (int j = 0; j <= drive_sine::TABLE_STEPS; ++j) {
        const drive_sine::SineEntry& e = drive_sine::SINE_TABLE[j];
        mpfr_const_pi(exact, MPFR_RNDN);
        mpfr_mul_ui(exact, exact, static_cast<unsigned long>(j), MPFR_RNDN);
        mpfr_div_ui(exact, exact, 2048, MPFR_RNDN);
        mpfr_sin(exact, exact, MPFR_RNDN);
        EXPECT_EQ(e.hi, mpfr_get_d(exact, MPFR_RNDN)) << j;
        mpfr_set_d(approx, e.hi, MPFR_RNDN);
        mpfr_add_d(approx, approx, e.lo, MPFR_RNDN);
        mpfr_sub(diff, approx, exact, MPFR_RNDN);
        EXPECT_LE(std::fabs(mpfr_get_d(diff, MPFR_RNDN)), 0x1p-105) << j;
    }
    // 2/pi: its 2560 bits as a number, against MPFR's.
    mpfr_set_ui(approx, 0, MPFR_RNDN);
    mpfr_set_prec(approx, 2700);
    mpfr_set_prec(exact, 2700);
    mpfr_set_prec(diff, 2700);
    mpfr_set_ui(approx, 0, MPFR_RNDN);
    for (int i = drive_sine::TWO_OVER_PI_WORDS - 1; i >= 0; --i) {
        mpfr_add_ui(approx, approx, drive_sine::TWO_OVER_PI[i], MPFR_RNDN);
        mpfr_div_2ui(approx, approx, 64, MPFR_RNDN);
    }
    mpfr_const_pi(exact, MPFR_RNDN);
    mpfr_ui_div(exact, 2, exact, MPFR_RNDN);
    mpfr_sub(diff, exact, approx, MPFR_RNDN);
    EXPECT_GE(mpfr_sgn(diff), 0);
    EXPECT_LT(mpfr_get_exp(diff), -64 * drive_sine::TWO_OVER_PI_WORDS + 1);
    mpfr_set_ui(approx, 0, MPFR_RNDN);
    for (int i = drive_sine::HALF_PI_WORDS - 1; i >= 1; --i) {
        mpfr_add_ui(approx, approx, drive_sine::HALF_PI[i], MPFR_RNDN);
        mpfr_div_2ui(approx, approx, 64, MPFR_RNDN);
    }
    mpfr_add_ui(approx, approx, drive_sine::HALF_PI[0], MPFR_RNDN);
    mpfr_const_pi(exact, MPFR_RNDN);
    mpfr_div_2ui(exact, exact, 1, MPFR_RNDN);
    mpfr_sub(diff, exact, approx, MPFR_RNDN);
    EXPECT_GE(mpfr_sgn(diff), 0);
    EXPECT_LT(mpfr_get_exp(diff), -64 * (drive_sine::HALF_PI_WORDS - 1) + 1);
    // pi/2048 = P1 + P2 + P3 + P4 for both cuts, each of the first three ending at its bit
    // position (a whole multiple of 2^-last); the near cut to 2^-140, the other to 2^-118.
    struct Cut {
        double parts[4];
        int lasts[3];
        double left;
    };
    using namespace drive_sine;
    for (const Cut& cut : {Cut{{NEAR_1, NEAR_2, NEAR_3, NEAR_4}, {36, 63, 88}, 0x1p-140},
                           Cut{{CW_1, CW_2, CW_3, CW_4}, {28, 47, 65}, 0x1p-118}}) {
        mpfr_const_pi(exact, MPFR_RNDN);
        mpfr_div_ui(exact, exact, 2048, MPFR_RNDN);
        for (const double part : cut.parts) mpfr_sub_d(exact, exact, part, MPFR_RNDN);
        EXPECT_LT(std::fabs(mpfr_get_d(exact, MPFR_RNDN)), cut.left) << cut.parts[0];
        for (int k = 0; k < 3; ++k) {
            const double scaled = std::ldexp(cut.parts[k], cut.lasts[k]);
            EXPECT_EQ(scaled, std::floor(scaled)) << std::hexfloat << cut.parts[k];
        }
    }
    mpfr_const_pi(exact, MPFR_RNDN);
    mpfr_ui_div(exact, 2048, exact, MPFR_RNDN);
    EXPECT_EQ(INV_STEP, mpfr_get_d(exact, MPFR_RNDN));  // 2048/pi, rounded
    mpfr_clears(exact, approx, diff, static_cast<mpfr_ptr>(nullptr));
}

// The hard-case table's answers are MPFR's.
TEST(DriveSineMpfr, HardCaseTableIsMpfrs) {
    for (const SineHardCase& c : SINE_HARD_CASES)
        EXPECT_EQ(c.sine, mpfr_sine(c.x)) << std::hexfloat << c.x;
}

// The fast evaluation's bound: s + u is within err of the exact sine (at 300 bits), on
// arguments of every path and on the hard cases. A bound too small would let the rounding
// test pass a wrongly rounded sine now and then; this shows it holding with room to spare.
TEST(DriveSineMpfr, FastEvaluationStaysWithinItsErrorBound) {
    mpfr_t exact, approx;
    mpfr_inits2(300, exact, approx, static_cast<mpfr_ptr>(nullptr));
    std::mt19937_64 gen(6);
    std::uniform_real_distribution<double> e(-26.0, 1023.9);
    double worst = 0;  // the largest error seen, as a fraction of err
    auto check = [&](double x) {
        const drive_sine::Approximation a = drive_sine::approximate_sin(x);
        mpfr_set_d(exact, x, MPFR_RNDN);
        mpfr_sin(exact, exact, MPFR_RNDN);
        if (a.negate) mpfr_neg(exact, exact, MPFR_RNDN);
        mpfr_set_d(approx, a.s, MPFR_RNDN);
        mpfr_add_d(approx, approx, a.u, MPFR_RNDN);
        mpfr_sub(approx, approx, exact, MPFR_RNDN);
        const double ratio = std::fabs(mpfr_get_d(approx, MPFR_RNDN)) / a.err;
        worst = std::max(worst, ratio);
        ASSERT_LE(ratio, 1.0) << std::hexfloat << x;
    };
    for (int i = 0; i < 500'000; ++i) check(std::exp2(e(gen)));
    for (const SineHardCase& c : SINE_HARD_CASES)
        if (std::fabs(c.x) >= 0x1p-26) check(c.x);
    mpfr_clears(exact, approx, static_cast<mpfr_ptr>(nullptr));
    EXPECT_LT(worst, 0.5);
}

}  // namespace
