// drive_sin(x): the sine of the drive term: std::sin(x) natively, and fast in the browser
// build at the large arguments of long runs.
//
// Natively it is std::sin itself. The browser build's libm (musl) reduces |x| below about
// 2^20 pi/2 with a quick Cody-Waite step, but every larger argument goes through its general
// multi-precision reduction, which costs about ten times the rest of the sine. For
// 2^20 pi/2 <= |x| < 2^28 this file reduces x itself, exactly (the remainder to about 2^-75,
// as the native libm's is), with pi/2 cut into parts short enough that every product n part
// is exact, and then calls the library's own kernels __sin and __cos on the remainder. Below
// and above that range, and for NaN and infinities, it calls std::sin. A remainder this exact
// is not always the library's own (its general reduction rounds its low part less well), so
// in the browser build drive_sin and std::sin differ in the last bit for about one argument in
// a thousand in that range, each within an ulp of the true sine.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/bit_cast.h"

namespace drive_sine {

// High words (sign cleared) of the range reduced here: from the first |x| that the library's
// quick reduction leaves to its general one, up to 2^28, where n (below 2^28) times a 25-bit
// part of pi/2 still fits a double's 53 bits.
inline constexpr uint32_t FIRST_HIGH_WORD = 0x413921fb;  // |x| ~ 2^20 pi/2 = 1647099.3...
inline constexpr uint32_t END_HIGH_WORD = 0x41b00000;    // 2^28

// Whether |x| is in the range, from the high word of x: one unsigned comparison.
inline bool in_range(double x) {
    const uint32_t high = static_cast<uint32_t>(common::bit_cast<uint64_t>(x) >> 32) & 0x7fffffff;
    return high - FIRST_HIGH_WORD < END_HIGH_WORD - FIRST_HIGH_WORD;
}

inline constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
// pi/2 = PART_1 + PART_2 + PART_3 + PART_4 + ..., each part pi/2 less the parts before it,
// truncated to 25 significant bits; TAIL_k is pi/2 less the parts up to k, rounded to a
// double (tools/drive_sine_reference.py works them out the same way).
inline constexpr double PART_1 = 0x1.921fb5p+0;
inline constexpr double PART_2 = 0x1.110b46p-26;
inline constexpr double PART_3 = 0x1.1a6263p-54;
inline constexpr double PART_4 = 0x1.8a2e03p-81;
inline constexpr double TAIL_2 = 0x1.1a62633145c07p-54;
inline constexpr double TAIL_3 = 0x1.8a2e03707344ap-81;
inline constexpr double TAIL_4 = 0x1.c1cd129024e09p-107;

// x = n pi/2 + y0 + y1 for x in the range; returns n mod 4 (for a negative x, of the negative
// n). x - n PART_1 is exact (the product has at most 53 bits and is within a factor 2 of x);
// each further part is taken off with the rounding error of that subtraction kept, and the
// rest of pi/2 as one rounded product: the remainder is good to about 2^-78 after PART_2.
// Where it cancels further (|y0| below 2^-20, then 2^-45: x within a hair of a multiple of
// pi/2), PART_3 and PART_4 are taken off exactly too. Meaningless, but safe, for any other x.
[[gnu::always_inline]] inline unsigned reduce(double x, double& y0, double& y1) {
    const double n = std::nearbyint(x * TWO_OVER_PI);
    double r = x - n * PART_1;
    double carried = 0.0, rest = 0.0;
    auto take = [&](double part, double tail) {
        const double before = r;
        const double product = n * part;  // exact
        r = before - product;
        carried += (before - r) - product;  // exactly what that subtraction rounded away
        rest = n * tail - carried;
        y0 = r - rest;
    };
    take(PART_2, TAIL_2);
    if (std::fabs(y0) < 0x1p-20) {
        take(PART_3, TAIL_3);
        if (std::fabs(y0) < 0x1p-45) take(PART_4, TAIL_4);
    }
    y1 = (r - y0) - rest;
    return static_cast<unsigned>(static_cast<int64_t>(n)) & 3;
}

#ifdef __EMSCRIPTEN__
// musl's kernels on [-pi/4, pi/4], for the remainder y0 + y1: sine (iy = 1: y1 is used) and
// cosine. They are what its sin calls after its own reduction.
extern "C" double __sin(double x, double y, int iy);
extern "C" double __cos(double x, double y);

// sin(x) for x in the range: the library's kernels on the exact remainder, by quadrant. Out
// of line, so that a caller's loop carries only the range test and the library call for the
// arguments below the range; `const` (its result depends on x alone) lets the compiler keep
// the caller's values in registers across the call and overlap it with the caller's other
// work, which a long run's step has plenty of.
[[gnu::noinline, gnu::const]] inline double large_sin(double x) {
    double y0, y1;
    switch (reduce(x, y0, y1)) {
        case 0:
            return __sin(y0, y1, 1);
        case 1:
            return __cos(y0, y1);
        case 2:
            return -__sin(y0, y1, 1);
        default:
            return -__cos(y0, y1);
    }
}
#endif

}  // namespace drive_sine

// The sine of x radians: std::sin(x) natively; in the browser build within an ulp of it and
// fast for every argument.
inline double drive_sin(double x) {
#ifdef __EMSCRIPTEN__
    if (drive_sine::in_range(x)) return drive_sine::large_sin(x);
#endif
    return std::sin(x);
}
