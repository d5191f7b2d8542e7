// The menu's text-to-double conversion: the longest plain decimal prefix, nothing else.
#include "chaoplot/text_to_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double MAX = std::numeric_limits<double>::max();

TEST(TextToDouble, ReadsTheLongestNumberPrefix) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.000000", 1.0},
        {"0.1", 0.1},  // correctly rounded, as the standard conversion gives
                       // it
        {"  \t\n42", 42.0},
        {"-2.5e3xyz", -2500.0},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1E-2", 0.01},
        {"1.5.5", 1.5},
        {"12 34", 12.0},
        {"2e", 2.0},
        {"2e+", 2.0},
        {"2e-x", 2.0},
        {"0.0000001", 1e-7},
        {"1e80", 1e80},
        {"1000e-326", 1e-323},  // subnormal results are kept
        {"0x1A", 0.0},          // no hexadecimal: stops at the x
        {"0x1p3", 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(text_to_double(c.text), c.value) << c.text;
}

TEST(TextToDouble, TextWithoutANumberGivesZero) {
    const char* texts[] = {"",   "   ", "abc",  ".",        "-",   "+",        "-.", ".e5",
                           "e5", "inf", "-inf", "infinity", "nan", "NAN(123)", "- 1"};
    for (const char* text : texts) {
        double value = text_to_double(text);
        EXPECT_EQ(value, 0.0) << text;
        EXPECT_FALSE(std::signbit(value)) << text;
    }
}

TEST(TextToDouble, NegativeZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(text_to_double("-0.000000")));
    EXPECT_TRUE(std::signbit(text_to_double("-1e-400")));
}

// Overflow saturates at the largest finite magnitude, underflow goes to zero, however the
// digits and the exponent share the size of the number.
TEST(TextToDouble, OutOfRangeSaturatesOrUnderflows) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1e400", MAX},
        {"-1e400", -MAX},
        {"0.0001e400", MAX},
        {"1e99999999999999999999999", MAX},
        {"1e-400", 0.0},
        {"12345e-330", 0.0},
        {"0.00001e-320", 0.0},
        {"100000e-329", 0.0},
        {"1e-99999999999999999999999", 0.0},
        {"1.7976931348623157e308", MAX},
        {"1.7976931348623159e308", MAX},  // rounds past the largest double
    };
    for (const Case& c : cases) EXPECT_EQ(text_to_double(c.text), c.value) << c.text;
    // A long run of digits with a small exponent: the size lies in the digits.
    std::string big(400, '9');
    EXPECT_EQ(text_to_double(big.c_str()), MAX);
    EXPECT_EQ(text_to_double(("0." + std::string(400, '0') + "1").c_str()), 0.0);
}

// Exponents past what 32 and 64 bits hold, and the digits that shift them: the same result
// whatever the width of `long`, and no count can overflow however long the text.
TEST(TextToDouble, ExponentsAndDigitRunsPastMachineWords) {
    const std::string zeros(3000, '0');
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"1e3000000000", MAX},
        {"-1e3000000000", -MAX},
        {"1e-3000000000", 0.0},
        {"1e2147483647", MAX},  // 2^31 - 1
        {"1e2147483648", MAX},
        {"1e-2147483648", 0.0},
        {"1e-2147483649", 0.0},
        {"1e4294967296", MAX},  // 2^32: a 32-bit count that wrapped would read 1e0
        {"1e-4294967296", 0.0},
        {"1e4294967297", MAX},
        {"1e9223372036854775807", MAX},  // 2^63 - 1
        {"1e9223372036854775808", MAX},
        {"1e-9223372036854775808", 0.0},
        {"1e18446744073709551617", MAX},  // 2^64 + 1: wrapped, 1e1
        {"1e-18446744073709551617", 0.0},
        {"0e3000000000", 0.0},
        {zeros + "1e5", 1e5},            // leading zeros above the point
        {"0." + zeros + "1e3001", 1.0},  // and below it: place -3001
        {"0." + zeros + "1e2701", 1e-300},
        {"0." + zeros + "1e2147483647", MAX},  // the exponent wins over the zeros
        {"0." + zeros + "1e-2147483647", 0.0},
        {"1" + zeros + "e-3000", 1.0},  // trailing zeros above the point
        {"1" + zeros + "e-2147483647", 0.0},
        {"1" + zeros + "e-3308", 1e-308},
        {"1" + zeros + "." + zeros + "1", MAX},  // 3001 places above the point
        {"-" + zeros + "." + zeros, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_to_double(c.text.c_str()), c.value) << c.text.substr(0, 40);
    }
    EXPECT_TRUE(std::signbit(text_to_double(("-" + zeros + "." + zeros).c_str())));
    EXPECT_TRUE(std::signbit(text_to_double("-1e-9223372036854775808")));
}

}  // namespace
