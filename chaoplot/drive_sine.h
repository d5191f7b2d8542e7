// drive_sin(x): the sine of the drive term, the same double as std::sin(x) everywhere, and
// fast in the browser build at the large arguments of long runs.
//
// Natively it is std::sin itself. The browser build's libm (musl) reduces |x| below about
// 2^20 pi/2 with a quick Cody-Waite step, but every larger argument goes through its general
// multi-precision reduction, which costs about ten times the rest of the sine. Its result is
// not the exact remainder: it multiplies x by a fixed number of 24-bit digits of 2/pi and
// sums the digits of the fraction times pi/2 in its own order, so its low part y1 carries an
// error of its own (up to thousands of units of y1's last place). A more accurate reduction
// would give other y1 and, now and then, another last bit of the sine. So for
// 2^20 pi/2 <= |x| < 2^36 this file does the same arithmetic as that reduction, on the same
// digits, in straight-line integer and double steps: the same n, y0 and y1 bit for bit, then
// the library's own kernels __sin and __cos. Where that reduction would need more digits of
// 2/pi (x 2/pi within 2^(ilogb(x) - 47) of an integer: about one argument in
// 2^(46 - ilogb(x)), one in 2^23 near 1e7 and one in 2^11 at worst), and outside the range,
// it calls std::sin.
#pragma once

#include <cmath>

#ifdef __EMSCRIPTEN__
#include <cstdint>

#include "common/bit_cast.h"

// musl's kernels on [-pi/4, pi/4], for the remainder y0 + y1: sine (iy = 1: y1 is used) and
// cosine. They are what its sin calls after its own reduction.
extern "C" double __sin(double x, double y, int iy);
extern "C" double __cos(double x, double y);

