// The shortest exponent text of a double and the reading of a plain decimal number: the
// standard library's floating-point to_chars and from_chars where it has them, else our own
// exact forms over the C library's correctly rounded printf and strtod.
#include "chaoplot/decimal_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Every double reads back from 17 significant digits.
constexpr int MAX_DIGITS = 17;

// A positive decimal d.ddd x 10^exponent, `count` digits, the first not 0.
struct Decimal {
    char digits[MAX_DIGITS + 1];
    int count;
    int exponent;
};

// The magnitude correctly rounded to `count` significant digits, as "%.*e" prints it. The
// digits are taken apart from the point, whatever character the locale prints for that.
Decimal rounded(double magnitude, int count) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", count - 1, magnitude);
    Decimal d{};
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (is_digit(*p)) d.digits[d.count++] = *p;
    }
    d.exponent = std::atoi(p + 1);
    return d;
}

// The double strtod reads the decimal as: its digits as a whole number and the exponent moved
// to match, with no point for a locale to read otherwise.
double read_back(const Decimal& d) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*se%d", d.count, d.digits, d.exponent - (d.count - 1));
    return std::strtod(text, nullptr);
}

// The next decimal of as many digits above (or below) d: 9.99e4 up is 1.00e5, 1.00e5 down is
// 9.99e4.
Decimal next_to(Decimal d, bool up) {
    int i = d.count - 1;
    if (up) {
        for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits[0] = '1';
            ++d.exponent;
        }
    } else {
        // The first digit is not 0: the borrow stops there at the latest.
        for (; i > 0 && d.digits[i] == '0'; --i) d.digits[i] = '9';
        --d.digits[i];
        if (d.digits[0] == '0') {
            for (int k = 0; k < d.count; ++k) d.digits[k] = '9';
            --d.exponent;
        }
    }
    return d;
}

// The shortest decimal that reads back to the magnitude (finite, above 0). The correctly
// rounded text of n digits is the nearest of n digits, so where any of n digits reads back it
// does, except next to a power of 2, where the doubles below lie twice as close as those above
// and the nearest can fall outside the narrow side while its neighbour across the value
// still lies inside the wide one.
Decimal shortest(double magnitude) {
    for (int count = 1;; ++count) {
        Decimal d = rounded(magnitude, count);
        double back = read_back(d);
        if (back == magnitude || count == MAX_DIGITS) return d;
        Decimal other = next_to(d, back < magnitude);
        if (read_back(other) == magnitude) {
            while (other.count > 1 && other.digits[other.count - 1] == '0') --other.count;
            return other;
        }
    }
}

// "-d.ddde+XX" as std::to_chars writes it: two exponent digits at least.
int scientific_text(bool negative, const Decimal& d, char* out) {
    char* p = out;
    if (negative) *p++ = '-';
    *p++ = d.digits[0];
    if (d.count > 1) {
        *p++ = '.';
        std::memcpy(p, d.digits + 1, size_t(d.count - 1));
        p += d.count - 1;
    }
    p += std::snprintf(p, 8, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return int(p - out);
}

// The fallback keeps this many significant digits of a longer number; where the digits beyond
// them are not all 0 it puts one digit 1 in their place. No double and no midpoint between two
// doubles has more than 767 significant digits, so none lies strictly between the number and
// that stand-in, and both round the same way.
constexpr int KEPT_DIGITS = 800;

// Counts of digits stop here, far beyond the length of any text in memory, so that no sum of
// them with a capped exponent can overflow.
constexpr int64_t COUNT_CAP = 100000000000000000;  // 10^17

// Above the first of these decimal places of its first significant digit a number is past the
// largest double (about 1.8e308), below the second it is nearer to 0 than half the smallest
// subnormal (about 4.9e-324), whatever its digits. Both keep a margin, so that strtod decides
// every number near either end.
constexpr int64_t HIGHEST_PLACE = 310;
constexpr int64_t LOWEST_PLACE = -330;

}  // namespace

std::to_chars_result shortest_scientific_fallback(char* first, char* last, double value) {
    char text[32];
    int length;
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        length = std::snprintf(text, sizeof text, "%snan", negative ? "-" : "");
    } else if (std::isinf(value)) {
        length = std::snprintf(text, sizeof text, "%sinf", negative ? "-" : "");
    } else if (value == 0) {
        length = std::snprintf(text, sizeof text, "%s0e+00", negative ? "-" : "");
    } else {
        length = scientific_text(negative, shortest(std::fabs(value)), text);
    }
    if (length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, size_t(length));
    return {first + length, std::errc()};
}

std::from_chars_result decimal_to_double_fallback(const char* first, const char* last,
                                                  double& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;

    char digits[KEPT_DIGITS + 2];  // significant digits kept, and a stand-in digit for the rest
    int kept = 0;
    bool rest_nonzero = false;
    int64_t integer_digits = 0;  // after leading zeros: places above the point
    int64_t leading_fraction_zeros = 0;
    bool any_digit = false;
    auto take = [&](char c) {
        any_digit = true;
        if (kept == 0 && c == '0') return;
        if (kept < KEPT_DIGITS) {
            digits[kept++] = c;
        } else if (c != '0') {
            rest_nonzero = true;
        }
    };
    for (; p != last && is_digit(*p); ++p) {
        take(*p);
        if (kept > 0 && integer_digits < COUNT_CAP) ++integer_digits;
    }
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && is_digit(*p); ++p) {
            if (kept == 0 && *p == '0' && leading_fraction_zeros < COUNT_CAP) {
                ++leading_fraction_zeros;
            }
            take(*p);
        }
    }
    if (!any_digit) return {first, std::errc::invalid_argument};

    int64_t exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (q != last && (*q == '+' || *q == '-')) exponent_negative = *q++ == '-';
        if (q != last && is_digit(*q)) {
            for (; q != last && is_digit(*q); ++q) {
                if (exponent < COUNT_CAP) exponent = exponent * 10 + (*q - '0');
            }
            if (exponent_negative) exponent = -exponent;
            p = q;
        }
    }

    if (rest_nonzero) {
        digits[kept++] = '1';
    } else {
        while (kept > 0 && digits[kept - 1] == '0') --kept;
    }
    if (kept == 0) {
        value = negative ? -0.0 : 0.0;
        return {p, std::errc()};
    }
    // The decimal place of the first significant digit.
    const int64_t place = integer_digits - leading_fraction_zeros - 1 + exponent;
    if (place > HIGHEST_PLACE || place < LOWEST_PLACE) return {p, std::errc::result_out_of_range};

    char text[KEPT_DIGITS + 32];
    std::snprintf(text, sizeof text, "%.*se%d", kept, digits, int(place - (kept - 1)));
    const double read = std::strtod(text, nullptr);
    if (std::isinf(read) || read == 0) return {p, std::errc::result_out_of_range};
    value = negative ? -read : read;
    return {p, std::errc()};
}

#if defined(__cpp_lib_to_chars)

std::to_chars_result shortest_scientific(char* first, char* last, double value) {
    return std::to_chars(first, last, value, std::chars_format::scientific);
}

std::from_chars_result decimal_to_double(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

#else

std::to_chars_result shortest_scientific(char* first, char* last, double value) {
    return shortest_scientific_fallback(first, last, value);
}

std::from_chars_result decimal_to_double(const char* first, const char* last, double& value) {
    return decimal_to_double_fallback(first, last, value);
}

#endif
