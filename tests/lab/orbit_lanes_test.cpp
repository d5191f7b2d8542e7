// Orbit columns in SIMD lanes against the same columns one at a time: the same strobes, bit
// for bit, whichever columns share a vector (an odd count leaves idle lanes; starts change
// how the pairs fall into vectors), through escapes, a strobe phase before the start and
// every swept parameter. And the lanes' sine against drive_sin on arguments that reach each
// of its paths.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dynamics/drive_sine.h"
#include "dynamics/lane_sine.h"
#include "lab/runs.h"

namespace {

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct LaneCase {
    const char* name;
    char param;
    double from, to;
    int width, starts;
    double phase;
    lab::Well well;
    double F;  // when F is not the swept one
};

TEST(OrbitLanes, ColumnsInLanesAreTheColumnsAlone) {
    const LaneCase cases[] = {
        {"F swept, 11 columns", 'F', 0, 12, 11, 1, 0, dynamics::Well::quartic, 7.5},
        {"w swept, 3 starts", 'w', 0.6, 1.6, 5, 3, 0, dynamics::Well::quartic, 7.5},
        {"b swept, phase", 'b', 0.01, 0.4, 6, 1, 0.3, dynamics::Well::quartic, 7.5},
        {"negative phase", 'F', 2, 9, 4, 2, -0.6, dynamics::Well::quartic, 7.5},
        // The cubic well driven hard enough that some columns escape over its rim.
        {"cubic, escapes", 'F', 0.1, 0.6, 9, 1, 0, dynamics::Well::cubic, 0},
    };
    for (const LaneCase& c : cases) {
        lab::RunSetup setup;
        setup.kind = lab::Kind::orbit;
        setup.param = c.param;
        setup.from = c.from;
        setup.to = c.to;
        setup.width = c.width;
        setup.starts = c.starts;
        setup.phase = c.phase;
        setup.well.well = c.well;
        setup.well.F = c.F;
        setup.transient = 30;
        setup.samples = 20;
        setup.tol = {1e-10, 1e-10};
        const std::vector<lab::Tile> lanes = lab::run_tiles(setup, 2);
        int escaped = 0;
        for (int column = 0; column < c.width; ++column) {
            const lab::Tile alone = lab::run_tile(setup, column);
            const lab::Tile& laned = lanes[size_t(column)];
            escaped += alone.escaped;
            ASSERT_EQ(laned.escaped, alone.escaped) << c.name << ", column " << column;
            ASSERT_EQ(laned.samples.size(), alone.samples.size())
                << c.name << ", column " << column;
            for (size_t n = 0; n < alone.samples.size(); ++n) {
                const lab::Sample &a = alone.samples[n], &b = laned.samples[n];
                EXPECT_TRUE(same_bits(a.a, b.a) && same_bits(a.x, b.x) && same_bits(a.v, b.v))
                    << c.name << ", column " << column << ", strobe " << n << ": " << a.x
                    << " alone, " << b.x << " in lanes";
            }
        }
        if (c.well == dynamics::Well::cubic) {
            EXPECT_GT(escaped, 0) << c.name;
        }
    }
}

TEST(OrbitLanes, LaneSinesAreDriveSin) {
    typedef double V4 __attribute__((vector_size(32)));
    typedef double V8 __attribute__((vector_size(64)));
    std::vector<double> xs = {0.0,
                              -0.0,
                              1e-30,
                              -1e-9,
                              0x1p-26,
                              0x1p16,
                              -0x1p16,
                              0x1.fffffffffffffp15,
                              1e7,
                              3e30,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              M_PI,
                              -M_PI / 2};
    // Near every multiple of pi/2048 up to a few periods (the table's ends, the quadrants),
    // and random arguments over the range the runs reach.
    for (int m = 0; m < 4 * 2048 * 3; ++m) {
        const double x = m * (M_PI / 2048);
        xs.insert(xs.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e9), -x});
    }
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> wide(-70000, 70000), near(-20, 20);
    for (int i = 0; i < 200000; ++i) xs.insert(xs.end(), {wide(random), near(random)});
    while (xs.size() % 8) xs.push_back(1.0);
    for (size_t i = 0; i < xs.size(); i += 8) {
        V8 x8;
        V4 x4;
        for (int l = 0; l < 8; ++l) x8[l] = xs[i + size_t(l)];
        for (int l = 0; l < 4; ++l) x4[l] = xs[i + size_t(l)];
        const V8 s8 = dynamics::lane_sines(x8);
        const V4 s4 = dynamics::lane_sines(x4);
        for (int l = 0; l < 8; ++l) {
            const double x = xs[i + size_t(l)], want = drive_sin(x);
            ASSERT_TRUE(same_bits(s8[l], want) || (std::isnan(want) && std::isnan(s8[l])))
                << "sin(" << x << "): " << s8[l] << " in lanes, " << want << " alone";
            if (l < 4) {
                ASSERT_TRUE(same_bits(s4[l], want) || (std::isnan(want) && std::isnan(s4[l])))
                    << "sin(" << x << "): " << s4[l] << " in 4 lanes, " << want << " alone";
            }
        }
    }
}

}  // namespace
