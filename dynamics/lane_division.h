// The lanes' divisions by 6 and 15 on the AVX2 path without the divider: a multiplication by
// the reciprocal and Markstein's correction, which give the correctly rounded quotient x / D
// for every x, bit for bit the real division's. Only for functions compiled for AVX2 and FMA
// (the dispatch picks that path only where the CPU has both). x86-64 only.
//
// Why it is exact. Y = RN(1/D), q0 = RN(x Y), r = q0 D - x by one fused operation, and
// q = RN(q0 - r Y) by another. Markstein's theorem: if Y is within half an ulp of 1/D, q0
// within one ulp of x / D, and r exact, then RN(q0 + (x - q0 D) Y) = RN(x / D), as long as
// nothing underflows or overflows. For D = 6 and 15:
// - Y is 1/D rounded to nearest (a constant expression the compiler rounds correctly), and
//   it lies below 1/D with |Y D - 1| = 2^-54 for 6 and 2^-56 for 15 (4/3 and 16/15 rounded
//   to 53 bits round down; the test checks both).
// - So |x Y| < |x / D| and |x Y - x / D| <= 2^-54 |x / D| < half an ulp of x / D (which is
//   below 2^(e+1) where ulp is 2^(e-52)); rounding x Y adds at most half an ulp of x Y, no
//   more than half an ulp of x / D: q0 is within one ulp of x / D.
// - r is exact: q0 D is a multiple of ulp(q0) (D is an integer), and so is x, whose
//   magnitude is above q0's; |r| = D |q0 - x / D| < D ulp(x / D) <= 2 D ulp(q0) < 32 ulp(q0),
//   a multiple of ulp(q0) of under 6 bits, representable when q0 is normal.
// - The range guard: for 2^-1000 <= |x| <= 2^1000 every intermediate and the quotient are
//   normal and finite. A lane outside it (tiny, subnormal, huge, infinite, NaN) takes the real
//   division, blended in, computed only when some lane of the pack needs it. Zero is in the
//   fast path: with r = q0 D - x (not x - q0 D) and q = q0 - r Y, x = +-0 gives q0 = +-0,
//   r = +0 and q = -0 + q0 = q0, the division's own signed zero.
#pragma once

#if defined(__x86_64__)

#include <cstdint>

#include "dynamics/constant_division.h"
#include "dynamics/lane_pack.h"

using LaneV4 = double __attribute__((vector_size(32)));
using LaneM4 = int64_t __attribute__((vector_size(32)));

// Outside [2^-1000, 2^1000] (and for NaN) a lane takes the real division.
inline constexpr double MARKSTEIN_LOW = 0x1p-1000, MARKSTEIN_HIGH = 0x1p1000;

// Markstein's sequence alone, right only where the guard lets it through. The fused
// operations are GCC's builtins (the tree contracts nothing by itself).
template <int D>
[[gnu::always_inline, gnu::target("avx2,fma")]] inline LaneV4 markstein_quotient(LaneV4 x) {
    constexpr double Y = 1.0 / D;
    const LaneV4 y = {Y, Y, Y, Y}, d = {D, D, D, D};
    const LaneV4 q0 = x * y;
    const LaneV4 r = __builtin_ia32_vfmsubpd256(q0, d, x);  // q0 D - x, exact
    return __builtin_ia32_vfnmaddpd256(r, y, q0);           // RN(q0 - r Y)
}

// All ones in the lanes whose x the sequence divides exactly: |x| in the range, or zero.
[[gnu::always_inline, gnu::target("avx2,fma")]] inline LaneM4 markstein_lanes(LaneV4 x) {
    const LaneV4 a = (LaneV4)((LaneM4)x & INT64_MAX);
    return ((a >= MARKSTEIN_LOW) & (a <= MARKSTEIN_HIGH)) | (a == 0.0);
}

// x / D for a pack of AVX2 vectors, the real division's result in every lane. Not
// always_inline: the generic steps that call it are compiled for the default target, and
// only the AVX2 kernels (flatten) that inline them may inline this too.
template <int D, int K>
[[gnu::target("avx2,fma")]] inline Pack<LaneV4, K> divided_by(Pack<LaneV4, K> x) {
    Pack<LaneV4, K> q;
    LaneM4 ok[K];
    LaneM4 all = {-1, -1, -1, -1};
    _Pragma("GCC unroll 16") for (int k = 0; k < K; ++k) {
        q.p[k] = markstein_quotient<D>(x.p[k]);
        ok[k] = markstein_lanes(x.p[k]);
        all &= ok[k];
    }
    if (__builtin_expect(__builtin_ia32_movmskpd256((LaneV4)all) != 0xF, 0)) {
        _Pragma("GCC unroll 16") for (int k = 0; k < K; ++k) {
            const LaneM4 real = (LaneM4)(x.p[k] / double(D));
            q.p[k] = (LaneV4)(((LaneM4)q.p[k] & ok[k]) | (real & ~ok[k]));
        }
    }
    return q;
}

#endif
