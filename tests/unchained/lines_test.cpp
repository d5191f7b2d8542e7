// Lines on the unchained screen: the integer line's pixels, the clipper's cases, and a
// property run over random 16-bit segments.
#include "unchained/lines.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/unchained/unchained_fixture.h"

namespace {

constexpr uint16_t PAGE = 0x8000;
constexpr uint16_t REFERENCE_PAGE = 0x0000;

PixelSet row_run(int y, int x_first, int x_last) {
    PixelSet s;
    for (int x = x_first; x <= x_last; ++x) s.insert({x, y});
    return s;
}

PixelSet column_run(int x, int y_first, int y_last) {
    PixelSet s;
    for (int y = y_first; y <= y_last; ++y) s.insert({x, y});
    return s;
}

PixelSet diagonal(int x, int y, int count) {
    PixelSet s;
    for (int i = 0; i < count; ++i) s.insert({x + i, y + i});
    return s;
}

PixelSet join(PixelSet a, const PixelSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(UnchainedTest, PageLineLightsTheNearerPixelAndNotTheFarEnd) {
    struct Case {
        std::string name;
        int16_t x1, y1, x2, y2;
        PixelSet lit;
    };
    const PixelSet ten_by_five = {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12},
                                  {15, 12}, {16, 13}, {17, 13}, {18, 14}, {19, 14}};
    const Case cases[] = {
        {"flat, exact halves stay on the start row", 10, 10, 20, 15, ten_by_five},
        {"drawn rightward from either end", 20, 15, 10, 10, ten_by_five},
        {"ten by one", 0, 0, 10, 1, join(row_run(0, 0, 5), row_run(1, 6, 9))},
        {"four by two", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"upward",
         10,
         15,
         20,
         10,
         {{10, 15},
          {11, 15},
          {12, 14},
          {13, 14},
          {14, 13},
          {15, 13},
          {16, 12},
          {17, 12},
          {18, 11},
          {19, 11}}},
        {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
        {"steep, an exact half stays on the start column", 0, 0, 1, 2, {{0, 0}, {0, 1}}},
        {"steep upward across planes",
         6,
         239,
         9,
         230,
         {{6, 239},
          {6, 238},
          {7, 237},
          {7, 236},
          {7, 235},
          {8, 234},
          {8, 233},
          {8, 232},
          {9, 231}}},
        {"diagonal is steep", 316, 0, 319, 3, diagonal(316, 0, 3)},
        {"vertical runs from the first point", 50, 5, 50, 1, {{50, 5}, {50, 4}, {50, 3}, {50, 2}}},
        {"equal end points", 100, 100, 100, 100, {}},
        {"off the screen is left out", -1, 0, 10, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_page(PAGE);
        draw_page_line(PAGE, c.x1, c.y1, c.x2, c.y2, 0x10F);
        EXPECT_EQ(lit_pixels(PAGE), c.lit);
        if (!c.lit.empty()) {
            EXPECT_EQ(page_pixel(PAGE, c.lit.begin()->first, c.lit.begin()->second), 0x0F);
        }
    }
}

TEST_F(UnchainedTest, ClippedLineCases) {
    struct Case {
        std::string name;
        int16_t x1, y1, x2, y2;
        LineOrder order;
        PixelSet lit;
    };
    const LineOrder F = LineOrder::FORWARD, R = LineOrder::REVERSED;
    const Case cases[] = {
        {"on the screen",
         10,
         10,
         20,
         15,
         F,
         {{10, 10},
          {11, 10},
          {12, 11},
          {13, 11},
          {14, 12},
          {15, 12},
          {16, 13},
          {17, 13},
          {18, 14},
          {19, 14}}},
        {"equal end points on the screen", 50, 50, 50, 50, F, {}},
        {"equal end points off the screen", -5, 300, -5, 300, F, {}},
        {"horizontal clamped", -10, 100, 330, 100, F, row_run(100, 0, 318)},
        {"horizontal clamped, reversed", -10, 100, 330, 100, R, row_run(100, 0, 318)},
        {"vertical clamped, chain order", 50, -20, 50, 300, F, column_run(50, 0, 238)},
        {"vertical clamped, string order", 50, -20, 50, 300, R, column_run(50, 1, 239)},
        {"right edge", 310, 100, 330, 120, F, diagonal(310, 100, 9)},
        {"past the top left corner", -10, 5, 5, -10, F, {}},
        {"both left", -5, 10, -1, 200, F, {}},
        {"both above", 10, -1, 200, -32768, F, {}},
        {"both right", 320, 10, 32767, 200, F, {}},
        {"both below", 10, 240, 200, 1000, F, {}},
        // Differences beyond 16 bits are clipped exactly, not wrapped.
        {"corner to corner of the 16-bit plane", -32768, -32768, 32767, 32767, F,
         diagonal(0, 0, 239)},
        {"long, nearly flat", -30000, 100, 30000, 102, F, row_run(101, 0, 318)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_page(PAGE);
        draw_clipped_line(PAGE, c.x1, c.y1, c.x2, c.y2, 15, c.order);
        EXPECT_EQ(lit_pixels(PAGE), c.lit);
    }
}

TEST_F(UnchainedTest, ClipsTruncateTowardTheReferenceEnd) {
    // Each case names the end points the clip must arrive at; the pixels are then those of the
    // page line between them.
    struct Case {
        std::string name;
        int16_t x1, y1, x2, y2;
        int16_t cx1, cy1, cx2, cy2;
    };
    const Case cases[] = {
        // left: y = 7 - 7 * 10 / 20 = 7 - 3 (3.5 truncated)
        {"left", -10, 0, 10, 7, 0, 4, 10, 7},
        // top: x = 10 - 7 * 10 / 20
        {"top", 0, -10, 7, 10, 4, 0, 7, 10},
        // right: y = 200 + 100 * 19 / 200
        {"right", 300, 200, 500, 300, 300, 200, 319, 209},
        // right gives y = 235 + 9, below the screen, so the bottom: x = 300 + 200 * 4 / 100
        {"right then bottom", 300, 235, 500, 335, 300, 235, 308, 239},
        // left gives y = 200 + 50, then the bottom: x = 100 + 200 * 39 / -100
        {"left then bottom", -100, 300, 100, 200, 22, 239, 100, 200},
        {"bottom", 100, 200, 140, 260, 100, 200, 126, 239},
        // first end clipped at the left, second at the right, each from the other
        {"both ends", -50, 10, 400, 100, 0, 20, 319, 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_page(PAGE);
        clear_page(REFERENCE_PAGE);
        draw_clipped_line(PAGE, c.x1, c.y1, c.x2, c.y2, 15);
        draw_page_line(REFERENCE_PAGE, c.cx1, c.cy1, c.cx2, c.cy2, 15);
        PixelSet expected = lit_pixels(REFERENCE_PAGE);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(lit_pixels(PAGE), expected);
    }
}

TEST_F(UnchainedTest, RandomSegmentsStayInsideThePageAndNearTheirLine) {
    // Memory outside the page holds a marker that no draw may touch.
    fill_memory(0xA5);
    clear_page(PAGE);
    clear_page(REFERENCE_PAGE);
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<int> any16(-32768, 32767), near_screen(-400, 720), kind(0, 2);
    std::uniform_int_distribution<int> on_x(0, 319), on_y(0, 239);
    int drawn = 0, compared = 0;
    for (int i = 0; i < 3000; ++i) {
        int16_t p[4];
        int k = kind(rng);
        for (int j = 0; j < 4; ++j) {
            if (k == 0) p[j] = int16_t(any16(rng));
            if (k == 1) p[j] = int16_t(near_screen(rng));
            if (k == 2) p[j] = int16_t(j % 2 ? on_y(rng) : on_x(rng));
        }
        LineOrder order = i % 2 ? LineOrder::REVERSED : LineOrder::FORWARD;
        draw_clipped_line(PAGE, p[0], p[1], p[2], p[3], 15, order);
        PixelSet lit = lit_pixels(PAGE);
        drawn += !lit.empty();

        // Every lit pixel lies within the segment's box and within two pixels of its line.
        const double dx = double(p[2]) - p[0], dy = double(p[3]) - p[1];
        const double length = std::hypot(dx, dy);
        for (const Pixel& px : lit) {
            ASSERT_GE(px.first, std::min(p[0], p[2]));
            ASSERT_LE(px.first, std::max(p[0], p[2]));
            ASSERT_GE(px.second, std::min(p[1], p[3]));
            ASSERT_LE(px.second, std::max(p[1], p[3]));
            double cross = dy * (px.first - p[0]) - dx * (px.second - p[1]);
            ASSERT_LE(std::fabs(cross), 2.0 * length)
                << p[0] << "," << p[1] << " " << p[2] << "," << p[3];
        }
        if (k == 2) {
            // Wholly on the screen: nothing to clip, so the very pixels of the page line.
            if (order == LineOrder::FORWARD)
                draw_page_line(REFERENCE_PAGE, p[0], p[1], p[2], p[3], 15);
            else
                draw_page_line(REFERENCE_PAGE, p[2], p[3], p[0], p[1], 15);
            ASSERT_EQ(lit, lit_pixels(REFERENCE_PAGE))
                << p[0] << "," << p[1] << " " << p[2] << "," << p[3];
            clear_page(REFERENCE_PAGE);
            ++compared;
        }
        clear_page(PAGE);
    }
    EXPECT_GT(drawn, 1000);  // the run exercised real drawing, not only rejections
    EXPECT_GT(compared, 900);

    int touched = 0;
    for (int p = 0; p < 4; ++p) {
        for (int o = 0; o < 65536; ++o) {
            bool in_a_page = uint16_t(o - PAGE) < 19200 || uint16_t(o - REFERENCE_PAGE) < 19200;
            if (!in_a_page && machine.plane(p)[o] != 0xA5) ++touched;
        }
    }
    EXPECT_EQ(touched, 0);
}
