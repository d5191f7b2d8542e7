// dynamics::bit_cast and the copy it falls back on where the C++ library has no std::bit_cast:
// the same bits as std::bit_cast, both ways, for the values whose bits matter (the signed
// zeros, NaN payloads, subnormals, infinities).
#include "dynamics/bit_cast.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

TEST(BitCast, CopyGivesTheBitsStdBitCastGives) {
    const uint64_t patterns[] = {
        0x0000000000000000,  // +0
        0x8000000000000000,  // -0
        0x0000000000000001,  // the smallest subnormal
        0x000FFFFFFFFFFFFF,  // the largest subnormal
        0x3FF0000000000000,  // 1
        0x7FEFFFFFFFFFFFFF,  // the largest finite
        0x7FF0000000000000,  // +inf
        0xFFF0000000000000,  // -inf
        0x7FF8000000000000,  // the quiet NaN
        0x7FF0000000000001,  // a signalling NaN's payload
        0xFFF8DEADBEEF1234,  // a negative NaN with a payload
        0x0123456789ABCDEF,
    };
    for (uint64_t bits : patterns) {
        SCOPED_TRACE(::testing::Message() << std::hex << bits);
#if defined(__cpp_lib_bit_cast)
        const double expected = std::bit_cast<double>(bits);
        EXPECT_EQ(std::bit_cast<uint64_t>(dynamics::bit_cast_by_copy<double>(bits)),
                  std::bit_cast<uint64_t>(expected));
        EXPECT_EQ(dynamics::bit_cast_by_copy<uint64_t>(expected), bits);
#endif
        const double value = dynamics::bit_cast<double>(bits);
        EXPECT_EQ(dynamics::bit_cast<uint64_t>(value), bits);
        EXPECT_EQ(dynamics::bit_cast_by_copy<uint64_t>(dynamics::bit_cast_by_copy<double>(bits)),
                  bits);
    }
    // The values themselves, where == can tell.
    EXPECT_EQ(dynamics::bit_cast_by_copy<double>(uint64_t(0x3FF0000000000000)), 1.0);
    EXPECT_EQ(dynamics::bit_cast_by_copy<uint64_t>(-0.0), uint64_t(0x8000000000000000));
    EXPECT_EQ(dynamics::bit_cast_by_copy<uint32_t>(1.0f), uint32_t(0x3F800000));
    EXPECT_EQ(dynamics::bit_cast_by_copy<float>(uint32_t(0x7F7FFFFF)),
              std::numeric_limits<float>::max());
}

}  // namespace
