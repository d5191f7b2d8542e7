// 16-bit products and quotients with 32-bit intermediates, and what the divisions give where
// the processor would refuse.
#include "unchained/arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(Arithmetic, ProductsAreExactIn32Bits) {
    EXPECT_EQ(umul_long(32, 2560), 81920u);
    EXPECT_EQ(umul_long(65535, 65535), 0xFFFE0001u);
    EXPECT_EQ(mul_long(-2, 3), -6);
    EXPECT_EQ(mul_long(-32768, -32768), 1073741824);
    EXPECT_EQ(mul_long(-32768, 32767), -1073709056);
}

TEST(Arithmetic, QuotientsTruncateTowardZero) {
    EXPECT_EQ(mul_div(100, 200, 300), 66);
    EXPECT_EQ(mul_div(-100, 200, 300), -66);
    EXPECT_EQ(mul_div(100, 200, -300), -66);
    EXPECT_EQ(mul_div(-32768, 32767, 32767), -32768);  // the product needs all 32 bits
    EXPECT_EQ(div_long(-7, 2), -3);
    EXPECT_EQ(div_long(7, -2), -3);
    EXPECT_EQ(div_long(-65536, 2), -32768);
    EXPECT_EQ(udiv_long(70000, 2), 35000);
    EXPECT_EQ(udiv_long(0xFFFEFFFFu, 65535), 65535);
    EXPECT_EQ(umul_div(1000, 1000, 100), 10000);
    EXPECT_EQ(umul_div(65535, 65535, 65535), 65535);
}

TEST(Arithmetic, ImpossibleDivisionsSaturate) {
    struct Case {
        int32_t n;
        int16_t d;
        int16_t quotient;
    };
    const Case signed_cases[] = {
        {90000, 2, 32767},
        {-90000, 2, -32768},
        {INT32_MIN, -1, 32767},
        {INT32_MIN, 1, -32768},
        {5, 0, 32767},
        {-5, 0, -32768},
        {0, 0, 0},
    };
    for (const Case& c : signed_cases)
        EXPECT_EQ(div_long(c.n, c.d), c.quotient) << c.n << "/" << c.d;
    EXPECT_EQ(mul_div(300, 300, 2), 32767);
    EXPECT_EQ(mul_div(-32768, 1, -1), 32767);
    EXPECT_EQ(mul_div(-1, 5, 0), -32768);

    EXPECT_EQ(udiv_long(70000, 1), 65535);
    EXPECT_EQ(udiv_long(1, 0), 65535);
    EXPECT_EQ(udiv_long(0, 0), 0);
    EXPECT_EQ(umul_div(65535, 65535, 1), 65535);
    EXPECT_EQ(umul_div(3, 4, 0), 65535);
}
