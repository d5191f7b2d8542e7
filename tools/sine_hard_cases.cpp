// Searches for hard cases of drive_sin: arguments whose exact sine lies closest to a midpoint
// between two doubles, where rounding needs the most precision. Prints them as the table of
// tests/dynamics/drive_sine_hard_cases.h, each checked with MPFR at 600 bits:
//
//     g++ -O2 -std=c++20 -ffp-contract=off -pthread -I. -o /tmp/sine_hard_cases
//         tools/sine_hard_cases.cpp dynamics/drive_sine.cpp dynamics/drive_sine_tables.cpp
//         -lmpfr -lgmp
//     /tmp/sine_hard_cases [SAMPLES_PER_RANGE] > tests/dynamics/drive_sine_hard_cases.h
//
// Two families:
// - random: in each range of |x|, random doubles (log-uniform); the fast evaluation's s + u
//   picks those near a midpoint, MPFR measures them, the closest few are kept: about one in
//   SAMPLES of an ulp from it.
// - built: for 2^-26 <= x < 2^-17, sin x = x - p ulp(x) with p = (x - sin x) / ulp(x) a
//   smooth, increasing function of x's mantissa m; where p = k + 1/2 the sine is a midpoint.
//   Newton's method (MPFR) solves p(m) = k + 1/2 for a real m, and the integers on either side
//   are within about p'(m) of it: down to 2^-50 ulp and below.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "dynamics/drive_sine.h"

namespace {

constexpr mpfr_prec_t PREC = 600;

struct Case {
    double x;
    double distance;  // from the nearest midpoint, in ulps of the rounded sine (MPFR)
};

// The exact sine's distance from the nearest midpoint, in ulps, and the correctly rounded one.
double midpoint_distance(double x, double* rounded) {
    mpfr_t y, mid, d;
    mpfr_inits2(PREC, y, mid, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(y, x, MPFR_RNDN);
    mpfr_sin(y, y, MPFR_RNDN);
    const double r = mpfr_get_d(y, MPFR_RNDN);
    if (rounded) *rounded = r;
    double best = 1.0;
    for (const double other : {std::nextafter(r, INFINITY), std::nextafter(r, -INFINITY)}) {
        mpfr_set_d(mid, r, MPFR_RNDN);
        mpfr_add_d(mid, mid, other, MPFR_RNDN);
        mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);  // exact at 600 bits
        mpfr_sub(d, y, mid, MPFR_RNDN);
        const double gap = std::fabs(other - r);
        best = std::min(best, std::fabs(mpfr_get_d(d, MPFR_RNDN)) / gap);
    }
    mpfr_clears(y, mid, d, static_cast<mpfr_ptr>(nullptr));
    return best;
}

// The fast evaluation's estimate of the same distance.
double estimated_distance(double x) {
    const drive_sine::Approximation a = drive_sine::approximate_sin(x);
    const double hi = a.s + a.u;
    const double lo = (a.s - hi) + a.u;
    const double other = std::nextafter(hi, lo > 0 ? INFINITY : -INFINITY);
    const double gap = std::fabs(other - hi);
    return std::fabs(std::fabs(lo) / gap - 0.5);
}

std::vector<Case> random_family(double log_low, double log_high, long samples, unsigned seed) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Case> found;
    std::mutex lock;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::mt19937_64 gen(seed * 1000 + t);
            std::uniform_real_distribution<double> u(log_low, log_high);
            std::vector<Case> mine;
            for (long i = 0; i < samples / threads; ++i) {
                const double x = std::exp2(u(gen));
                // The estimate is good to about 2^-13 ulp: MPFR settles the closer ones.
                double e = estimated_distance(x);
                if (e > 0x1p-11) continue;
                e = midpoint_distance(x, nullptr);
                if (mine.size() < 4 || e < mine.back().distance) {
                    mine.push_back({x, e});
                    std::sort(mine.begin(), mine.end(),
                              [](const Case& a, const Case& b) { return a.distance < b.distance; });
                    if (mine.size() > 4) mine.pop_back();
                }
            }
            std::lock_guard<std::mutex> guard(lock);
            found.insert(found.end(), mine.begin(), mine.end());
        });
    }
    for (auto& t : pool) t.join();
    std::sort(found.begin(), found.end(),
              [](const Case& a, const Case& b) { return a.distance < b.distance; });
    found.resize(std::min<size_t>(found.size(), 6));
    return found;
}

