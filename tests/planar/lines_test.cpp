// Lines and pixels on the planar screen: the pixels a line lights, colours and XOR, the
// register state left behind, and the rule for points off the screen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "planar/planar.h"
#include "tests/support/line_model.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr int HEIGHT = 480;
constexpr int SHOWN_BYTES = 80 * HEIGHT;  // one plane of the 640x480 screen

class PlanarLines : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        set_video_mode(0x12);
    }

    // Every pixel that is not colour 0.
    std::set<Point> lit() const {
        std::set<Point> points;
        for (int i = 0; i < SHOWN_BYTES; ++i) {
            int any = 0;
            for (int p = 0; p < 4; ++p) any |= machine.plane(p)[i];
            if (any == 0) continue;
            for (int b = 0; b < 8; ++b) {
                int x = i % 80 * 8 + b, y = i / 80;
                if (planar_pixel(x, y) != 0) points.insert({x, y});
            }
        }
        return points;
    }

    void fill_planes(uint8_t value) {
        for (int p = 0; p < 4; ++p) std::fill_n(machine.plane(p), SHOWN_BYTES, value);
    }

    // Display memory past the 480 shown rows, which nothing may touch.
    bool hidden_memory_clear() const {
        for (int p = 0; p < 4; ++p) {
            const uint8_t* plane = machine.plane(p);
            if (std::any_of(plane + SHOWN_BYTES, plane + 65536, [](uint8_t b) { return b; }))
                return false;
        }
        return true;
    }

    std::vector<std::vector<uint8_t>> planes() const {
        std::vector<std::vector<uint8_t>> copy;
        for (int p = 0; p < 4; ++p) copy.emplace_back(machine.plane(p), machine.plane(p) + 65536);
        return copy;
    }
};

TEST_F(PlanarLines, LightsThePixelsOfTheExampleLines) {
    const std::vector<Point> low = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
                                    {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
    const std::vector<Point> three = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2},
                                      {6, 2}, {7, 2}, {8, 3}, {9, 3}, {10, 3}};
    // Each example is drawn from both ends, mirrored to rise, and transposed into a steep line
    // in both directions, away from the origin so that every byte step is exercised.
    struct Case {
        const std::vector<Point>* shape;
        int x1, y1, x2, y2;
        int map;  // 0 as is, 1 y mirrored, 2 transposed, 3 transposed and x mirrored
    } cases[] = {
        {&low, 0, 0, 10, 1, 0},   {&three, 0, 0, 10, 3, 0}, {&three, 10, 3, 0, 0, 0},
        {&three, 0, 3, 10, 0, 1}, {&three, 10, 0, 0, 3, 1}, {&three, 0, 0, 3, 10, 2},
        {&three, 3, 10, 0, 0, 2}, {&three, 3, 0, 0, 10, 3}, {&three, 0, 10, 3, 0, 3},
        {&low, 1, 0, 0, 10, 3},
    };
    const int ox = 301, oy = 200;
    for (const Case& c : cases) {
        fill_planes(0);
        draw_line(int16_t(ox + c.x1), int16_t(oy + c.y1), int16_t(ox + c.x2), int16_t(oy + c.y2),
                  15, 0);
        std::set<Point> expected;
        for (auto [a, b] : *c.shape) {
            if (c.map == 0) expected.insert({ox + a, oy + b});
            if (c.map == 1) expected.insert({ox + a, oy + 3 - b});
            if (c.map == 2) expected.insert({ox + b, oy + a});
            if (c.map == 3) expected.insert({ox + (c.shape == &low ? 1 : 3) - b, oy + a});
        }
        EXPECT_EQ(lit(), expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(PlanarLines, PointsStraightAndDiagonalLines) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<Point> expected;
    } cases[] = {
        {5, 7, 5, 7, {{5, 7}}},
        {6, 2, 9, 2, {{6, 2}, {7, 2}, {8, 2}, {9, 2}}},
        {9, 5, 9, 2, {{9, 2}, {9, 3}, {9, 4}, {9, 5}}},
        {6, 2, 9, 5, {{6, 2}, {7, 3}, {8, 4}, {9, 5}}},
        {9, 2, 6, 5, {{9, 2}, {8, 3}, {7, 4}, {6, 5}}},
        {639, 479, 639, 479, {{639, 479}}},
    };
    for (const Case& c : cases) {
        fill_planes(0);
        draw_line(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), 9, 0);
        EXPECT_EQ(lit(), c.expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        for (auto [x, y] : c.expected) EXPECT_EQ(planar_pixel(x, y), 9);
    }
}

TEST_F(PlanarLines, ColourReplacesAndXorToggles) {
    fill_planes(0x55);                  // even pixels colour 15, odd pixels colour 0
    draw_line(0, 10, 15, 10, 0x1F, 0);  // bits above 3 are ignored
    for (int x = 0; x < 16; ++x) EXPECT_EQ(planar_pixel(x, 10), 15) << x;
    draw_line(0, 10, 15, 10, 0x06, 0);  // replace clears the planes whose bit is 0
    for (int x = 0; x < 16; ++x) EXPECT_EQ(planar_pixel(x, 10), 6) << x;
    draw_line(0, 10, 15, 10, 0x03, 1);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(planar_pixel(x, 10), 5) << x;
    EXPECT_EQ(planar_pixel(16, 10), 0);
    EXPECT_EQ(planar_pixel(1, 11), 15);
}

