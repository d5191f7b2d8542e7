// drive_sin's rare paths: the reduction of |x| >= 2^24 by 2/pi's bits in integers, and the
// accurate sine in fixed point for the arguments whose rounding the fast evaluation leaves open
// (dynamics/drive_sine.h says how the two fit together).
#include "dynamics/drive_sine.h"

#include <algorithm>
#include <cmath>

namespace drive_sine {

namespace {

using u128 = unsigned __int128;

// The 64 bits of 2/pi from bit `first` on (bit 1 is the first after the point); bits before
// the point are zero, as 2/pi < 1. Within the table for every double's exponent.
uint64_t two_over_pi_bits(int first) {
    if (first <= -63) return 0;
    auto word = [](int index) -> uint64_t {  // word 0: bits 1-64; words before it are zero
        return index >= 0 && index < TWO_OVER_PI_WORDS ? TWO_OVER_PI[index] : 0;
    };
    const int position = first - 1 + 64 * 2;  // at least 64
    const int index = position / 64 - 2;
    const int shift = position % 64;
    if (shift == 0) return word(index);
    return (word(index) << shift) | (word(index + 1) >> (64 - shift));
}

}  // namespace

// |x| = m 2^e (m the 53-bit mantissa, e >= -28 here). With y = |x| / s = m 2^(e+10) (2/pi),
// y mod 2^12 is all the evaluation needs: 2/pi's bits b_i with i <= e - 2 add multiples of 2^12
// and are left out, the 192 from b_(e-1) on make W, and y = m W 2^-180 (mod 2^12) short of less
// than m 2^-180 < 2^-127. The product's top 12 bits give N, the 128 below them the fraction f,
// rounded to the nearest N (f in [-1/2, 1/2)), and r = f s as a double-double (Dekker's
// product of f's high part and s's), good to about 2^-110 absolute.
uint32_t reduce_large(double ax, double& rh, double& rl) {
    const uint64_t bits = bits_of(ax);
    const uint64_t m = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    const int first = e - 1;
    const uint64_t w0 = two_over_pi_bits(first);
    const uint64_t w1 = two_over_pi_bits(first + 64);
    const uint64_t w2 = two_over_pi_bits(first + 128);
    // m (w0 w1 w2) in four words r3 r2 r1 r0.
    const u128 p2 = static_cast<u128>(m) * w2;
    const u128 p1 = static_cast<u128>(m) * w1 + static_cast<uint64_t>(p2 >> 64);
    const u128 p0 = static_cast<u128>(m) * w0 + static_cast<uint64_t>(p1 >> 64);
    const uint64_t r0 = static_cast<uint64_t>(p2);
    const uint64_t r1 = static_cast<uint64_t>(p1);
    const uint64_t r2 = static_cast<uint64_t>(p0);
    // Bits 180-191 are N mod 2^12, bits 52-179 the fraction's top 128.
    uint32_t n = static_cast<uint32_t>(r2 >> 52) & 0xFFF;
    const u128 fraction =
        (static_cast<u128>(r2) << 76) | (static_cast<u128>(r1) << 12) | (r0 >> 52);
    const bool upper = (fraction >> 127) != 0;  // f >= 1/2: round N up, f - 1 < 0
    if (upper) n = (n + 1) & 0xFFF;
    // The fraction as a signed 128-bit count of 2^-128.
    const uint64_t high = static_cast<uint64_t>(fraction >> 64);
    const uint64_t low = static_cast<uint64_t>(fraction);
    // Read as two's complement, the words are f - 1 where f >= 1/2. The high word truncated to a
    // multiple of 2^11 (so at most 53 bits, exact as a double), the rest (below 2^75 counts)
    // rounded once.
    const int64_t high_trunc = static_cast<int64_t>(high & ~uint64_t{0x7FF});
    const double fh = static_cast<double>(high_trunc) * 0x1p-64;
    const double fl = static_cast<double>(static_cast<int64_t>(high & 0x7FF)) * 0x1p-64 +
                      static_cast<double>(low) * 0x1p-128;
    // r = (fh + fl)(STEP_HI + STEP_LO): fh STEP_HI exactly, the cross terms rounded.
    constexpr double STEP_HI = 0x1.921fb54442d18p-10;
    constexpr double STEP_LO = 0x1.1a62633145c07p-64;
    constexpr double STEP_TOP = 0x1.921fb58p-10;
    constexpr double STEP_BOTTOM = -0x1.dde974p-37;
    const double ph = fh * STEP_HI;
    const double ft = top_half(fh);
    const double fb = fh - ft;
    const double pl =
        (((STEP_TOP * ft - ph) + STEP_TOP * fb) + STEP_BOTTOM * ft) + STEP_BOTTOM * fb;
    const double q = pl + (fh * STEP_LO + fl * STEP_HI);
    rh = ph + q;
    rl = (ph - rh) + q;
    return n;
}

namespace {

// Non-negative fixed point: words[0 .. f-1] the fraction, least significant first, words[f]
// the integer part, f at most MAX_FRACTION.
constexpr int MAX_FRACTION = 15;
struct Fixed {
    uint64_t w[MAX_FRACTION + 1] = {};
};

bool is_zero(const Fixed& a, int f) {
    for (int i = 0; i <= f; ++i)
        if (a.w[i] != 0) return false;
    return true;
}

void add(Fixed& a, const Fixed& b, int f) {
    uint64_t carry = 0;
    for (int i = 0; i <= f; ++i) {
        const u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
        a.w[i] = static_cast<uint64_t>(s);
        carry = static_cast<uint64_t>(s >> 64);
    }
}

// a -= b, for a >= b.
void subtract(Fixed& a, const Fixed& b, int f) {
    uint64_t borrow = 0;
    for (int i = 0; i <= f; ++i) {
        const uint64_t bi = b.w[i] + borrow;
        const uint64_t next = (bi < borrow) || (a.w[i] < bi) ? 1 : 0;
        a.w[i] -= bi;
        borrow = next;
    }
}

// a b, truncated to f fraction words: at most one unit of the last word short, plus what the
// words dropped before the sum would have carried (under (f + 1) units).
Fixed multiply(const Fixed& a, const Fixed& b, int f) {
    uint64_t full[2 * (MAX_FRACTION + 1) + 1] = {};
    for (int i = 0; i <= f; ++i) {
        uint64_t carry = 0;
        for (int k = 0; k <= f; ++k) {
            const u128 p = static_cast<u128>(a.w[i]) * b.w[k] + full[i + k] + carry;
            full[i + k] = static_cast<uint64_t>(p);
            carry = static_cast<uint64_t>(p >> 64);
        }
        full[i + f + 1] = carry;
    }
    Fixed out;
    for (int i = 0; i <= f; ++i) out.w[i] = full[i + f];
    return out;
}

// a / d for d < 2^32, truncated: half a word at a time, so that each step is a 64-bit
// division (a 128-bit one is a library call many times slower).
void divide(Fixed& a, uint32_t d, int f) {
    uint64_t rest = 0;
    for (int i = f; i >= 0; --i) {
        const uint64_t high = (rest << 32) | (a.w[i] >> 32);
        rest = high % d;
        const uint64_t low = (rest << 32) | (a.w[i] & 0xFFFFFFFFu);
        rest = low % d;
        a.w[i] = ((high / d) << 32) | (low / d);
    }
}

// The 64 bits of a from bit `low` up (bit 0: the last fraction word's lowest); zeros outside.
uint64_t bits_from(const Fixed& a, int f, int low) {
    auto word = [&](int index) -> uint64_t { return index >= 0 && index <= f ? a.w[index] : 0; };
    const int index = low >= 0 ? low / 64 : -((-low + 63) / 64);
    const int shift = low - 64 * index;
    if (shift == 0) return word(index);
    return (word(index) >> shift) | (word(index + 1) << (64 - shift));
}

bool any_below(const Fixed& a, int f, int bit) {
    for (int i = 0; i <= f && 64 * i < bit; ++i) {
        const int top = 64 * (i + 1);
        const uint64_t mask = top <= bit ? ~uint64_t{0} : (uint64_t{1} << (bit - 64 * i)) - 1;
        if ((a.w[i] & mask) != 0) return true;
    }
    return false;
}

// The double nearest to a > 0 (ties to even). a's value is at least 2^-64 f... and far from
// the subnormals here.
double to_double(const Fixed& a, int f) {
    int top_word = f;
    while (a.w[top_word] == 0) --top_word;
    const int top_bit = 64 * top_word + 63 - __builtin_clzll(a.w[top_word]);
    const uint64_t head = bits_from(a, f, top_bit - 63);  // bit 63 is the leading one
    uint64_t mantissa = head >> 11;
    const bool round_bit = ((head >> 10) & 1) != 0;
    const bool sticky = (head & 0x3FF) != 0 || any_below(a, f, top_bit - 63);
    int exponent = top_bit - 52 - 64 * f;
    if (round_bit && (sticky || (mantissa & 1) != 0)) {
        ++mantissa;
        if (mantissa == (uint64_t{1} << 53)) {
            mantissa >>= 1;
            ++exponent;
        }
    }
    return std::ldexp(static_cast<double>(mantissa), exponent);
}

// |x| = n pi/2 + r with |r| <= pi/4: returns n mod 4, |r| in fixed point with f fraction words
// (to within 6 units of its last word), and r's sign. |x| = m 2^e; y = |x| 2/pi = m 2^e sum
// b_i 2^-i, where the b_i with i <= e - 2 add multiples of 4: the window from b_(e-1) to
// b_(e+64k) (k = f + 2) makes y 2^(64k) = m W, short of less than m < 2^53 units.
unsigned reduce_exactly(double ax, int f, Fixed& r, bool& negative) {
    const uint64_t bits = bits_of(ax);
    const uint64_t m = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    const int k = f + 2;
    // W's words, least significant first: word i holds bits b_(last - 64 i - 63 .. last - 64 i).
    const int last = e + 64 * k;
    uint64_t window[MAX_FRACTION + 4] = {};
    for (int i = 0; i <= k; ++i) window[i] = two_over_pi_bits(last - 64 * i - 63);
    window[k] &= 3;  // b_(e-1) and b_e only
    uint64_t product[MAX_FRACTION + 5] = {};
    uint64_t carry = 0;
    for (int i = 0; i <= k; ++i) {
        const u128 p = static_cast<u128>(m) * window[i] + carry;
        product[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    product[k + 1] = carry;
    unsigned n = static_cast<unsigned>(product[k] & 3);
    // The fraction's words k-1 .. 0; its top word's top bit says whether it is >= 1/2.
    negative = (product[k - 1] >> 63) != 0;
    if (negative) {
        n = (n + 1) & 3;
        // 1 - fraction: the two's complement of the k words.
        uint64_t borrow = 0;
        for (int i = 0; i < k; ++i) {
            const uint64_t v = product[i];
            product[i] = 0 - v - borrow;
            borrow = (v != 0 || borrow != 0) ? 1 : 0;
        }
    }
    // |f| to f + 1 fraction words (the lowest word of the k dropped), times pi/2.
    Fixed fraction;
    for (int i = 0; i < f; ++i) fraction.w[i] = product[i + k - f];
    fraction.w[f] = 0;
    Fixed half_pi;
    half_pi.w[f] = HALF_PI[0];
    for (int i = 0; i < f; ++i) half_pi.w[f - 1 - i] = HALF_PI[1 + i];
    r = multiply(fraction, half_pi, f);
    return n;
}

// sin |r| (sine) or cos |r| by Taylor's series, the terms' magnitudes alternately added and
// taken off: each term r^k / k! within 2 units of its last word, so the sum within 2 units a
// term, under 150 for the at most 70 terms at 832 bits.
Fixed series(const Fixed& r, bool sine, int f) {
    const Fixed r2 = multiply(r, r, f);
    Fixed term;
    if (sine) {
        term = r;
    } else {
        term.w[f] = 1;
    }
    Fixed sum = term;
    uint32_t k = sine ? 1 : 0;
    for (bool minus = true;; minus = !minus) {
        term = multiply(term, r2, f);
        divide(term, (k + 1) * (k + 2), f);
        k += 2;
        if (is_zero(term, f)) break;
        if (minus) {
            subtract(sum, term, f);
        } else {
            add(sum, term, f);
        }
    }
    return sum;
}

}  // namespace

double accurate_sin(double x) {
    if (!std::isfinite(x)) return std::sin(x);
    if ((bits_of(x) & 0x7FFFFFFFFFFFFFFFull) < SMALL_BITS) return x;
    const bool x_negative = std::signbit(x);
    double value = 0;
    for (const int f : {2, 4, 7, 13}) {
        Fixed r;
        bool r_negative = false;
        const unsigned n = reduce_exactly(std::fabs(x), f, r, r_negative);
        const bool sine = (n & 1) == 0;
        const Fixed v = series(r, sine, f);
        const bool negative = (x_negative != (n >= 2)) != (sine && r_negative);
        // Within 6 units (the reduction, |d sin| <= 1) and 150 (the series): 256 is safe.
        Fixed error;
        error.w[0] = 256;
        Fixed below = v;
        subtract(below, error, f);
        Fixed above = v;
        add(above, error, f);
        value = to_double(v, f);
        if (to_double(below, f) == to_double(above, f)) return negative ? -value : value;
        if (f == 13) return negative ? -value : value;
    }
    return value;
}

}  // namespace drive_sine

double drive_sin(double x) {
    using namespace drive_sine;
    const uint64_t magnitude = bits_of(x) & 0x7FFFFFFFFFFFFFFFull;
    if (magnitude < SMALL_BITS) return x;
    double out, rh, rl;
    const bool negative = (bits_of(x) >> 63) != 0;
    if (magnitude < NEAR_BITS) [[likely]] {
        const uint32_t n = reduce_near(std::fabs(x), rh, rl);
        if (evaluate<false>(n, rh, rl, negative, out)) [[likely]]
            return out;
    } else if (magnitude < LARGE_BITS) {
        const uint32_t n = reduce(std::fabs(x), rh, rl);
        if (evaluate<true>(n, rh, rl, negative, out)) return out;
    } else if (!std::isfinite(x) || !fast_sin(x, out)) {
        return accurate_sin(x);
    } else {
        return out;
    }
    return accurate_sin(x);
}
