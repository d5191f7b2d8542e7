// drive_sin(x): the sine of the drive term: std::sin(x) natively, and fast in the browser
// build at the arguments past the first few drive cycles.
//
// Natively it is std::sin itself. The browser build's libm (musl) reduces |x| below about
// 2^20 pi/2 with a quick Cody-Waite step, but every larger argument goes through its general
// multi-precision reduction, which costs about ten times the rest of the sine. Its quick step
// is a call of its own, which hands the remainder back through memory, behind the library's
// tests for the few smallest multiples of pi/2: half the cost of such a sine. For
// 9 pi/4 < |x| < 2^20 pi/2 this file makes that same quick step itself, the library's
// operations in its order (so the remainder, and the sine, are the library's bit for bit),
// and calls the library's kernels on it. For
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
// The first high word past the library's own cases for |x| up to 9 pi/4; from here to
// FIRST_HIGH_WORD the library always takes its quick step, which quick_reduce repeats.
inline constexpr uint32_t QUICK_HIGH_WORD = 0x401c463c;  // |x| ~ 9 pi/4 = 7.0685...

inline uint32_t high_word(double x) {
    return static_cast<uint32_t>(common::bit_cast<uint64_t>(x) >> 32) & 0x7fffffff;
}

// Whether |x| is in the range, from the high word of x: one unsigned comparison.
inline bool in_range(double x) {
    return high_word(x) - FIRST_HIGH_WORD < END_HIGH_WORD - FIRST_HIGH_WORD;
}

// Whether |x| is in the range of the quick step repeated here.
inline bool in_quick_range(double x) {
    return high_word(x) - QUICK_HIGH_WORD < FIRST_HIGH_WORD - QUICK_HIGH_WORD;
}

// Whether drive_sin computes the sine of x itself (in the browser build): either range.
inline bool reduced_here(double x) {
    return high_word(x) - QUICK_HIGH_WORD < END_HIGH_WORD - QUICK_HIGH_WORD;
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

// The library's quick step (musl's __rem_pio2 for 9 pi/4 < |x| < 2^20 pi/2, the same double
// operations in the same order): x = n pi/2 + y0 + y1 with pi/2 in three parts of 33 bits and
// their tails, the second and third taken off only where the remainder cancels that far.
// Returns n (negative for a negative x).
[[gnu::always_inline]] inline int quick_reduce(double x, double& y0, double& y1) {
    constexpr double TO_INT = 1.5 / 0x1p-52;
    constexpr double PI_OVER_4 = 0x1.921fb54442d18p-1;
    constexpr double PIO2_1 = 1.57079632673412561417e+00;
    constexpr double PIO2_1T = 6.07710050650619224932e-11;
    constexpr double PIO2_2 = 6.07710050630396597660e-11;
    constexpr double PIO2_2T = 2.02226624879595063154e-21;
    constexpr double PIO2_3 = 2.02226624871116645580e-21;
    constexpr double PIO2_3T = 8.47842766036889956997e-32;
    auto exponent = [](double d) {
        return static_cast<int>((common::bit_cast<uint64_t>(d) >> 52) & 0x7ff);
    };
    double fn = (x * TWO_OVER_PI + TO_INT) - TO_INT;
    int n = static_cast<int32_t>(fn);
    double r = x - fn * PIO2_1;
    double w = fn * PIO2_1T;
    // Only under directed rounding can n be off by one; the library checks, so does this.
    if (r - w < -PI_OVER_4) {
        --n;
        fn -= 1;
        r = x - fn * PIO2_1;
        w = fn * PIO2_1T;
    } else if (r - w > PI_OVER_4) {
        ++n;
        fn += 1;
        r = x - fn * PIO2_1;
        w = fn * PIO2_1T;
    }
    y0 = r - w;
    const int ex = static_cast<int>(high_word(x) >> 20);
    if (ex - exponent(y0) > 16) {
        double t = r;
        w = fn * PIO2_2;
        r = t - w;
        w = fn * PIO2_2T - ((t - r) - w);
        y0 = r - w;
        if (ex - exponent(y0) > 49) {
            t = r;
            w = fn * PIO2_3;
            r = t - w;
            w = fn * PIO2_3T - ((t - r) - w);
            y0 = r - w;
        }
    }
    y1 = (r - y0) - w;
    return n;
}

#ifdef __EMSCRIPTEN__
// musl's kernels on [-pi/4, pi/4], for the remainder y0 + y1: sine (iy = 1: y1 is used) and
// cosine. They are what its sin calls after its own reduction.
extern "C" double __sin(double x, double y, int iy);
extern "C" double __cos(double x, double y);

// sin(x) for x in either range: the library's kernels on the remainder, by quadrant. Out of
// line, so that a caller's loop carries only the range test and the library call for the
// arguments outside the ranges; `const` (its result depends on x alone) lets the compiler keep
// the caller's values in registers across the call and overlap it with the caller's other
// work, which a run's step has plenty of.
[[gnu::noinline, gnu::const]] inline double reduced_sin(double x) {
    double y0, y1;
    const unsigned quadrant =
        in_range(x) ? reduce(x, y0, y1) : static_cast<unsigned>(quick_reduce(x, y0, y1)) & 3;
    switch (quadrant) {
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
// fast for every argument (std::sin itself, bit for bit, below 2^20 pi/2).
inline double drive_sin(double x) {
#ifdef __EMSCRIPTEN__
    if (drive_sine::reduced_here(x)) return drive_sine::reduced_sin(x);
#endif
    return std::sin(x);
}
