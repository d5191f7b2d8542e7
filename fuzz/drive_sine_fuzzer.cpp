// Fuzz target: drive_sin on any double, against MPFR's correctly rounded sine. The input's
// first eight bytes are the argument's bits (so every NaN, infinity, subnormal and huge
// value comes up), the next eight, where there are any, a second argument next to a multiple
// of pi/2 (that multiple's nearest double moved by a few ulps), where the reduction cancels.
#include <mpfr.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dynamics/drive_sine.h"
#include "tests/support/mpfr_reference.h"

namespace {

void check(double x) {
    const double got = drive_sin(x);
    if (std::isnan(x) || std::isinf(x)) {
        if (!std::isnan(got)) {
            std::fprintf(stderr, "drive_sin(%a) = %a, not a NaN\n", x, got);
            std::abort();
        }
        return;
    }
    const double want = mpfr_sine(x);
    if (std::memcmp(&got, &want, sizeof got) != 0) {
        std::fprintf(stderr, "drive_sin(%a) = %a, correctly rounded %a\n", x, got, want);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint64_t bits;
    std::memcpy(&bits, data, 8);
    double x;
    std::memcpy(&x, &bits, 8);
    check(x);
    if (size >= 16) {
        uint64_t more;
        std::memcpy(&more, data + 8, 8);
        // k up to 2^40, moved by -8..7 ulps.
        const double k = static_cast<double>(more >> 24);
        mpfr_t m;
        mpfr_init2(m, 200);
        mpfr_const_pi(m, MPFR_RNDN);
        mpfr_mul_d(m, m, k, MPFR_RNDN);
        mpfr_div_2ui(m, m, 1, MPFR_RNDN);
        double near = mpfr_get_d(m, MPFR_RNDN);
        mpfr_clear(m);
        for (int step = static_cast<int>(more & 15) - 8; step != 0; step += step < 0 ? 1 : -1)
            near = std::nextafter(near, step < 0 ? -INFINITY : INFINITY);
        check(near);
    }
    return 0;
}
