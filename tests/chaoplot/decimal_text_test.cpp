// The shortest exponent text of a double and the reading of a plain decimal number: the
// conversions the program uses, and our stand-ins for a C++ library without the floating-point
// std::to_chars and std::from_chars, held to the same texts and the same doubles bit for bit.
// Where the library has both forms, the stand-ins are checked against it over many values.
#include "chaoplot/decimal_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "dynamics/bit_cast.h"

namespace {

using Text = std::to_chars_result (*)(char*, char*, double);
using Reading = std::from_chars_result (*)(const char*, const char*, double&);

std::string text_of(Text convert, double value) {
    char out[64];
    std::to_chars_result end = convert(out, out + sizeof out, value);
    EXPECT_EQ(end.ec, std::errc()) << value;
    return std::string(out, end.ptr);
}

uint64_t bits(double value) {
    return dynamics::bit_cast<uint64_t>(value);
}

// What a reading gave: the error, where it stopped, and the value's bits (left as -1.5 when
// the reading does not store one).
struct Read {
    std::errc ec;
    ptrdiff_t length;
    uint64_t value_bits;
    bool operator==(const Read&) const = default;
};

Read read_with(Reading convert, const std::string& text) {
    double value = -1.5;
    std::from_chars_result r = convert(text.data(), text.data() + text.size(), value);
    return {r.ec, r.ptr - text.data(), bits(value)};
}

std::ostream& operator<<(std::ostream& out, const Read& r) {
    char value_bits[20];
    std::snprintf(value_bits, sizeof value_bits, "%016llx", (unsigned long long)r.value_bits);
    return out << "{ec " << int(r.ec) << ", length " << r.length << ", bits " << value_bits << "}";
}

const Text TEXTS[] = {shortest_scientific, shortest_scientific_fallback};
const Reading READINGS[] = {decimal_to_double, decimal_to_double_fallback};

// Texts std::to_chars(scientific) gives, as the menu's field shows them.
TEST(DecimalText, ShortestScientificTexts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e5, "1e+05"},
        {-1.25e72, "-1.25e+72"},
        {1e80, "1e+80"},
        {0.1, "1e-01"},
        {1e23, "1e+23"},  // the double below 1e23; "1e+23" is still the nearest that reads back
        {123456789.0, "1.23456789e+08"},
        {1.0 / 3, "3.333333333333333e-01"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MIN, "-2.2250738585072014e-308"},
        {5e-324, "5e-324"},
        {std::nextafter(5e-324, 1.0), "1e-323"},
        {std::ldexp(1.0, -1073), "1e-323"},
        {std::ldexp(1.0, 1023), "8.98846567431158e+307"},
        // The nearest text of 16 digits, 7.120236347223044e-307, falls outside the narrow
        // side below this power of 2; the next one up reads back.
        {std::ldexp(1.0, -1017), "7.120236347223045e-307"},
        {9007199254740993.0, "9.007199254740992e+15"},  // 2^53 + 1 rounds to 2^53
        {0.0, "0e+00"},
        {-0.0, "-0e+00"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (Text convert : TEXTS) {
        for (const auto& c : cases) EXPECT_EQ(text_of(convert, c.value), c.text) << c.text;
    }
}

// Near a power of 2 the doubles below lie twice as close as those above: the nearest text of
// a few digits can fall outside the narrow side while the next one up still reads back.
TEST(DecimalText, PowersOfTwoTakeTheShortestThatReadsBack) {
    for (Text convert : TEXTS) {
        for (int e = -1074; e <= 1023; ++e) {
            const double value = std::ldexp(1.0, e);
            const std::string text = text_of(convert, value);
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
            // One digit fewer never reads back (unless the text has only one).
            const size_t e_at = text.find('e');
            if (e_at > 1) {
                char shorter[40];
                std::snprintf(shorter, sizeof shorter, "%.*e", int(e_at) - 3, value);
                EXPECT_NE(std::strtod(shorter, nullptr), value) << text << " vs " << shorter;
            }
        }
    }
}

TEST(DecimalText, NoRoomWritesNothing) {
    for (Text convert : TEXTS) {
        char out[8];
        std::memset(out, '#', sizeof out);
        std::to_chars_result end = convert(out, out + 4, 1.25e72);  // "1.25e+72" needs 8
        EXPECT_EQ(end.ec, std::errc::value_too_large);
        EXPECT_EQ(end.ptr, out + 4);
        end = convert(out, out + 8, 1.25e72);
        EXPECT_EQ(end.ec, std::errc());
        EXPECT_EQ(std::string(out, end.ptr), "1.25e+72");
    }
    char out[8];
    std::memset(out, '#', sizeof out);
    shortest_scientific_fallback(out, out + 4, 1.25e72);
    EXPECT_EQ(std::string(out, 8), "########");
}

TEST(DecimalText, ReadsPlainDecimalNumbers) {
    constexpr std::errc OK{}, RANGE = std::errc::result_out_of_range,
                              INVALID = std::errc::invalid_argument;
    const double UNSET = -1.5;
    const std::string long_zeros = "0." + std::string(5000, '0') + "1e5001";
    const std::string long_ones = std::string(3000, '1') + "e-2999";  // 1.11...
    // Exactly the midpoint between 1 and the next double, then a digit more past it: with
    // nothing after it, the tie goes to the even 1; anything after it rounds up.
    const std::string half_ulp = "1.00000000000000011102230246251565404236316680908203125";
    const std::string past_half = half_ulp + std::string(2000, '0') + "1";
    const struct {
        std::string text;
        std::errc ec;
        size_t length;
        double value;
    } cases[] = {
        {"0", OK, 1, 0.0},
        {"-0", OK, 2, -0.0},
        {"0.000e-99999999999999999999", OK, 27, 0.0},
        {"1.5", OK, 3, 1.5},
        {".5", OK, 2, 0.5},
        {"5.", OK, 2, 5.0},
        {"-2.5e3", OK, 6, -2500.0},
        {"1E-2", OK, 4, 0.01},
        {"2e", OK, 1, 2.0},
        {"2e+", OK, 1, 2.0},
        {"0.1", OK, 3, 0.1},
        {"1e23", OK, 4, 1e23},
        {"2.2250738585072011e-308", OK, 23, 2.225073858507201e-308},  // the largest subnormal
        {"1000e-326", OK, 9, 1e-323},
        {"2.4703282292062328e-324", OK, 23, 5e-324},  // just past half the smallest subnormal
        {"1.7976931348623158e308", OK, 22, DBL_MAX},  // rounds down to the largest double
        {long_zeros, OK, long_zeros.size(), 1.0},
        {long_ones, OK, long_ones.size(), 1.1111111111111112},
        {half_ulp, OK, half_ulp.size(), 1.0},
        {past_half, OK, past_half.size(), std::nextafter(1.0, 2.0)},
        {"2.4703282292062327e-324", RANGE, 23, UNSET},  // rounds to 0
        {"1e-400", RANGE, 6, UNSET},
        {"1.7976931348623159e308", RANGE, 22, UNSET},  // rounds past the largest double
        {"1e309", RANGE, 5, UNSET},
        {"1e2147483648", RANGE, 12, UNSET},  // past 32 bits
        {"1e-2147483649", RANGE, 13, UNSET},
        {"1e9223372036854775808", RANGE, 21, UNSET},  // past 64 bits
        {"1e-99999999999999999999999", RANGE, 26, UNSET},
        {"", INVALID, 0, UNSET},
        {".", INVALID, 0, UNSET},
        {"-", INVALID, 0, UNSET},
        {"e5", INVALID, 0, UNSET},
    };
    for (Reading convert : READINGS) {
        for (const auto& c : cases) {
            EXPECT_EQ(read_with(convert, c.text), (Read{c.ec, ptrdiff_t(c.length), bits(c.value)}))
                << c.text.substr(0, 60);
        }
    }
}

#if defined(__cpp_lib_to_chars)

// Doubles from every binade, random mantissas and signs: the stand-in's text is the library's.
TEST(DecimalText, FallbackTextIsTheLibrarys) {
    std::mt19937_64 random(20261231);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        const uint64_t pattern = random();
        const double value = dynamics::bit_cast<double>(pattern);
        if (std::isfinite(value)) values.push_back(value);
    }
    for (int e = -323; e <= 308; ++e) {
        const double power = std::pow(10.0, e);
        values.insert(values.end(),
                      {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL)});
    }
    for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
    for (uint64_t small = 1; small < 2000; ++small)
        values.push_back(dynamics::bit_cast<double>(small));
    for (double v : {0.1, 0.2, 0.3, 1e23, 5e-324, DBL_MIN, DBL_MAX, 2.0 / 3, 1e21, 1e22})
        values.push_back(v);
    for (double value : values) {
        EXPECT_EQ(text_of(shortest_scientific_fallback, value),
                  text_of(shortest_scientific, value));
    }
}