TEST_F(PlanarLines, XorTwiceOrWithColourZeroLeavesTheScreen) {
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < SHOWN_BYTES; ++i) machine.plane(p)[i] = uint8_t(i * 37 + p * 91);
    const auto before = planes();
    const int lines[][4] = {{3, 4, 600, 470}, {600, 2, 10, 9}, {50, 0, 57, 479}, {1, 1, 1, 1}};
    for (auto& l : lines)
        draw_line(int16_t(l[0]), int16_t(l[1]), int16_t(l[2]), int16_t(l[3]), 0x0B, 1);
    EXPECT_NE(planes(), before);
    for (auto& l : lines)
        draw_line(int16_t(l[0]), int16_t(l[1]), int16_t(l[2]), int16_t(l[3]), 0x0B, 1);
    EXPECT_EQ(planes(), before);
    draw_line(3, 4, 600, 470, 0, 1);
    put_pixel(7, 7, 0x80);
    EXPECT_EQ(planes(), before);
}

TEST_F(PlanarLines, PutPixelSetsClearsOrInverts) {
    fill_planes(0);
    put_pixel(13, 20, 0x75);  // bits 4 to 6 are ignored
    EXPECT_EQ(planar_pixel(13, 20), 5);
    put_pixel(13, 20, 0x8F);  // XOR all four planes
    EXPECT_EQ(planar_pixel(13, 20), 10);
    put_pixel(13, 20, 0x03);
    EXPECT_EQ(planar_pixel(13, 20), 3);
    EXPECT_EQ(lit(), (std::set<Point>{{13, 20}}));
}

TEST_F(PlanarLines, LeavesPlaneZeroSelected) {
    struct Case {
        const char* what;
        void (*draw)();
    } cases[] = {
        {"draw_line", [] { draw_line(0, 0, 100, 50, 0x0C, 0); }},
        {"put_pixel", [] { put_pixel(5, 5, 0x0C); }},
        {"put_pixel off the screen", [] { put_pixel(-5, 900, 0x0C); }},
    };
    for (const Case& c : cases) {
        set_video_mode(0x12);
        c.draw();
        EXPECT_EQ(machine.seq_reg(0x02), 0x01) << c.what;
        EXPECT_EQ(machine.gc_reg(0x04), 0x00) << c.what;
    }
}

