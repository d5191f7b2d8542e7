// The step control's roots against MPFR, native only: four million arguments over every scale
// of double (both roots), and the exact midpoint comparison against MPFR's exact powers of
// midpoints, on both sides of each.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "dynamics/roots.h"
#include "tests/support/mpfr_reference.h"

namespace {

TEST(RootsMpfr, CorrectlyRoundedOverEveryScale) {
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> e(-1074.0, 1024.0);
    long wrong = 0;
    double first = 0;
    for (int i = 0; i < 2'000'000; ++i) {
        const double x = std::exp2(e(gen));
        for (const int n : {4, 5}) {
            const double got = roots::correctly_rounded_root(x, n);
            if (got != mpfr_root(x, static_cast<unsigned long>(n)) && wrong++ == 0) first = x;
        }
    }
    EXPECT_EQ(wrong, 0) << "first at x = " << std::hexfloat << first;
}

// The step errors an adaptive run meets most: e between 1e-4 and 1e2.
TEST(RootsMpfr, CorrectlyRoundedOnStepErrors) {
    std::mt19937_64 gen(12);
    std::uniform_real_distribution<double> e(std::log2(1e-4), std::log2(1e2));
    long wrong = 0;
    double first = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const double x = std::exp2(e(gen));
        for (const int n : {4, 5})
            if (roots::correctly_rounded_root(x, n) !=
                    mpfr_root(x, static_cast<unsigned long>(n)) &&
                wrong++ == 0)
                first = x;
    }
    EXPECT_EQ(wrong, 0) << "first at x = " << std::hexfloat << first;
}

// The fifth root's guess within its bound in every interval of its table and for every
// exponent residue, at both ends of each interval and between: the rounding test's margin
// holds only if it does.
TEST(RootsMpfr, FifthRootGuessWithinItsBound) {
    std::mt19937_64 gen(14);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    mpfr_t exact, guess;
    mpfr_inits2(200, exact, guess, static_cast<mpfr_ptr>(nullptr));
    double worst = 0;
    for (const int e : {-900, -899, -898, -897, -896, -5, -1, 0, 1, 2, 3, 4, 895, 899}) {
        for (int i = 0; i < 128; ++i) {
            for (int j = 0; j < 40; ++j) {
                const double f = j == 0 ? 0.0 : j == 1 ? 1.0 - 0x1p-53 : u(gen);
                const double m = 1 + (i + f) / 128;  // in [1 + i/128, 1 + (i+1)/128)
                const double x = std::ldexp(m < 2 ? m : std::nextafter(2.0, 0.0), e);
                mpfr_set_d(exact, x, MPFR_RNDN);
                mpfr_rootn_ui(exact, exact, 5, MPFR_RNDN);
                mpfr_set_d(guess, roots::fifth_root_guess(x), MPFR_RNDN);
                mpfr_sub(guess, guess, exact, MPFR_RNDN);
                mpfr_div(guess, guess, exact, MPFR_RNDN);
                worst = std::max(worst, std::fabs(mpfr_get_d(guess, MPFR_RNDN)));
            }
        }
    }
    mpfr_clears(exact, guess, static_cast<mpfr_ptr>(nullptr));
    EXPECT_LE(worst, 0x1p-39);
}

TEST(RootsMpfr, MidpointComparisonIsExact) {
    std::mt19937_64 gen(13);
    std::uniform_real_distribution<double> u(1.0, 2.0);
    mpfr_t mid, power;
    mpfr_inits2(400, mid, power, static_cast<mpfr_ptr>(nullptr));
    long wrong = 0;
    for (int i = 0; i < 100'000; ++i) {
        const double a = u(gen);
        for (const int n : {4, 5}) {
            mpfr_set_d(mid, a, MPFR_RNDN);
            mpfr_add_d(mid, mid, std::nextafter(a, 3.0), MPFR_RNDN);
            mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
            mpfr_pow_ui(power, mid, static_cast<unsigned long>(n), MPFR_RNDN);  // exact at 400
            const double x = mpfr_get_d(power, MPFR_RNDN);
            for (const double probe : {x, std::nextafter(x, 0.0), std::nextafter(x, 64.0)}) {
                const int want = mpfr_cmp_d(power, probe) < 0 ? -1 : 1;  // never equal
                if (roots::compare_midpoint_power(a, n, probe) != want) ++wrong;
            }
        }
    }
    mpfr_clears(mid, power, static_cast<mpfr_ptr>(nullptr));
    EXPECT_EQ(wrong, 0);
}

}  // namespace
