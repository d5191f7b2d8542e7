// The lanes' AVX2 division by 6 and 15 (Markstein's sequence with its range guard) against
// the real division, bit for bit: every binary exponent with many mantissas, both signs, the
// quotients nearest to halfway between two doubles, zeros, infinities and NaNs.
#include "dynamics/lane_division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dynamics/bit_cast.h"

#if defined(__x86_64__)

namespace {

using dynamics::bit_cast;

constexpr int PACK = 4;  // the lanes' AVX2 pack: four vectors of four
constexpr size_t PACK_DOUBLES = PACK * 4;

template <int D>
[[gnu::target("avx2,fma"), gnu::flatten]] void lane_divide(const std::vector<double>& x,
                                                           std::vector<double>& q) {
    for (size_t i = 0; i < x.size(); i += PACK_DOUBLES) {
        Pack<LaneV4, PACK> p;
        std::memcpy(&p, &x[i], sizeof p);
        p = divided_by<D>(p);
        std::memcpy(&q[i], &p, sizeof p);
    }
}

double from_parts(bool negative, uint64_t exponent, uint64_t mantissa) {
    return bit_cast<double>((uint64_t(negative) << 63) | (exponent << 52) | mantissa);
}

// Every exponent field (subnormals, zero and the specials included), both signs: the edge
// mantissas and random ones; then, for quotients of every exponent, the dividends nearest to
// D times a midpoint between two neighbouring doubles, and their neighbours.
std::vector<double> dividends(int divisor) {
    std::mt19937_64 random(0x5eed0000 + divisor);
    constexpr uint64_t ALL_ONES = (uint64_t(1) << 52) - 1;
    std::vector<double> x;
    for (uint64_t e = 0; e <= 2047; ++e) {
        for (bool negative : {false, true}) {
            for (uint64_t m : {uint64_t(0), uint64_t(1), uint64_t(2), ALL_ONES, ALL_ONES - 1,
                               uint64_t(1) << 51, (uint64_t(1) << 51) + 1})
                x.push_back(from_parts(negative, e, m));
            for (int i = 0; i < 1000; ++i) x.push_back(from_parts(negative, e, random() & ALL_ONES));
        }
    }
    for (uint64_t e = 1; e <= 2046; ++e) {
        for (int i = 0; i < 40; ++i) {
            const double q = from_parts(random() & 1, e, random() & ((uint64_t(1) << 52) - 1));
            const double half_ulp = (std::nextafter(std::fabs(q), INFINITY) - std::fabs(q)) / 2;
            // The double nearest to D (q + half an ulp), in one rounding.
            double mid = std::fma(double(divisor), q, std::copysign(divisor * half_ulp, q));
            if (!std::isfinite(mid)) continue;
            for (int step = 0; step < 3; ++step) mid = std::nextafter(mid, 0.0);
            for (int step = 0; step < 7; ++step, mid = std::nextafter(mid, 2 * mid))
                x.push_back(mid);
        }
    }
    // NaNs with payloads, quiet and signalling, of both signs.
    for (uint64_t bits : {0x7ff8000000000000u, 0xfff8000000000000u, 0x7ff8000000000123u,
                          0x7ff0000000000001u, 0xfff4000000000abcu})
        x.push_back(bit_cast<double>(bits));
    std::shuffle(x.begin(), x.end(), random);  // packs mixing fast and guarded lanes
    // Whole packs, the last one padded; and one pack of nothing but ordinary values.
    for (int i = 0; i < int(PACK_DOUBLES); ++i) x.push_back(1.0 + i);
    x.resize(x.size() / PACK_DOUBLES * PACK_DOUBLES);
    return x;
}

template <int D>
void expect_real_division() {
    const std::vector<double> x = dividends(D);
    std::vector<double> q(x.size());
    lane_divide<D>(x, q);
    int wrong = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double expected = x[i] / D;
        if (bit_cast<uint64_t>(q[i]) == bit_cast<uint64_t>(expected)) continue;
        if (++wrong <= 10)
            ADD_FAILURE() << std::hexfloat << x[i] << " / " << D << ": " << q[i] << ", not "
                          << expected;
    }
    EXPECT_EQ(wrong, 0) << "of " << x.size();
}

bool has_avx2_fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

TEST(LaneDivision, ReciprocalsLieBelowOneOverDWithinTheirProofsBound) {
    // The proof's bound on the reciprocals: Y D - 1 is exact in one fused operation.
    EXPECT_EQ(std::fma(1.0 / 6, 6.0, -1.0), -0x1p-54);
    EXPECT_EQ(std::fma(1.0 / 15, 15.0, -1.0), -0x1p-56);
}

TEST(LaneDivision, BySixIsTheRealDivisionBitForBit) {
    if (!has_avx2_fma()) GTEST_SKIP() << "no AVX2 and FMA on this CPU";
    expect_real_division<6>();
}

TEST(LaneDivision, ByFifteenIsTheRealDivisionBitForBit) {
    if (!has_avx2_fma()) GTEST_SKIP() << "no AVX2 and FMA on this CPU";
    expect_real_division<15>();
}

}  // namespace

#endif
