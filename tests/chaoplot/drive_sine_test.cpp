// drive_sin against std::sin, bit for bit, on the argument families of drive_sine_cases.h.
// Natively drive_sin is std::sin itself and this holds the native results to it at a few
// hundred thousand arguments; in the browser build (where the full run is
// tests/web/drive_sine_web_check.cpp under node) it also holds drive_sin's own reduction to
// the library's.
#include <gtest/gtest.h>

#include "tests/chaoplot/drive_sine_cases.h"

namespace {

using drive_sine_cases::Tally;

void expect_no_mismatch(const Tally& tally) {
    EXPECT_EQ(tally.mismatches, 0) << "first at x = " << std::hexfloat << tally.first_mismatch;
}

TEST(DriveSine, SameAsLibrarySineOnRandomArguments) {
    Tally tally;
    drive_sine_cases::random_logarithmic(tally, 200'000, 1);
    drive_sine_cases::random_uniform(tally, 100'000, 2);
    expect_no_mismatch(tally);
#ifdef __EMSCRIPTEN__
    // Its own reduction takes nine in ten of them: it leaves the library the tenth of the
    // logarithmic ones outside its range, and up to one in 2^11 inside it.
    EXPECT_GT(tally.reduced, tally.compared * 4 / 5);
#endif
}

TEST(DriveSine, SameAsLibrarySineNearMultiplesOfHalfPi) {
    Tally tally;
    drive_sine_cases::near_multiples(tally, 1'000, 80, 3);
    expect_no_mismatch(tally);
#ifdef __EMSCRIPTEN__
    // Both sides of the point where the reduction hands over to the library are in the sweep.
    EXPECT_GT(tally.reduced, 0);
    EXPECT_LT(tally.reduced, tally.compared);
#endif
}

TEST(DriveSine, SameAsLibrarySineAtTheEdges) {
    Tally tally;
    drive_sine_cases::edges(tally, 64);
    expect_no_mismatch(tally);
}

}  // namespace
