// drive_sin: its reduction by pi/2 against remainders worked out with 400-bit arithmetic (on
// every build: it is plain double arithmetic), the library's quick reduction as repeated here
// against it, and drive_sin against std::sin on the argument families of drive_sine_cases.h:
// the same double natively and outside the reduction's range, within an ulp inside it in the
// browser build.
#include <gtest/gtest.h>

#include "tests/chaoplot/drive_sine_cases.h"
#include "tests/chaoplot/drive_sine_reference.h"

namespace {

using drive_sine_cases::Tally;

void expect_no_mismatch(const Tally& tally) {
    EXPECT_EQ(tally.mismatches, 0) << "first at x = " << std::hexfloat << tally.first_mismatch;
}

// y0 is the remainder rounded to a double, the quadrant exact, and y0 + y1 within 2^-70 of the
// remainder (it is good to about 2^-78); -x gives the negated remainder.
TEST(DriveSine, ReductionGivesTheExactRemainder) {
    int checked = 0;
    for (const DriveSineReference& ref : DRIVE_SINE_REFERENCE) {
        ASSERT_TRUE(drive_sine::in_range(ref.x)) << std::hexfloat << ref.x;
        for (double sign : {1.0, -1.0}) {
            double y0 = 0, y1 = 0;
            const unsigned quadrant = drive_sine::reduce(sign * ref.x, y0, y1);
            EXPECT_EQ(quadrant, sign > 0 ? ref.quadrant : (4 - ref.quadrant) & 3)
                << std::hexfloat << sign * ref.x;
            EXPECT_EQ(y0, sign * ref.y0) << std::hexfloat << sign * ref.x;
            EXPECT_LE(std::fabs(y1 - sign * ref.y1), 0x1p-70) << std::hexfloat << sign * ref.x;
            ++checked;
        }
    }
    EXPECT_GT(checked, 3000);
}

TEST(DriveSine, LibrarySineOrAnUlpFromItOnRandomArguments) {
    Tally tally;
    drive_sine_cases::random_logarithmic(tally, 200'000, 1);
    drive_sine_cases::random_uniform(tally, 100'000, 2);
    expect_no_mismatch(tally);
#ifdef __EMSCRIPTEN__
    // The reduction is in use, and differs from the library's in the last bit of the sine
    // only rarely.
    EXPECT_GT(tally.reduced, tally.compared / 2);
    EXPECT_LT(tally.differing, tally.reduced / 100);
#endif
}

// Below the reduction's range, past the library's own cases for the first multiples of pi/2,
// the browser build repeats the library's quick reduction: the sine must be the library's to
// the bit, where the remainder cancels (its second and third parts of pi/2) as well.
TEST(DriveSine, LibrarySineBitForBitBelowTheRange) {
    Tally tally;
    drive_sine_cases::random_logarithmic(tally, 200'000, 4, 1.0, 20.6);
    drive_sine_cases::near_multiples(tally, 1'000, 80, 5, 4.0, drive_sine_cases::RANGE_START);
    expect_no_mismatch(tally);
    EXPECT_EQ(tally.reduced, 0);
#ifdef __EMSCRIPTEN__
    EXPECT_GT(tally.quick, tally.compared / 2);
#endif
}

// The quick reduction on any build: against the exact one, the same quadrant and, but for
// the last bits of the low part, the same remainder (both are good to far below an ulp of it).
TEST(DriveSine, QuickReductionAgreesWithTheExactOne) {
    drive_sine_cases::Random random{6};
    for (int i = 0; i < 100'000; ++i) {
        const double x = std::exp2(2.9 + 17.7 * random.unit()) * (i % 2 ? -1 : 1);
        ASSERT_TRUE(drive_sine::in_quick_range(x)) << std::hexfloat << x;
        double q0, q1, e0, e1;
        const unsigned quick = static_cast<unsigned>(drive_sine::quick_reduce(x, q0, q1)) & 3;
        const unsigned exact = drive_sine::reduce(x, e0, e1);
        ASSERT_EQ(quick, exact) << std::hexfloat << x;
        ASSERT_EQ(q0, e0) << std::hexfloat << x;
        ASSERT_LE(std::fabs(q1 - e1), 0x1p-60 * std::fabs(e0)) << std::hexfloat << x;
    }
}

TEST(DriveSine, LibrarySineOrAnUlpFromItNearMultiplesOfHalfPi) {
    Tally tally;
    drive_sine_cases::near_multiples(tally, 1'000, 80, 3);
    expect_no_mismatch(tally);
}

TEST(DriveSine, LibrarySineOrAnUlpFromItAtTheEdges) {
    Tally tally;
    drive_sine_cases::edges(tally, 64);
    expect_no_mismatch(tally);
#ifdef __EMSCRIPTEN__
    // Both sides of each end of the range are in the sweep.
    EXPECT_GT(tally.reduced, 0);
    EXPECT_LT(tally.reduced, tally.compared);
#endif
}

}  // namespace
