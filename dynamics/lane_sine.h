// drive_sin of every lane of a vector at once: the fast evaluation of dynamics/drive_sine.h
// (reduce_near, approximate, the rounding test) operation for operation in vector lanes, the
// table read lane by lane. Where the test decides, that is the correctly rounded sine, which
// is what drive_sin gives; lanes it cannot decide, or outside [2^-26, 2^16) in magnitude (zero,
// huge, NaN), are handed to drive_sin itself. So every lane is drive_sin's value, bit for bit.
// Always inlined: V is wider than the default target's vectors in the SIMD paths that use it.
#pragma once

#include <cstdint>

#include "dynamics/drive_sine.h"
#include "dynamics/lane_pack.h"

namespace dynamics {

// The unsigned 64-bit integer vector as wide as V: its right shifts are logical, which AVX2
// has for 64-bit lanes (arithmetic ones it has not, and GCC makes them lane by lane).
template <class V>
struct UnsignedLanes {
    typedef uint64_t type __attribute__((vector_size(sizeof(V))));
};

// drive_sin(x[i]) into out[i] wherever decided[i] is 0.
[[gnu::noinline, gnu::cold]] inline void lane_sines_undecided(int lanes, const double* x,
                                                              const int64_t* decided, double* out) {
    for (int i = 0; i < lanes; ++i)
        if (!decided[i]) out[i] = drive_sin(x[i]);
}

// Whether every lane of a mask is set.
template <class M>
[[gnu::always_inline]] inline bool all_lanes(const M& m) {
    constexpr int L = int(sizeof(M) / sizeof(int64_t));
    if constexpr (L == 4) {
        // Folded in the vector: fewer moves out of it than a lane at a time.
        const M half = m & __builtin_shufflevector(m, m, 2, 3, 0, 1);
        return (half & __builtin_shufflevector(half, half, 1, 0, 3, 2))[0] != 0;
    } else {
        int64_t all = -1;
        for (int i = 0; i < L; ++i) all &= m[i];
        return all != 0;
    }
}

// The lanes the fast evaluation left undecided (decided[i] 0) given to drive_sin.
template <class V, class M>
[[gnu::always_inline]] inline void lane_sines_settle(const V& x, const M& decided, V& out) {
    constexpr int L = int(sizeof(V) / sizeof(double));
    // Out of line, through memory: the call would otherwise spill every vector around it.
    alignas(sizeof(V)) double xs[L], outs[L];
    int64_t flags[L];
    __builtin_memcpy(xs, &x, sizeof(V));
    __builtin_memcpy(outs, &out, sizeof(V));
    __builtin_memcpy(flags, &decided, sizeof(V));
    lane_sines_undecided(L, xs, flags, outs);
    __builtin_memcpy(&out, outs, sizeof(V));
}

// The fast evaluation of every lane of x (four at a time: GCC makes the comparisons of wider
// vectors than the target's lane by lane): drive_sin's value wherever decided is set on
// return; lane_sines_settle gives the rest.
template <class V>
[[gnu::always_inline]] inline V lane_sines_fast(const V& x,
                                                typename MaskOf<V>::type& decided_lanes) {
    using namespace drive_sine;
    constexpr int L = int(sizeof(V) / sizeof(double));
    using M = typename MaskOf<V>::type;
    using U = typename UnsignedLanes<V>::type;
    const M bits = (M)x;
    constexpr int64_t SIGN = int64_t(0x8000000000000000ull);
    const V ax = (V)(bits & ~SIGN);
    // The fast range as double comparisons (NaN is outside), which vectorise where 64-bit
    // integer ones may not: |x| in [2^-26, 2^16).
    const M fast = (ax >= dynamics::bit_cast<double>(SMALL_BITS)) &
                   (ax < dynamics::bit_cast<double>(NEAR_BITS));
    // reduce_near (cody_waite with the near parts).
    const V shifted = ax * INV_STEP + SHIFTER;
    const V nd = shifted - SHIFTER;
    const M n = (M)shifted & int64_t(0xFFFFFFFF);
    const V a2 = (ax - nd * NEAR_1) - nd * NEAR_2;
    const V p3 = nd * NEAR_3;
    const V rh0 = a2 - p3;
    const V rl0 = ((a2 - rh0) - p3) - nd * NEAR_4;
    // approximate<false>, its choices as integer arithmetic: odd is 0 or 1, a negation the
    // sign bit flipped (which is what negating a double does).
    const M j = n & int64_t(TABLE_STEPS - 1);
    const M quadrant = (M)((U)n >> 10) & 3;
    const M odd = quadrant & 1;
    const M none{};
    const M ia = j ^ ((j ^ (int64_t(TABLE_STEPS) - j)) & (none - odd));
    const V rh = (V)((M)rh0 ^ (odd << 63));
    const V rl = (V)((M)rl0 ^ (odd << 63));
    const M negate = (M)((U)bits >> 63) ^ (M)((U)quadrant >> 1);
    V a_hi, a_lo, b_hi, b_lo;
    if constexpr (L == 4) {
        // Each entry (hi, lo) loaded whole and the four transposed into a vector of his and
        // one of los: half the moves of assembling the vectors an element at a time.
        typedef double Pair __attribute__((vector_size(16)));
        Pair a[4], b[4];
        for (int i = 0; i < 4; ++i) {
            __builtin_memcpy(&a[i], &SINE_TABLE[ia[i]], sizeof(Pair));
            __builtin_memcpy(&b[i], &SINE_TABLE[TABLE_STEPS - ia[i]], sizeof(Pair));
        }
        const V a02 = __builtin_shufflevector(a[0], a[2], 0, 1, 2, 3);
        const V a13 = __builtin_shufflevector(a[1], a[3], 0, 1, 2, 3);
        const V b02 = __builtin_shufflevector(b[0], b[2], 0, 1, 2, 3);
        const V b13 = __builtin_shufflevector(b[1], b[3], 0, 1, 2, 3);
        a_hi = __builtin_shufflevector(a02, a13, 0, 4, 2, 6);
        a_lo = __builtin_shufflevector(a02, a13, 1, 5, 3, 7);
        b_hi = __builtin_shufflevector(b02, b13, 0, 4, 2, 6);
        b_lo = __builtin_shufflevector(b02, b13, 1, 5, 3, 7);
    } else {
        for (int i = 0; i < L; ++i) {
            const SineEntry& a = SINE_TABLE[ia[i]];
            const SineEntry& b = SINE_TABLE[TABLE_STEPS - ia[i]];
            a_hi[i] = a.hi;
            a_lo[i] = a.lo;
            b_hi[i] = b.hi;
            b_lo[i] = b.lo;
        }
    }

    const V z = rh * rh;
    const V z2 = z * z;
    const V cos_m1 = z * -0.5 + z2 * COS_4;
    const V sin_r = z * SIN_3 + z2 * SIN_5;
    constexpr int64_t TOP = int64_t(0xFFFFFFFFF8000000ull);
    const V b_top = (V)((M)b_hi & TOP);
    const V b_rest = (b_hi - b_top) + b_lo;
    const V rt = (V)((M)rh & TOP);
    const V p1 = b_top * rt;
    const V p2 = b_top * (rh - rt);
    const V linear = ((a_lo + p2) + b_rest * rh) + (b_hi * rl - a_hi * (rh * rl));
    const V curved = a_hi * cos_m1 + (b_hi * rh) * sin_r;
    const V small = curved + linear;
    const V s = a_hi + p1;
    const V t = (a_hi - s) + p1;
    const V u = t + small;
    // n != 0 as 0 or 1 (n is below 2^32).
    const M nonzero = (M)((U)(n + int64_t(0xFFFFFFFF)) >> 32);
    const V abs_error = (V)(int64_t(dynamics::bit_cast<uint64_t>(ABS_ERROR)) & (none - nonzero));
    const V abs_s = (V)((M)s & ~SIGN);
    const V err = abs_s * REL_ERROR + abs_error;
    const V left = s + (u - err);
    decided_lanes = fast & (left == s + (u + err));
    return (V)((M)left ^ (negate << 63));
}

// Every lane's drive_sin, four lanes at a time (a wider V goes through this in parts).
template <class V>
[[gnu::always_inline]] inline V lane_sines_part(const V& x) {
    typename MaskOf<V>::type decided;
    V out = lane_sines_fast(x, decided);
    if (__builtin_expect(!all_lanes(decided), 0)) lane_sines_settle(x, decided, out);
    return out;
}

template <class V>
[[gnu::always_inline]] inline V lane_sines(const V& x) {
    if constexpr (sizeof(V) <= 32) {
        return lane_sines_part(x);
    } else {
        static_assert(sizeof(V) == 64, "four or eight lanes");
        const auto low = __builtin_shufflevector(x, x, 0, 1, 2, 3);
        const auto high = __builtin_shufflevector(x, x, 4, 5, 6, 7);
        return __builtin_shufflevector(lane_sines_part(low), lane_sines_part(high), 0, 1, 2, 3, 4,
                                       5, 6, 7);
    }
}

}  // namespace dynamics