TEST_F(PlanarLines, OffScreenPixelsAreDroppedOnlyThem) {
    // Lines crossing each edge in every direction, lines that miss, lines between points far
    // apart in 16 bits, and a run of random ones around the screen: each must light exactly
    // its on-screen pixels, never wrap to the next row, never touch hidden memory.
    // clang-format off
    std::vector<std::array<int, 4>> lines = {
        {-20, 5, 30, 9},     {630, 100, 700, 104}, {700, 104, 630, 100}, {600, -3, 610, 2},
        {5, 470, 9, 500},    {-5, -40, 6, 40},     {645, 300, 600, 100}, {-1, 0, -1, 479},
        {640, 0, 640, 479},  {0, 480, 639, 480},   {0, -1, 639, -1},     {-100, -100, 800, 700},
        {-32768, 240, 32767, 240},      {320, -32768, 321, 32767},
        {-32768, -32768, 32767, 32767}, {32767, -32768, -32768, 32767},
        {-300, 470, 900, 490}, {1000, 1000, 2000, 2000}, {639, 240, 645, 240}, {-9, 479, 3, 470},
        // A minor delta of 1 crossing an edge, and starts clipped where the error term is
        // exactly at a step: the catch-up of the Bresenham state must land on the same pixel.
        {600, 479, 620, 480}, {10, 0, 30, -1},  {639, 100, 640, 120}, {0, 50, -1, 70},
        {-2, 10, 1, 12},      {10, -2, 12, 1},  {641, 10, 638, 12},   {10, 481, 12, 478},
    };
    // clang-format on
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(-800, 1400);
    for (int i = 0; i < 200; ++i)
        lines.push_back(
            {coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
    for (const auto& l : lines) {
        fill_planes(0);
        draw_line(int16_t(l[0]), int16_t(l[1]), int16_t(l[2]), int16_t(l[3]), 0x0F, 0);
        EXPECT_EQ(lit(), on_screen(full_line(l[0], l[1], l[2], l[3])))
            << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
        ASSERT_TRUE(hidden_memory_clear()) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }
}

// End points beyond the 16-bit range: exactly the screen pixels of the whole line. Lines
// up to a few hundred thousand pixels long are walked whole by the model. Longer ones are
// taken from families whose screen pixels do not depend on their length: a line through
// the centre point c from c - K d to c + K d, or from c itself to c + K d, has the minor
// error of the same pixel at every K, so the K of the 64-bit range must light what a K of a
// few thousand lights.
TEST_F(PlanarLines, WideEndPointsLightTheScreenPixelsOfTheWholeLine) {
    const int64_t walked[][4] = {
        {320, 239, 320, -59761},        {320, 239, 320, 60239},           // up, down
        {320, 239, 65680, 239},         {320, 239, -65040, 239},          // right, left
        {-65040, -65101, 65680, 65639}, {70000, -3, -90000, 476},         // both out, crossing
        {100, 65639, 500, 65819},       {-40000, -40000, 40000, -39000},  // both out, missing
        {-200000, 479, 200000, 478},    {5, -100000, 6, 100000},          // one row or column apart
        {639, 0, -150000, 150000},      {33000, 100, -33000, 101},
    };
    for (const auto& l : walked) {
        fill_planes(0);
        draw_wide_line(l[0], l[1], l[2], l[3], 0x0F, 0);
        EXPECT_EQ(lit(), on_screen(full_line(int(l[0]), int(l[1]), int(l[2]), int(l[3]))))
            << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
        ASSERT_TRUE(hidden_memory_clear()) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    }

    struct Family {
        int64_t cx, cy, dx, dy;
        bool from_centre;  // the line from c to c + K d, else from c - K d to c + K d
    } families[] = {
        {320, 239, 1, 1, false}, {320, 239, 3, 2, false},  {320, 239, -2, 3, false},
        {101, 7, 7, -3, false},  {600, 470, 1, -5, false}, {320, 239, 4, 1, true},
        {10, 470, 5, -7, true},  {639, 0, -1, 1, true},    {-700, 240, 1, 3, false},
        {320, 239, 1, 0, false}, {320, 239, 0, -1, false}, {320, 240, -9, 1, true},
    };
    const int64_t big_k[] = {int64_t(1) << 40, int64_t(1) << 59, INT64_MAX / 10};
    for (const Family& f : families) {
        const int64_t small_k = 2000;
        fill_planes(0);
        draw_line(int16_t(f.from_centre ? f.cx : f.cx - small_k * f.dx),
                  int16_t(f.from_centre ? f.cy : f.cy - small_k * f.dy),
                  int16_t(f.cx + small_k * f.dx), int16_t(f.cy + small_k * f.dy), 0x0F, 0);
        const std::set<Point> expected = lit();
        for (int64_t k : big_k) {
            fill_planes(0);
            draw_wide_line(f.from_centre ? f.cx : f.cx - k * f.dx,
                           f.from_centre ? f.cy : f.cy - k * f.dy, f.cx + k * f.dx, f.cy + k * f.dy,
                           0x0F, 0);
            EXPECT_EQ(lit(), expected)
                << f.cx << "," << f.cy << " d " << f.dx << "," << f.dy << " K " << k;
            ASSERT_TRUE(hidden_memory_clear());
        }
    }

    // The corners of the 64-bit plane.
    fill_planes(0);
    draw_wide_line(INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX, 0x0F, 0);
    std::set<Point> diagonal;
    for (int i = 0; i < HEIGHT; ++i) diagonal.insert({i, i});
    EXPECT_EQ(lit(), diagonal);
    fill_planes(0);
    draw_wide_line(INT64_MAX, 240, INT64_MIN, 240, 0x0F, 0);
    EXPECT_EQ(lit(), on_screen(full_line(-1, 240, 640, 240)));
    fill_planes(0);
    draw_wide_line(INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN, 0x0F, 0);
    EXPECT_TRUE(lit().empty());  // the anti-diagonal passes the screen's corner by 0 - 1 = -1
}

TEST_F(PlanarLines, OffScreenPointIsNotDrawn) {
    fill_planes(0);
    const int points[][2] = {{640, 0}, {700, 5}, {-1, 1}, {0, 480}, {10, -1}, {-32768, 32767}};
    for (auto& pt : points) put_pixel(int16_t(pt[0]), int16_t(pt[1]), 0x0F);
    EXPECT_TRUE(lit().empty());
    EXPECT_TRUE(hidden_memory_clear());
}

// Only mode 1 is XOR; every other mode value replaces, whatever its other bits.
TEST_F(PlanarLines, OnlyModeOneIsXor) {
    struct Case {
        int16_t mode;
        int over_lit, over_dark;  // afterwards, the pixels that were 15 and those that were 0
    } cases[] = {
        {0, 6, 6},  {1, 9, 6},   {2, 6, 6},     {3, 6, 6},
        {-1, 6, 6}, {255, 6, 6}, {0x101, 6, 6}, {int16_t(0x8001), 6, 6},
    };
    for (const Case& c : cases) {
        fill_planes(0x55);  // odd pixels colour 15, even pixels colour 0
        draw_line(0, 10, 15, 10, 0x06, c.mode);
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(planar_pixel(x, 10), x % 2 ? c.over_lit : c.over_dark)
                << "mode " << c.mode << " x " << x;
    }
}

}  // namespace
