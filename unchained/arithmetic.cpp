// 16-bit multiplication and division with 32-bit intermediates, and the saturation of the
// divides the processor would refuse (the rule is in arithmetic.h).
#include "unchained/arithmetic.h"

#include <algorithm>
#include <cstdint>

namespace {

uint16_t unsigned_quotient(uint32_t n, uint16_t d) {
    if (d == 0) return n == 0 ? 0 : UINT16_MAX;
    return uint16_t(std::min<uint32_t>(n / d, UINT16_MAX));
}

int16_t signed_quotient(int64_t n, int16_t d) {
    if (d == 0) return n == 0 ? 0 : n > 0 ? INT16_MAX : INT16_MIN;
    // 64 bits: INT32_MIN / -1 has no 32-bit result.
    return int16_t(std::clamp<int64_t>(n / d, INT16_MIN, INT16_MAX));
}

}  // namespace

uint32_t umul_long(uint16_t a, uint16_t b) {
    return uint32_t(a) * b;
}

uint16_t umul_div(uint16_t a, uint16_t b, uint16_t c) {
    return unsigned_quotient(umul_long(a, b), c);
}

uint16_t udiv_long(uint32_t n, uint16_t d) {
    return unsigned_quotient(n, d);
}

int32_t mul_long(int16_t a, int16_t b) {
    return int32_t(a) * b;
}

int16_t mul_div(int16_t a, int16_t b, int16_t c) {
    return signed_quotient(mul_long(a, b), c);
}

int16_t div_long(int32_t n, int16_t d) {
    return signed_quotient(n, d);
}
