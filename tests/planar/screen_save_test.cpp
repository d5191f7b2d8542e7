// Screen copies: the ScreenImage layout, a full save surviving a mode set, partial
// rectangles on byte boundaries, and the register state left behind.
#include <cstdint>
#include <vector>

#include "planar/planar.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr int SHOWN_BYTES = 80 * 480;
constexpr size_t FULL_IMAGE = 4 + 4 * SHOWN_BYTES;

class ScreenSave : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        set_video_mode(0x12);
        // A different byte in every place of every plane.
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < SHOWN_BYTES; ++i)
                machine.plane(p)[i] = uint8_t(i * 7 + i / 80 * 3 + p * 64 + 1);
    }
};

TEST_F(ScreenSave, FullScreenSurvivesAModeSet) {
    std::vector<uint8_t> before[4];
    for (int p = 0; p < 4; ++p) before[p].assign(machine.plane(p), machine.plane(p) + SHOWN_BYTES);

    std::vector<uint8_t> image(FULL_IMAGE + 16, 0xEE);  // bytes past the image must stay
    save_screen(0, 0, image.data(), 640, 480);
    EXPECT_EQ(machine.gc_reg(0x04), 0x00);
    // Header 80, 480 little-endian, then planes 3, 2, 1, 0.
    EXPECT_EQ(image[0], 80);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[2], 480 & 0xFF);
    EXPECT_EQ(image[3], 480 >> 8);
    for (int p = 0; p < 4; ++p) {
        const uint8_t* copy = image.data() + 4 + (3 - p) * SHOWN_BYTES;
        EXPECT_TRUE(std::equal(copy, copy + SHOWN_BYTES, before[p].begin())) << "plane " << p;
    }
    for (size_t i = FULL_IMAGE; i < image.size(); ++i) EXPECT_EQ(image[i], 0xEE);

    set_video_mode(0x12);
    for (int p = 0; p < 4; ++p) ASSERT_EQ(machine.plane(p)[1234], 0) << "mode set clears";
    restore_screen(0, 0, image.data());
    EXPECT_EQ(machine.seq_reg(0x02), 0x01);
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(std::equal(before[p].begin(), before[p].end(), machine.plane(p)))
            << "plane " << p;
}

TEST_F(ScreenSave, PartialRectangleStartsAtTheByteOfX) {
    // x = 13, width 20: two bytes a row, pixel columns 8 to 23.
    std::vector<uint8_t> image(4 + 4 * 2 * 3);
    save_screen(13, 5, image.data(), 20, 3);
    EXPECT_EQ(image[0], 2);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[2], 3);
    EXPECT_EQ(image[3], 0);
    size_t at = 4;
    for (int p = 3; p >= 0; --p)
        for (int r = 0; r < 3; ++r)
            for (int b = 0; b < 2; ++b)
                EXPECT_EQ(image[at++], machine.plane(p)[(5 + r) * 80 + 1 + b]) << p << r << b;

    // Back somewhere else: x = 405 rounds down to byte 50; nothing around it changes.
    std::vector<uint8_t> around[4];
    for (int p = 0; p < 4; ++p) around[p].assign(machine.plane(p), machine.plane(p) + 65536);
    restore_screen(405, 100, image.data());
    at = 4;
    for (int p = 3; p >= 0; --p)
        for (int r = 0; r < 3; ++r)
            for (int b = 0; b < 2; ++b) around[p][(100 + r) * 80 + 50 + b] = image[at++];
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(std::equal(around[p].begin(), around[p].end(), machine.plane(p)))
            << "plane " << p;
}

TEST_F(ScreenSave, EmptyRectangleCopiesNothing) {
    // Widths under 8 pixels and non-positive sizes give an image with no bytes, whose
    // restore changes nothing.
    const int16_t sizes[][2] = {{7, 10}, {0, 10}, {-16, 10}, {16, 0}, {16, -3}};
    for (auto& s : sizes) {
        uint8_t image[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        save_screen(8, 8, image, s[0], s[1]);
        EXPECT_TRUE((image[0] == 0 && image[1] == 0) || (image[2] == 0 && image[3] == 0))
            << s[0] << "x" << s[1];
        const uint8_t keep = machine.plane(2)[8 * 80 + 1];
        restore_screen(8, 8, image);
        EXPECT_EQ(machine.plane(2)[8 * 80 + 1], keep);
    }
}

}  // namespace