namespace drive_sine {

// High words (sign cleared) of the range handled here: from the first |x| that the library's
// quick reduction leaves to the general one, up to 2^36. Beyond 2^36 the first pass of the
// general reduction keeps fewer than 12 bits of the fraction before the point where it would
// fetch more digits of 2/pi, so it would fall back too often to be worth it.
inline constexpr uint32_t FIRST_HIGH_WORD = 0x413921fb;  // |x| ~ 2^20 pi/2 = 1647099.3...
inline constexpr uint32_t END_HIGH_WORD = 0x42300000;    // 2^36

// Whether |x| is in the range, from the high word of x: one unsigned comparison.
inline bool in_range(double x) {
    const uint32_t high = static_cast<uint32_t>(common::bit_cast<uint64_t>(x) >> 32) & 0x7fffffff;
    return high - FIRST_HIGH_WORD < END_HIGH_WORD - FIRST_HIGH_WORD;
}

// 2/pi in 24-bit digits: 2/pi = sum of TWO_OVER_PI_DIGITS[k] 2^(-24 (k + 1)), truncated. The
// general reduction takes the product x 2/pi up to the fifth digit column.
inline constexpr uint64_t TWO_OVER_PI_DIGITS[5] = {0xa2f983, 0x6e4e44, 0x1529fc, 0x2757d1,
                                                   0xf534dd};
// pi/2 as the sum of PI_OVER_2_DIGITS[k] 2^(-23 - 24 k): each is the remainder of pi/2 less the
// terms before it, truncated to 24 significant bits. These are the parts of pi/2 that the
// library's reduction multiplies the fraction by, so that every product is exact.
inline constexpr uint64_t PI_OVER_2_DIGITS[5] = {0xc90fda, 0xa22168, 0xc234c4, 0xc6628b, 0x80dc1c};

inline constexpr uint64_t DIGIT_MASK = 0xffffff;

// 2^exponent for an exponent of a normal double.
inline double power_of_2(int exponent) {
    return common::bit_cast<double>(static_cast<uint64_t>(0x3ff + exponent) << 52);
}

// y[0] + y[1] = (-1 if `negate`) pi/2 times the fraction whose 24-bit digits are
// digit[0..LAST], digit[LAST] of weight 2^top_exponent, rounded as the library's reduction
// rounds it. It multiplies the fraction's digits by those of pi/2 and gathers the products by
// columns: column m, the products of digit LAST - j with part k for j + k = m, has weight
// 2^(top_exponent - 23 - 24 m) and is below 5 2^48, so the library's double sum of it is
// exact and the integer sum here is the same number. Only then does it round: y[0] is the
// columns summed in doubles from the last one up, y[1] what y[0] left of them, summed from
// column 0 down (every value stays a normal double). The digit count is a template argument
// so that the loops unroll into straight-line code.
template <int LAST>
[[gnu::always_inline]] inline void fraction_times_pi_over_2(const uint64_t* digit, int top_exponent,
                                                            bool negate, double y[2]) {
    double column[LAST + 1];
    double column_weight = power_of_2(top_exponent - 23);
    for (int m = 0; m <= LAST; ++m) {
        uint64_t sum = 0;
        for (int k = 0; k <= 4 && k <= m; ++k) sum += PI_OVER_2_DIGITS[k] * digit[LAST - m + k];
        // Exact: sum < 2^51 and the weight is a power of 2.
        column[m] = static_cast<double>(static_cast<int64_t>(sum)) * column_weight;
        column_weight *= 0x1p-24;
    }
    double head = column[LAST];
    for (int m = LAST - 1; m >= 0; --m) head += column[m];
    double tail = column[0] - head;
    for (int m = 1; m <= LAST; ++m) tail += column[m];
    y[0] = negate ? -head : head;
    y[1] = negate ? -tail : tail;
}

// The remainder of x by pi/2 as the library's general reduction gives it for |x| in
// [FIRST_HIGH_WORD, END_HIGH_WORD): x = n pi/2 + y[0] + y[1] (n mod 8; sin needs n mod 4),
// true. false (y and n untouched) for any other x, NaN and infinities included, and where
// that reduction would fetch more digits of 2/pi. Every double is safe to pass.
[[gnu::always_inline]] inline bool reduce_large(double x, double y[2], unsigned& n) {
    if (!in_range(x)) return false;
    const uint64_t bits = common::bit_cast<uint64_t>(x);
    const uint32_t high = static_cast<uint32_t>(bits >> 32) & 0x7fffffff;

    // x = (x0 2^48 + x1 2^24 + x2) 2^(e0 - 48): the 53-bit significand in 24-bit digits,
    // x0 its top 24 bits, x2 its last 5 bits shifted up; e0 is in [-3, 12] here.
    const int e0 = static_cast<int>(high >> 20) - (0x3ff + 23);
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const uint64_t x0 = significand >> 29;
    const uint64_t x1 = (significand >> 5) & DIGIT_MASK;

    // The columns of x 2/pi: column i, the digit products xj ck with j + k = i, has weight
    // 2^(e0 - 24 (i + 1)); the products of later columns (x1 c4, x2 c3, x2 c4) are left out.
    // x1 and x2 times the same digit ck are one product: with `low` the significand's last
    // 29 bits, x1 2^24 + x2 = 2^19 low, so low ck (53 bits) holds both; all of it but its last
    // five bits goes to column k + 1, those five (shifted up 19) to column k + 2. Only the
    // digits of the columns' weighted sum matter, and a carry moved between columns leaves
    // them as they are. Every column is below 2^51.
    const uint64_t low = significand & ((uint64_t{1} << 29) - 1);
    const uint64_t* c = TWO_OVER_PI_DIGITS;
    const uint64_t low_c0 = low * c[0], low_c1 = low * c[1], low_c2 = low * c[2];
    const uint64_t column[5] = {x0 * c[0], x0 * c[1] + (low_c0 >> 5),
                                x0 * c[2] + (low_c1 >> 5) + ((low_c0 & 31) << 19),
                                x0 * c[3] + (low_c2 >> 5) + ((low_c1 & 31) << 19),
                                x0 * c[4] + x1 * c[3] + ((low_c2 & 31) << 19)};

    // Carried into 24-bit digits from the last column up: digit[k] has weight
    // 2^(e0 - 120 + 24 k); what is left above digit[3], `head`, has weight 2^(e0 - 24), and its
    // low s = 24 - e0 bits are the top of the fraction of x 2/pi.
    uint64_t digit[6];
    uint64_t head = column[4];
    for (int k = 0; k < 4; ++k) {
        digit[k] = head & DIGIT_MASK;
        head = (head >> 24) + column[3 - k];
    }
    const int s = 24 - e0;
    const uint64_t head_fraction_mask = (uint64_t{1} << s) - 1;
    n = static_cast<unsigned>(head >> s) & 7;
    uint64_t top = head & head_fraction_mask;

    // A fraction of 1/2 or more: n + 1, and the remainder is -(1 - fraction) pi/2, so the
    // digits become those of 1 - fraction (its sign is applied at the end).
    const bool complemented = (top >> (s - 1)) != 0;
    if (complemented) {
        ++n;
        uint64_t borrow = 0;
        for (int k = 0; k < 4; ++k) {
            if (borrow != 0) {
                digit[k] = DIGIT_MASK - digit[k];
            } else if (digit[k] != 0) {
                digit[k] = (DIGIT_MASK + 1) - digit[k];
                borrow = 1;
            }
        }
        top = (uint64_t{1} << s) - top - borrow;
    }
    // Nothing of the fraction in the head: the library takes more digits of 2/pi from here.
    if (top == 0) return false;

    // The head becomes the top digit, or the top two digits when it has more than 24 bits
    // (only for e0 < 0); the top digit's weight is 2^(e0 - 24), or 2^e0 for two.
    const bool negative = (bits >> 63) != 0;
    if (top > DIGIT_MASK) {
        digit[4] = top & DIGIT_MASK;
        digit[5] = top >> 24;
        fraction_times_pi_over_2<5>(digit, e0, complemented != negative, y);
    } else {
        digit[4] = top;
        fraction_times_pi_over_2<4>(digit, e0 - 24, complemented != negative, y);
    }
    if (negative) n = 0u - n;
    return true;
}

// sin(x) for x in the range of reduce_large, as the library's sin computes it: its kernels on
// the same remainder by quadrant. Out of line, so that a caller's loop carries only the range
// test and the library call for the arguments below the range; `const` (its result depends on
// x alone, as the library's sin does) lets the compiler keep the caller's values in registers
// across the call and overlap it with the caller's other work, which a long run's step has
// plenty of.
[[gnu::noinline, gnu::const]] inline double large_sin(double x) {
    double y[2];
    unsigned n;
    if (!reduce_large(x, y, n)) return std::sin(x);
    switch (n & 3) {
        case 0:
            return __sin(y[0], y[1], 1);
        case 1:
            return __cos(y[0], y[1]);
        case 2:
            return -__sin(y[0], y[1], 1);
        default:
            return -__cos(y[0], y[1]);
    }
}

}  // namespace drive_sine
#endif

// The sine of x radians: bit for bit std::sin(x) for every double, on every build.
inline double drive_sin(double x) {
#ifdef __EMSCRIPTEN__
    if (drive_sine::in_range(x)) return drive_sine::large_sin(x);
#endif
    return std::sin(x);
}
