// The arguments drive_sin is checked on, and the check itself (tests/chaoplot/
// drive_sine_test.cpp, in the native suites and in the browser build's under node). Outside
// the range of drive_sin's own reduction, and natively everywhere, drive_sin must be std::sin
// bit for bit (below that range too where the browser build repeats the library's own quick
// reduction); inside it, in the browser build, within an ulp of std::sin, which differs from
// the true sine by less than one itself.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "chaoplot/drive_sine.h"

namespace drive_sine_cases {

inline uint64_t bits_of(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
inline double from_bits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
// x moved by `ulps` units in the last place (same sign, finite, non-zero x).
inline double ulps_away(double x, int64_t ulps) {
    return from_bits(bits_of(x) + static_cast<uint64_t>(ulps));
}

// splitmix64: a fixed sequence, so a failure comes back on every run.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
};

// What a sweep found. `first_mismatch` is the first argument that failed (NaN: none).
struct Tally {
    long compared = 0;    // arguments whose drive_sin was compared with std::sin
    long reduced = 0;     // of those, the ones drive_sin's own reduction took
    long quick = 0;       // the ones it took the library's quick reduction for (bit for bit)
    long differing = 0;   // of those, the ones an ulp away from std::sin
    long mismatches = 0;  // arguments that broke the rule
    double first_mismatch = std::numeric_limits<double>::quiet_NaN();

    void check(double x) {
        ++compared;
        const double mine = drive_sin(x), library = std::sin(x);
        bool ok = std::isnan(library) ? std::isnan(mine) : bits_of(mine) == bits_of(library);
#ifdef __EMSCRIPTEN__
        if (drive_sine::in_quick_range(x)) ++quick;
        if (drive_sine::in_range(x)) {
            ++reduced;
            if (!ok) {
                ++differing;
                ok = std::nextafter(library, mine) == mine;
            }
        }
#endif
        if (!ok) {
            if (mismatches == 0) first_mismatch = x;
            ++mismatches;
        }
    }
    // x and -x.
    void check_both_signs(double x) {
        check(x);
        check(-x);
    }
};

inline constexpr double QUICK_START = 0x1.c463cp+2;   // high word QUICK_HIGH_WORD, low word 0
inline constexpr double RANGE_START = 0x1.921fbp+20;  // high word FIRST_HIGH_WORD, low word 0
inline constexpr double RANGE_END = 0x1p28;           // high word END_HIGH_WORD
inline constexpr double PI_OVER_2 = 0x1.921fb54442d18p+0;

// `count` arguments spread evenly over log |x| in [2^from, 2^to), both signs; by default the
// whole range of the reduction and a little on either side.
inline void random_logarithmic(Tally& tally, long count, uint64_t seed, double from = 20.0,
                               double to = 29.0) {
    Random random{seed};
    for (long i = 0; i < count; i += 2)
        tally.check_both_signs(std::exp2(from + (to - from) * random.unit()));
}

// `count` arguments uniform in [1e6, 2^28], both signs: the values a long run's w t takes.
inline void random_uniform(Tally& tally, long count, uint64_t seed) {
    Random random{seed};
    for (long i = 0; i < count; i += 2)
        tally.check_both_signs(1e6 + (0x1p28 - 1e6) * random.unit());
}

// Around k pi/2 and (k + 1/2) pi/2, for `multiples` values of k spread over log k across
// [from, to) (by default the reduction's range): the arguments where x 2/pi is within a few
// units of the last place of an integer (the remainder cancels, and the reduction takes off
// further parts of pi/2) or of a half-integer (n rounds one way or the other). +-`spread`
// units in the last place about each, both signs.
inline void near_multiples(Tally& tally, long multiples, int spread, uint64_t seed,
                           double from = RANGE_START, double to = RANGE_END) {
    Random random{seed};
    const double first = std::log2(from / PI_OVER_2), last = std::log2(to / PI_OVER_2);
    for (long i = 0; i < multiples; ++i) {
        const double k = std::floor(std::exp2(first + (last - first) * random.unit()));
        const double multiple = k * PI_OVER_2, half = (k + 0.5) * PI_OVER_2;
        for (int ulps = -spread; ulps <= spread; ++ulps) {
            tally.check_both_signs(ulps_away(multiple, ulps));
            if (ulps % 8 == 0) tally.check_both_signs(ulps_away(half, ulps / 8));
        }
    }
}

// The edges: either end of the range, every power of 2 inside it, each +-`spread` units in
// the last place; and the doubles no reduction should take (zeros, subnormals, small and huge
// values, infinities, NaN).
inline void edges(Tally& tally, int spread) {
    for (int exponent = 20; exponent <= 29; ++exponent) {
        for (int ulps = -spread; ulps <= spread; ++ulps) {
            tally.check_both_signs(ulps_away(std::ldexp(1.0, exponent), ulps));
        }
    }
    for (double end : {QUICK_START, RANGE_START, RANGE_END, std::nextafter(RANGE_END, 0.0)}) {
        for (int ulps = -spread; ulps <= spread; ++ulps)
            tally.check_both_signs(ulps_away(end, ulps));
    }
    const double specials[] = {0.0,
                               std::numeric_limits<double>::denorm_min(),
                               DBL_MIN,
                               0x1p-26,
                               0.785398163397448,
                               1.0,
                               1e3,
                               1e6,
                               1e15,
                               1e300,
                               DBL_MAX,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (double x : specials) tally.check_both_signs(x);
}

}  // namespace drive_sine_cases
