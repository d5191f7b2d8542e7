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

}  // namespace
