// The correctly rounded fourth and fifth roots (dynamics/roots.h says how).
#include "dynamics/roots.h"

#include <cmath>
#include <cstdint>

#include "dynamics/bit_cast.h"

namespace roots {

namespace {

uint64_t bits_of(double x) {
    return dynamics::bit_cast<uint64_t>(x);
}

// a = hi + lo, hi a's top 26 significant bits (masked, so no contraction or rounding mode can
// change it), lo the other 27 with a's sign: hi hi and hi lo are exact, lo lo short of
// 2^-104 a^2, far below what the residual needs.
void split(double a, double& hi, double& lo) {
    hi = dynamics::bit_cast<double>(bits_of(a) & 0xFFFFFFFFF8000000ull);
    lo = a - hi;
}

// Unsigned integers of up to 6 words, least significant first.
struct Wide {
    uint64_t w[6] = {};
};

void multiply(Wide& a, uint64_t m) {
    unsigned __int128 carry = 0;
    for (uint64_t& word : a.w) {
        carry += static_cast<unsigned __int128>(word) * m;
        word = static_cast<uint64_t>(carry);
        carry >>= 64;
    }
}

Wide shifted(uint64_t v, int shift) {  // v 2^shift, 0 <= shift < 320
    Wide out;
    const int word = shift / 64, bit = shift % 64;
    out.w[word] = v << bit;
    if (bit != 0 && word + 1 < 6) out.w[word + 1] = v >> (64 - bit);
    return out;
}

int compare(const Wide& a, const Wide& b) {
    for (int i = 5; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// x = m 2^e, m the 53-bit integer mantissa (x normal).
void decompose(double x, uint64_t& m, int& e) {
    const uint64_t bits = bits_of(x);
    m = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
}

// (1 + i/128)^(1/5) and 1 / (1 + i/128), i = 0..127, rounded to doubles.
struct RootEntry {
    double root, inverse;
};
constexpr RootEntry FIFTH_ROOTS[128] = {
    {0x1.0000000000000p+0, 0x1.0000000000000p+0},
    {0x1.006614dca64a6p+0, 0x1.fc07f01fc07f0p-1},
    {0x1.00cb8828a6ba8p+0, 0x1.f81f81f81f820p-1},
    {0x1.01305c1ef19c3p+0, 0x1.f44659e4a4271p-1},
    {0x1.019492ee4ca27p+0, 0x1.f07c1f07c1f08p-1},
    {0x1.01f82eb9ac4ccp+0, 0x1.ecc07b301ecc0p-1},
    {0x1.025b31988a144p+0, 0x1.e9131abf0b767p-1},
    {0x1.02bd9d9737856p+0, 0x1.e573ac901e574p-1},
    {0x1.031f74b72e673p+0, 0x1.e1e1e1e1e1e1ep-1},
    {0x1.0380b8ef5e107p+0, 0x1.de5d6e3f8868ap-1},
    {0x1.03e16c2c76098p+0, 0x1.dae6076b981dbp-1},
    {0x1.044190512e16ep+0, 0x1.d77b654b82c34p-1},
    {0x1.04a127368bc97p+0, 0x1.d41d41d41d41dp-1},
    {0x1.050032ac25ad7p+0, 0x1.d0cb58f6ec074p-1},
    {0x1.055eb47864315p+0, 0x1.cd85689039b0bp-1},
    {0x1.05bcae58c05d5p+0, 0x1.ca4b3055ee191p-1},
    {0x1.061a22020070ep+0, 0x1.c71c71c71c71cp-1},
    {0x1.06771120727c8p+0, 0x1.c3f8f01c3f8f0p-1},
    {0x1.06d37d58250c7p+0, 0x1.c0e070381c0e0p-1},
    {0x1.072f68451df77p+0, 0x1.bdd2b899406f7p-1},
    {0x1.078ad37b8f651p+0, 0x1.bacf914c1bad0p-1},
    {0x1.07e5c0880b1c6p+0, 0x1.b7d6c3dda338bp-1},
    {0x1.084030efb42d0p+0, 0x1.b4e81b4e81b4fp-1},
    {0x1.089a26306f025p+0, 0x1.b2036406c80d9p-1},
    {0x1.08f3a1c10ff06p+0, 0x1.af286bca1af28p-1},
    {0x1.094ca5118849dp+0, 0x1.ac5701ac5701bp-1},
    {0x1.09a5318b120bep+0, 0x1.a98ef606a63bep-1},
    {0x1.09fd48905a2fep+0, 0x1.a6d01a6d01a6dp-1},
    {0x1.0a54eb7da9ad0p+0, 0x1.a41a41a41a41ap-1},
    {0x1.0aac1ba90d38cp+0, 0x1.a16d3f97a4b02p-1},
    {0x1.0b02da627bd07p+0, 0x1.9ec8e951033d9p-1},
    {0x1.0b5928f3fc183p+0, 0x1.9c2d14ee4a102p-1},
    {0x1.0baf08a1c8996p+0, 0x1.999999999999ap-1},
    {0x1.0c047aaa72ec0p+0, 0x1.970e4f80cb872p-1},
    {0x1.0c59804705d3ap+0, 0x1.948b0fcd6e9e0p-1},
    {0x1.0cae1aab265aep+0, 0x1.920fb49d0e229p-1},
    {0x1.0d024b0533f56p+0, 0x1.8f9c18f9c18fap-1},
    {0x1.0d56127e67b21p+0, 0x1.8d3018d3018d3p-1},
    {0x1.0da9723af2856p+0, 0x1.8acb90f6bf3aap-1},
    {0x1.0dfc6b5a1ab3ap+0, 0x1.886e5f0abb04ap-1},
    {0x1.0e4efef65863fp+0, 0x1.8618618618618p-1},
    {0x1.0ea12e2571625p+0, 0x1.83c977ab2beddp-1},
    {0x1.0ef2f9f894185p+0, 0x1.8181818181818p-1},
    {0x1.0f44637c71c36p+0, 0x1.7f405fd017f40p-1},
    {0x1.0f956bb957ef6p+0, 0x1.7d05f417d05f4p-1},
    {0x1.0fe613b3493b1p+0, 0x1.7ad2208e0ecc3p-1},
    {0x1.10365c6a156dbp+0, 0x1.78a4c8178a4c8p-1},
    {0x1.108646d970e22p+0, 0x1.767dce434a9b1p-1},
    {0x1.10d5d3f90b4eap+0, 0x1.745d1745d1746p-1},
    {0x1.112504bca5edap+0, 0x1.724287f46debcp-1},
    {0x1.1173da14290cep+0, 0x1.702e05c0b8170p-1},
    {0x1.11c254ebb9084p+0, 0x1.6e1f76b4337c7p-1},
    {0x1.1210762bcab4fp+0, 0x1.6c16c16c16c17p-1},
    {0x1.125e3eb937417p+0, 0x1.6a13cd1537290p-1},
    {0x1.12abaf754f8edp+0, 0x1.6816816816817p-1},
    {0x1.12f8c93def07ep+0, 0x1.661ec6a5122f9p-1},
    {0x1.13458ced8df9cp+0, 0x1.642c8590b2164p-1},
    {0x1.1391fb5b5372bp+0, 0x1.623fa77016240p-1},
    {0x1.13de155b26a9dp+0, 0x1.6058160581606p-1},
    {0x1.1429dbbdbff4bp+0, 0x1.5e75bb8d015e7p-1},
    {0x1.14754f50b94d8p+0, 0x1.5c9882b931057p-1},
    {0x1.14c070de9e6d3p+0, 0x1.5ac056b015ac0p-1},
    {0x1.150b412efc7d8p+0, 0x1.58ed2308158edp-1},
    {0x1.1555c10671658p+0, 0x1.571ed3c506b3ap-1},
    {0x1.159ff126bab41p+0, 0x1.5555555555555p-1},
    {0x1.15e9d24ec42aep+0, 0x1.5390948f40febp-1},
    {0x1.1633653ab5ed1p+0, 0x1.51d07eae2f815p-1},
    {0x1.167caaa402546p+0, 0x1.5015015015015p-1},
    {0x1.16c5a341736f4p+0, 0x1.4e5e0a72f0539p-1},
    {0x1.170e4fc7382a8p+0, 0x1.4cab88725af6ep-1},
    {0x1.1756b0e6f128bp+0, 0x1.4afd6a052bf5bp-1},
    {0x1.179ec74fbd4acp+0, 0x1.49539e3b2d067p-1},
    {0x1.17e693ae45eacp+0, 0x1.47ae147ae147bp-1},
    {0x1.182e16accacbap+0, 0x1.460cbc7f5cf9ap-1},
    {0x1.187550f32dc0bp+0, 0x1.446f86562d9fbp-1},
    {0x1.18bc4326fe0dap+0, 0x1.42d6625d51f87p-1},
    {0x1.1902edeb83826p+0, 0x1.4141414141414p-1},
    {0x1.194951e1c953cp+0, 0x1.3fb013fb013fbp-1},
    {0x1.198f6fa8a8b3cp+0, 0x1.3e22cbce4a902p-1},
    {0x1.19d547dcd32a1p+0, 0x1.3c995a47babe7p-1},
    {0x1.1a1adb18dcaffp+0, 0x1.3b13b13b13b14p-1},
    {0x1.1a6029f545900p+0, 0x1.3991c2c187f63p-1},
    {0x1.1aa53508840c7p+0, 0x1.3813813813814p-1},
    {0x1.1ae9fce70dcc7p+0, 0x1.3698df3de0748p-1},
    {0x1.1b2e822361137p+0, 0x1.3521cfb2b78c1p-1},
    {0x1.1b72c54e0dc26p+0, 0x1.33ae45b57bcb2p-1},
    {0x1.1bb6c6f5be258p+0, 0x1.323e34a2b10bfp-1},
    {0x1.1bfa87a73f8fcp+0, 0x1.30d190130d190p-1},
    {0x1.1c3e07ed8ac4bp+0, 0x1.2f684bda12f68p-1},
    {0x1.1c814851cc331p+0, 0x1.2e025c04b8097p-1},
    {0x1.1cc4495b6c00ap+0, 0x1.2c9fb4d812ca0p-1},
    {0x1.1d070b9015e89p+0, 0x1.2b404ad012b40p-1},
    {0x1.1d498f73c0ee6p+0, 0x1.29e4129e4129ep-1},
    {0x1.1d8bd588b6e52p+0, 0x1.288b01288b013p-1},
    {0x1.1dcdde4f9bcd6p+0, 0x1.27350b8812735p-1},
    {0x1.1e0faa47750a7p+0, 0x1.25e22708092f1p-1},
    {0x1.1e5139edb06f9p+0, 0x1.2492492492492p-1},
    {0x1.1e928dbe2b271p+0, 0x1.23456789abcdfp-1},
    {0x1.1ed3a63338735p+0, 0x1.21fb78121fb78p-1},
    {0x1.1f1483c5a84b7p+0, 0x1.20b470c67c0d9p-1},
    {0x1.1f5526eccdd43p+0, 0x1.1f7047dc11f70p-1},
    {0x1.1f95901e85b5bp+0, 0x1.1e2ef3b3fb874p-1},
    {0x1.1fd5bfcf3c4fep+0, 0x1.1cf06ada2811dp-1},
    {0x1.2015b671f3cd4p+0, 0x1.1bb4a4046ed29p-1},
    {0x1.205574784a158p+0, 0x1.1a7b9611a7b96p-1},
    {0x1.2094fa527ea13p+0, 0x1.19453808ca29cp-1},
    {0x1.20d4486f782dep+0, 0x1.1811811811812p-1},
    {0x1.21135f3cca553p+0, 0x1.16e0689427379p-1},
    {0x1.21523f26bb063p+0, 0x1.15b1e5f75270dp-1},
    {0x1.2190e89847e27p+0, 0x1.1485f0e0acd3bp-1},
    {0x1.21cf5bfb2b7f5p+0, 0x1.135c81135c811p-1},
    {0x1.220d99b7e28c5p+0, 0x1.12358e75d3033p-1},
    {0x1.224ba235b0deap+0, 0x1.1111111111111p-1},
    {0x1.228975daa6637p+0, 0x1.0fef010fef011p-1},
    {0x1.22c7150ba3f87p+0, 0x1.0ecf56be69c90p-1},
    {0x1.2304802c602c5p+0, 0x1.0db20a88f4696p-1},
    {0x1.2341b79f6be6fp+0, 0x1.0c9714fbcda3bp-1},
    {0x1.237ebbc636fa2p+0, 0x1.0b7e6ec259dc8p-1},
    {0x1.23bb8d01149bbp+0, 0x1.0a6810a6810a7p-1},
    {0x1.23f82baf3fc93p+0, 0x1.0953f39010954p-1},
    {0x1.2434982edf95bp+0, 0x1.0842108421084p-1},
    {0x1.2470d2dd0b623p+0, 0x1.073260a47f7c6p-1},
    {0x1.24acdc15cf01dp+0, 0x1.0624dd2f1a9fcp-1},
    {0x1.24e8b4342ec8cp+0, 0x1.05197f7d73404p-1},
    {0x1.25245b922b886p+0, 0x1.0410410410410p-1},
    {0x1.255fd288c676fp+0, 0x1.03091b51f5e1ap-1},
    {0x1.259b197005055p+0, 0x1.0204081020408p-1},
    {0x1.25d6309ef4a18p+0, 0x1.0101010101010p-1},
};

}  // namespace

// x^(1/5) to within 2^-39 relative, for 2^-900 <= x < 2^900, from basic operations only (the
// same everywhere, and cheaper than pow): x = 2^(5k + r) m with m in [1, 2) and r in 0..4;
// m = m_i (1 + d) with m_i = 1 + i/128 from m's top 7 bits, 0 <= d < 2^-7; and
// m^(1/5) = m_i^(1/5) (1 + d)^(1/5), the last by its binomial series to d^4, short of
// 0.0256 d^5 < 2^-40.3, the roundings of d and of the products below 2^-50.
double fifth_root_guess(double x) {
    const uint64_t bits = bits_of(x);
    const int e = static_cast<int>(bits >> 52) - 1023;
    const int k = (e >= 0 ? e : e - 4) / 5;  // floor(e / 5)
    const int r = e - 5 * k;
    const double m =
        dynamics::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const RootEntry& entry = FIFTH_ROOTS[(bits >> 45) & 127];
    const double d = m * entry.inverse - 1;
    constexpr double B1 = 0x1.999999999999ap-3, B2 = -0x1.47ae147ae147bp-4,
                     B3 = 0x1.89374bc6a7efap-5, B4 = -0x1.13404ea4a8c15p-5;  // 1/5, -2/25, ...
    static constexpr double TWO_TO_FIFTHS[5] = {0x1p+0, 0x1.2611186bae675p+0, 0x1.51cb453b9536cp+0,
                                                0x1.8406003b2ae5cp+0, 0x1.bdb8cdadbe120p+0};
    const double d2 = d * d;
    const double series = (1 + B1 * d) + d2 * (B2 + B3 * d + B4 * d2);
    const double scale = dynamics::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
    return ((entry.root * TWO_TO_FIFTHS[r]) * series) * scale;
}

int compare_midpoint_power(double a, int n, double x) {
    // mid = (2 ma + 1) 2^(ea - 1): a 54-bit integer; its n-th power up to 270 bits.
    uint64_t ma, mx;
    int ea, ex;
    decompose(a, ma, ea);
    decompose(x, mx, ex);
    const uint64_t mid = 2 * ma + 1;
    Wide power;
    power.w[0] = 1;
    for (int i = 0; i < n; ++i) multiply(power, mid);
    // mid^n 2^(n (ea - 1)) against mx 2^ex. For a root near 1 and x in [1, 2^n) the power's
    // exponent is the lower one by about 53 n - 53 bits, well inside the six words.
    const int shift = ex - n * (ea - 1);
    if (shift < 0 || shift > 64 * 6 - 64) return shift < 0 ? 1 : -1;  // not for these inputs
    return compare(power, shifted(mx, shift));
}

namespace {

template <int N>
double root(double x) {
    const uint64_t bits = bits_of(x);
    const uint64_t biased = bits >> 52;  // the sign bit too: a negative x is out of range
    // 2^-900 <= x < 2^900 (every error an adaptive step meets): y^n and its low parts normal.
    if (biased - 123 >= 1800) [[unlikely]] {
        // Zeros, infinities, negatives and NaN: pow's own values, the same in every library.
        if (!(x > 0) || std::isinf(x)) return std::pow(x, N == 4 ? 0.25 : 0.2);
        // Otherwise scaled by 2^(n k) into [1, 2^n), the root scaled back by 2^k: exact.
        const int e = std::ilogb(x);
        const int k = (e >= 0 ? e : e - (N - 1)) / N;
        return std::ldexp(root<N>(std::ldexp(x, -N * k)), k);
    }
    // 1 / (n y^(n-1)) = y / (n y^n) ~ y / (n x): its division starts with the guess's.
    const double inverse = 1 / (N * x);
    const double y = N == 4 ? std::sqrt(std::sqrt(x)) : fifth_root_guess(x);
    // y^n = p + q in double-double.
    double yh, yl;
    split(y, yh, yl);
    const double s = y * y;
    const double se = ((yh * yh - s) + 2 * yh * yl) + yl * yl;
    double sh, sl;
    split(s, sh, sl);
    double p = s * s;
    double q = (((sh * sh - p) + 2 * sh * sl) + sl * sl) + 2 * s * se;  // short of se^2
    if constexpr (N == 5) {
        double ph, pl;
        split(p, ph, pl);
        const double p5 = y * p;
        q = ((((yh * ph - p5) + yh * pl) + yl * ph) + yl * pl) + y * q;
        p = p5;
    }
    // x - p is exact (within a factor 2 of each other). With y = R (1 + eps), R the root and
    // y / (n x) in place of 1 / (n y^(n-1)), y + c = R (1 - O(eps^2)): for the fifth root
    // R (1 - 3 eps^2), under 2^-76 R for the guess's eps <= 2^-39, 2^-23 ulp; the double-double
    // residual's own error is far below that. The test leaves 2^-16 of the half gap.
    const double c = ((x - p) - q) * (y * inverse);
    const double hi = y + c;
    const double lo = (y - hi) + c;  // |y| >= |c|: exact
    // Half the gap to hi's neighbour on lo's side (a quarter ulp below a power of two).
    const uint64_t hi_bits = bits_of(hi);
    double half_gap = dynamics::bit_cast<double>(hi_bits & 0x7FF0000000000000ull) * 0x1p-53;
    if (lo < 0 && (hi_bits & 0x000FFFFFFFFFFFFFull) == 0) half_gap *= 0.5;
    if (std::fabs(lo) <= half_gap * (1 - 0x1p-16)) [[likely]]
        return hi;
    // Next to a midpoint: decide by the midpoint's exact power.
    const double toward = std::nextafter(hi, lo > 0 ? INFINITY : -INFINITY);
    const double below = lo > 0 ? hi : toward;
    const double above = lo > 0 ? toward : hi;
    return compare_midpoint_power(below, N, x) < 0 ? above : below;
}

}  // namespace

double correctly_rounded_root(double x, int n) {
    return n == 4 ? root<4>(x) : root<5>(x);
}

double root4(double x) {
    return root<4>(x);
}

double root5(double x) {
    return root<5>(x);
}

}  // namespace roots
