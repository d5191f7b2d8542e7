// Near and far heaps: allocation with its accounting, release, resize, refused requests and
// the error text, and the far heap size a host can set.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/machine_fixture.h"

using namespace platform;

namespace {

class HeapsTest : public MachineTest {};

TEST_F(HeapsTest, BlocksCostTheirSizeInParagraphsPlusAHeader) {
    const uint32_t far0 = far_free_room();
    const uint16_t near0 = near_free_room();
    EXPECT_EQ(far0, 512000u);
    EXPECT_GT(near0, 60000);
    EXPECT_LT(near0, 64000);
    struct Case {
        uint32_t size, cost;
    };
    for (Case c : {Case{1, 32}, Case{16, 32}, Case{17, 48}, Case{153604, 153632}}) {
        void* p = far_alloc(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(far0 - far_free_room(), c.cost) << c.size;
        std::memset(p, 0xAB, c.size);
        far_free(p);
        EXPECT_EQ(far_free_room(), far0);
    }
    void* n = near_alloc(100);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(near0 - near_free_room(), 128);
    near_free(n);
    EXPECT_EQ(near_free_room(), near0);
    EXPECT_STREQ(error_text(), "Error 0");
}

TEST_F(HeapsTest, RefusedRequestsReturnNoBlockAndRecordTheError) {
    EXPECT_EQ(far_alloc(0), nullptr);
    EXPECT_STREQ(error_text(), "Not enough memory");
    EXPECT_EQ(near_alloc(0), nullptr);
    EXPECT_EQ(near_alloc(65535), nullptr);
    EXPECT_EQ(far_alloc(far_free_room()), nullptr);  // the header does not fit
    EXPECT_EQ(far_free_room(), 512000u);
    void* p = far_alloc(far_free_room() - 16);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(far_free_room(), 0u);
    EXPECT_EQ(far_alloc(1), nullptr);
    far_free(p);
    near_free(nullptr);
    far_free(nullptr);
    EXPECT_EQ(far_free_room(), 512000u);
}

TEST_F(HeapsTest, HostCanShrinkTheFarHeap) {
    machine.set_far_heap_size(100000);
    EXPECT_EQ(far_free_room(), 100000u);
    EXPECT_EQ(far_alloc(153604), nullptr);
    EXPECT_STREQ(error_text(), "Not enough memory");
}

TEST_F(HeapsTest, ResizeKeepsContentsAndAccounts) {
    auto* p = static_cast<uint8_t*>(far_alloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) p[i] = uint8_t(i);
    auto* q = static_cast<uint8_t*>(far_realloc(p, 100000));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], i);
    EXPECT_EQ(512000u - far_free_room(), 100016u);
    // Too large: refused, the block stays as it was.
    EXPECT_EQ(far_realloc(q, 600000), nullptr);
    EXPECT_EQ(q[63], 63);
    auto* r = static_cast<uint8_t*>(far_realloc(q, 10));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[9], 9);
    EXPECT_EQ(512000u - far_free_room(), 32u);
    EXPECT_EQ(far_realloc(r, 0), nullptr);  // size 0 releases
    EXPECT_EQ(far_free_room(), 512000u);

    void* n = near_realloc(nullptr, 40);  // a null block is a new request
    ASSERT_NE(n, nullptr);
    n = near_realloc(n, 4000);
    ASSERT_NE(n, nullptr);
    near_free(n);
}

TEST_F(HeapsTest, BlocksStillHeldAreReturnedWithTheMachine) {
    // The sanitizer's leak check would catch a machine that forgot them.
    auto local = std::make_unique<Machine>();
    set_current(local.get());
    EXPECT_NE(far_alloc(1000), nullptr);
    EXPECT_NE(near_alloc(1000), nullptr);
    local.reset();
    EXPECT_EQ(current(), nullptr);
}

}  // namespace