// Random decimal numbers of 1 to 40 digits with the point anywhere and exponents across the
// whole range of doubles and past both ends; and the exact midpoints between neighbouring
// doubles, a unit in their last digit either side of them, where only a correctly rounded
// reading gets every one right.
TEST(DecimalText, FallbackReadingIsTheLibrarys) {
    std::mt19937_64 random(31122026);
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int digits = 1 + int(random() % 40);
        const int point = int(random() % uint64_t(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += char('0' + random() % 10);
        }
        const int exponent = int(random() % 720) - 360;
        text += (random() & 1 ? "e" : "E") + std::to_string(exponent);
        texts.push_back(text);
    }
    for (int i = 0; i < 3000; ++i) {
        double value;
        do value = dynamics::bit_cast<double>(random() >> 1);
        while (!std::isfinite(value));
        const long double midpoint =
            (static_cast<long double>(value) + std::nextafter(value, HUGE_VAL)) / 2;
        char exact[1200];
        std::snprintf(exact, sizeof exact, "%.780Le", midpoint);
        std::string text = exact;
        const size_t e_at = text.find('e');
        std::string mantissa = text.substr(0, e_at), tail = text.substr(e_at);
        while (mantissa.back() == '0') mantissa.pop_back();
        texts.push_back(mantissa + tail);
        texts.push_back(mantissa + "1" + tail);
        if (mantissa.back() != '.') {  // the last digit is not 0: one less in it
            mantissa.back() = char(mantissa.back() - 1);
            texts.push_back(mantissa + tail);
        }
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(read_with(decimal_to_double_fallback, text), read_with(decimal_to_double, text))
            << text.substr(0, 60);
    }
}

#endif

}  // namespace