// p(m) - target for x = m 2^e, with p = (x - sin x) / 2^e.
void position(mpfr_t out, const mpfr_t m, long e) {
    mpfr_t x;
    mpfr_init2(x, PREC);
    mpfr_mul_2si(x, m, e, MPFR_RNDN);
    mpfr_sin(out, x, MPFR_RNDN);
    mpfr_sub(out, x, out, MPFR_RNDN);
    mpfr_mul_2si(out, out, -e, MPFR_RNDN);
    mpfr_clear(x);
}

std::vector<Case> built_family(int binade_low, int binade_high, int targets_per_binade) {
    std::vector<Case> found;
    mpfr_t m, p, dp, x, c;
    mpfr_inits2(PREC, m, p, dp, x, c, static_cast<mpfr_ptr>(nullptr));
    for (int b = binade_low; b < binade_high; ++b) {
        const long e = b - 52;  // x = m 2^e, m in [2^52, 2^53)
        // p runs from about 2^(52 + 2b) / 6 to 2^(55 + 2b) / 6 over the binade.
        const double p_low = std::ldexp(1.0, 52 + 2 * b) / 6,
                     p_high = std::ldexp(1.0, 55 + 2 * b) / 6;
        const double k_low = std::ceil(p_low - 0.5), k_high = std::floor(p_high - 0.5);
        const double step = std::max(1.0, std::floor((k_high - k_low) / targets_per_binade));
        for (double k = k_low; k <= k_high; k += step) {
            const double target = k + 0.5;
            // Start from p ~ m^3 2^(2e) / 6, then Newton: p'(m) = 1 - cos(m 2^e).
            mpfr_set_d(c, 6 * target, MPFR_RNDN);
            mpfr_mul_2si(c, c, -2 * e, MPFR_RNDN);
            mpfr_cbrt(m, c, MPFR_RNDN);
            for (int i = 0; i < 60; ++i) {
                position(p, m, e);
                mpfr_sub_d(p, p, target, MPFR_RNDN);
                mpfr_mul_2si(x, m, e, MPFR_RNDN);
                mpfr_cos(dp, x, MPFR_RNDN);
                mpfr_ui_sub(dp, 1, dp, MPFR_RNDN);
                mpfr_div(p, p, dp, MPFR_RNDN);
                mpfr_sub(m, m, p, MPFR_RNDN);
            }
            mpfr_floor(c, m);
            for (int side = 0; side < 2; ++side) {
                const double mant = mpfr_get_d(c, MPFR_RNDN) + side;
                if (mant < 0x1p52 || mant >= 0x1p53) continue;
                const double xv = std::ldexp(mant, static_cast<int>(e));
                found.push_back({xv, midpoint_distance(xv, nullptr)});
            }
        }
    }
    mpfr_clears(m, p, dp, x, c, static_cast<mpfr_ptr>(nullptr));
    std::sort(found.begin(), found.end(),
              [](const Case& a, const Case& b) { return a.distance < b.distance; });
    found.resize(std::min<size_t>(found.size(), 24));
    return found;
}

void print(const std::vector<Case>& cases, const char* family) {
    for (const Case& c : cases) {
        double rounded;
        midpoint_distance(c.x, &rounded);
        std::printf("    {%a, %a},  // %s, 2^%.1f ulp from a midpoint\n", c.x, rounded, family,
                    std::log2(c.distance));
        std::printf("    {%a, %a},\n", -c.x, -rounded);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long samples = argc > 1 ? std::atol(argv[1]) : 100'000'000;
    std::printf(
        "// Generated by tools/sine_hard_cases.cpp (%ld samples a range; MPFR, 600 bits): do not\n"
        "// edit. Arguments whose sine lies closest to a midpoint between two doubles, with the\n"
        "// correctly rounded sine; each also negated.\n"
        "#pragma once\n\n"
        "struct SineHardCase {\n    double x, sine;\n};\n\n"
        "inline constexpr SineHardCase SINE_HARD_CASES[] = {\n",
        samples);
    print(built_family(-26, -17, 400), "built");
    const double ranges[][2] = {{-26, -8}, {-8, 0},  {0, 6},   {6, 12},      {12, 20},
                                {20, 24},  {24, 32}, {32, 64}, {64, 1023.99}};
    unsigned seed = 1;
    for (const auto& r : ranges) {
        char name[64];
        std::snprintf(name, sizeof name, "random in 2^%g..2^%g", r[0], r[1]);
        print(random_family(r[0], r[1], samples, seed++), name);
    }
    std::printf("};\n");
    return 0;
}
