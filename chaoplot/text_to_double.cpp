// The menu's text-to-double conversion: our own scanner finds the longest prefix that is a
// plain decimal number, and the standard library's conversion (or our exact stand-in for it,
// decimal_text.h) turns exactly that prefix into a double.
#include "chaoplot/text_to_double.h"

#include <cstdint>
#include <limits>
#include <system_error>

#include "chaoplot/decimal_text.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The white space of the C locale, fixed here so that no locale setting can change what the
// menu accepts.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Beyond this an exponent only decides overflow against underflow, so counting stops there
// and no run of digits can overflow the count. The cap lies far beyond the length of any
// text in memory: the decimal place of the first significant digit, which the exponent is
// weighed against, can be as far out as the text is long. Digit counts stop at the same cap,
// so the place and the exponent always add up within 64 bits, whatever the width of `long`.
constexpr int64_t COUNT_CAP = 100000000000000000;  // 10^17

void count(int64_t& n) {
    if (n < COUNT_CAP) ++n;
}

}  // namespace

// Only digits, one optional point and an optional exponent are read: "inf", "nan" and
// hexadecimal text are not numbers here ("0x1A" reads as 0, stopping at the x). An exponent
// marker without digits behind it is not part of the number ("2e+" reads as 2).
double text_to_double(const char* text) {
    const char* p = text;
    while (is_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    const char* mantissa = p;
    int64_t integer_digits = 0;  // after leading zeros: places above the point
    int64_t leading_fraction_zeros = 0;
    bool any_digit = false, nonzero = false;
    for (; is_digit(*p); ++p) {
        any_digit = true;
        if (*p != '0') nonzero = true;
        if (nonzero) count(integer_digits);
    }
    if (*p == '.') {
        ++p;
        for (; is_digit(*p); ++p) {
            any_digit = true;
            if (!nonzero && *p == '0') count(leading_fraction_zeros);
            if (*p != '0') nonzero = true;
        }
    }
    if (!any_digit) return 0.0;

    int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (*q == '+' || *q == '-') exponent_negative = *q++ == '-';
        if (is_digit(*q)) {
            for (; is_digit(*q); ++q) {
                if (exponent < COUNT_CAP) exponent = exponent * 10 + (*q - '0');
            }
            if (exponent_negative) exponent = -exponent;
            p = q;
        }
    }

    double value = 0.0;
    std::from_chars_result result = decimal_to_double(mantissa, p, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range is either past the largest double or below the smallest subnormal.
        // The decimal place of the first significant digit tells which: a value that
        // overflows keeps the largest finite magnitude, one that underflows becomes 0.
        int64_t place = integer_digits > 0 ? integer_digits - 1 : -(leading_fraction_zeros + 1);
        value = place + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
    }
    return negative ? -value : value;
}
