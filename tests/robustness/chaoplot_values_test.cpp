// Bad values for chaoplot's parameters: zero, negative, tiny, huge, overflowing and
// non-numeric text for every parameter under every graph and both methods, and the settings
// whose arithmetic has no defined result (accuracy 0, duration 0 and 1e99, scales 0,
// frequency 0, a state that overflows). Every run must end, by itself or by Esc, and leave
// the menu intact; each setting's own outcome is checked where it has one.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "chaoplot/params.h"
#include "chaoplot/text_to_double.h"
#include "tests/robustness/chaoplot_script.h"
#include "tests/support/chaoplot_model.h"

namespace robustness {
namespace {

struct Parameter {
    const char* name;
    char key;
    double SimParams::*field;
    const char* default_text;
};

const Parameter PARAMETERS[] = {
    {"start_displacement", '2', &SimParams::start_displacement, "0"},
    {"start_velocity", '3', &SimParams::start_velocity, "0"},
    {"friction", '4', &SimParams::friction, "0.05"},
    {"drive_force", '5', &SimParams::drive_force, "1"},
    {"drive_frequency", '6', &SimParams::drive_frequency, "1"},
    {"start_time", '7', &SimParams::start_time, "0"},
    {"duration", '8', &SimParams::duration, "50"},
    {"horizontal_scale", '9', &SimParams::horizontal_scale, "4"},
    {"vertical_scale", 'A', &SimParams::vertical_scale, "4"},
    {"accuracy", 'B', &SimParams::accuracy, "0.0001"},
};

// The displacement graph of the defaults (which the time graphs draw whatever the horizontal
// scale).
void default_graph(model::Picture& picture) {
    model::time_graph(picture, true, DEFAULT_PARAMS, false);
}

struct ValueClass {
    const char* name;
    const char* typed;
    double stored;
};
// ctest lists a case by this name, the same in every build (not the struct's bytes).
void PrintTo(const ValueClass& c, std::ostream* os) {
    *os << c.name;
}

class ParameterValues : public ChaoplotScriptTest,
                        public ::testing::WithParamInterface<ValueClass> {};

// For every parameter: store the value, draw all five graphs with each method (every run
// ends by itself or is stopped by Esc within its bound, and the checking user finds the menu
// intact and the parameters back after each), then put the default back: a default plot on
// an erased screen must then be exactly the one drawn at start-up. So no value leaves
// anything behind.
TEST_P(ParameterValues, EveryGraphEndsAndNothingStaysBehind) {
    const ValueClass& value = GetParam();
    std::vector<uint8_t> fresh_plot;
    keys.add("G ");
    keys.add(Key{'H', 0, false}, [&] { fresh_plot = kept_screen(); });
    for (const Parameter& p : PARAMETERS) {
        keys.add(std::string(1, p.key) + value.typed + "\r");
        keys.look([&] {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(std::memcmp(&(params.*p.field), &value.stored, sizeof(double)), 0)
                << "stored " << params.*p.field;
        });
        for (int method = 0; method < 2; ++method) {
            for (int graph = 0; graph < 5; ++graph) keys.add("G E");
            keys.add("F");
        }
        keys.add(std::string(1, p.key) + p.default_text + "\rHG ");
        keys.look([&] {
            SCOPED_TRACE(p.name);
            std::vector<uint8_t> now = kept_screen();
            size_t first = 0;
            while (first < now.size() && now[first] == fresh_plot[first]) ++first;
            EXPECT_TRUE(now == fresh_plot)
                << "a default plot after the value differs: " << lit_bytes(now) << " bytes lit, "
                << lit_bytes(fresh_plot) << " at start-up, first difference at byte " << first;
        });
    }
    keys.add("\x1b");
    ChaoplotUser::Limits limits;
    limits.press_every = 50;
    limits.run_key_tests = 1500;
    EXPECT_TRUE(run(limits)) << "the script did not reach its Esc";
    EXPECT_TRUE(keys.steps.empty());
    // And the start-up plot itself is the default graph as the drawing model computes it.
    model::Picture expected;
    default_graph(expected);
    ASSERT_EQ(fresh_plot.size(), 4u * 38400u);
    size_t differences = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differences += kept_pixel(fresh_plot, x, y) != expected.at(x, y);
    EXPECT_EQ(differences, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ParameterValues,
    ::testing::Values(ValueClass{"Zero", "0", 0.0}, ValueClass{"Negative", "-3", -3.0},
                      ValueClass{"Tiny", "1e-300", 1e-300}, ValueClass{"Huge", "1e300", 1e300},
                      ValueClass{"Overflowing", "1e999", DBL_MAX},
                      ValueClass{"NegativeOverflowing", "-1e999", -DBL_MAX},
                      ValueClass{"NonNumeric", "abc", 0.0}),
    [](const ::testing::TestParamInfo<ValueClass>& info) { return std::string(info.param.name); });

// What a plot shows when it has ended.
enum class Shows {
    NOTHING,        // no pixel lit
    ONE_PIXEL,      // exactly the pixel (x, y)
    COLUMNS_UP_TO,  // lit pixels, all in columns 0 to x, (0, y) among them
    ROW_UP_TO,      // exactly the pixels of row y from column 0 to column x
    ROW,            // lit pixels, all on row y, over most of the width
    COLUMN,         // lit pixels, all in column x
    SOMETHING,      // some pixel lit
    PICTURE,        // exactly the picture `expected` draws
};

struct Setting {
    const char* name;
    const char* keys;  // typed at the menu before "G"
    bool ends_by_itself;
    Shows shows;
    int x = 0, y = 0;
    void (*expected)(model::Picture&) = nullptr;
};
// ctest lists a case by this name, the same in every build (not the struct's bytes).
void PrintTo(const Setting& c, std::ostream* os) {
    *os << c.name;
}

// Accuracy -1: every attempt accepted, the step quadrupling up to the end clamp.
void negative_accuracy_graph(model::Picture& picture) {
    SimParams p = DEFAULT_PARAMS;
    p.accuracy = -1;
    model::time_graph(picture, true, p, false);
}

class Settings : public ChaoplotScriptTest, public ::testing::WithParamInterface<Setting> {};

TEST_P(Settings, RunOutcome) {
    const Setting& s = GetParam();
    std::vector<std::pair<int, int>> lit;
    keys.add(std::string(s.keys) + "G");
    keys.look([&] {
        ASSERT_EQ(machine.video_mode(), 0x12);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (planar_pixel(x, y)) lit.push_back({x, y});
    });
    keys.add("\x1b");
    ChaoplotUser::Limits limits;
    limits.press_every = 50;
    limits.run_key_tests = 10000;  // a sweep of 640 columns of a few passes each fits
    EXPECT_TRUE(run(limits));
    EXPECT_EQ(runs_stopped == 0, s.ends_by_itself)
        << (s.ends_by_itself ? "the run had to be stopped" : "the run ended by itself");
    switch (s.shows) {
        case Shows::NOTHING:
            EXPECT_TRUE(lit.empty())
                << lit.size() << " pixels lit, first at " << lit[0].first << "," << lit[0].second;
            break;
        case Shows::ONE_PIXEL:
            EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{{s.x, s.y}}));
            break;
        case Shows::COLUMNS_UP_TO:
            EXPECT_NE(std::find(lit.begin(), lit.end(), std::pair<int, int>{0, s.y}), lit.end());
            for (auto [x, y] : lit) EXPECT_LE(x, s.x) << "pixel at " << x << "," << y;
            break;
        case Shows::ROW_UP_TO: {
            std::vector<std::pair<int, int>> row;
            for (int x = 0; x <= s.x; ++x) row.push_back({x, s.y});
            EXPECT_EQ(lit, row);
            break;
        }
        case Shows::ROW:
            EXPECT_GT(lit.size(), 600u);
            for (auto [x, y] : lit) EXPECT_EQ(y, s.y) << "pixel at " << x << "," << y;
            break;
        case Shows::COLUMN:
            EXPECT_FALSE(lit.empty());
            for (auto [x, y] : lit) EXPECT_EQ(x, s.x) << "pixel at " << x << "," << y;
            break;
        case Shows::SOMETHING:
            EXPECT_FALSE(lit.empty());
            break;
        case Shows::PICTURE: {
            model::Picture picture;
            s.expected(picture);
            std::vector<std::pair<int, int>> expected;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    if (picture.at(x, y)) expected.push_back({x, y});
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(lit, expected);
            break;
        }
    }
}

// Keys: "B" accuracy, "8" duration, "9"/"A" horizontal/vertical scale, "6" frequency, "2"
// start displacement, "D" the cubic basin, "E" the next graph, "F" the constant method.
INSTANTIATE_TEST_SUITE_P(
    UndefinedArithmetic, Settings,
    ::testing::Values(
        // The scaled error is infinite, the step shrinks to 0 and the run stops at once.
        Setting{"AccuracyZeroAdaptive", "B0\r", true, Shows::NOTHING},
        // A step of 0: time stands still; the start point is plotted over and over until Esc.
        Setting{"AccuracyZeroConstant", "B0\rF", false, Shows::ONE_PIXEL, 0, 239},
        // Column 0 has no force: its particle rests, the error is 0 / 0 (not greater than
        // 1), so its steps grow and it strobes the rest point on row 240; every other column
        // stops at once.
        Setting{"AccuracyZeroBifurcation", "B0\rEEEE", true, Shows::ONE_PIXEL, 0, 240},
        // Every attempt is accepted and the step quadruples up to the end clamp.
        Setting{"AccuracyNegativeAdaptive", "B-1\r", true, Shows::PICTURE, 0, 0,
                negative_accuracy_graph},
        // Time runs backwards from 0 and never reaches the end; only t = 0 is at or after
        // the start time.
        Setting{"AccuracyNegativeConstant", "B-0.001\rF", false, Shows::NOTHING},
        // Column (t - t0) 640 / 0 is not a number: no point converts.
        Setting{"DurationZero", "80\r", true, Shows::NOTHING},
        Setting{"DurationZeroConstant", "80\rF", true, Shows::NOTHING},
        Setting{"DurationZeroBifurcation", "80\rEEEE", true, Shows::NOTHING},
        // The end lies before the start at 0: one pass (the adaptive step turned backwards
        // onto the end, the constant one past it), one point, no line.
        Setting{"DurationNegative", "8-3\r", true, Shows::NOTHING},
        Setting{"DurationNegativeConstant", "8-3\rF", true, Shows::NOTHING},
        // The time axis is squeezed into column 0 and the end is never reached.
        Setting{"DurationEndlessDisplacement", "81e99\r", false, Shows::COLUMNS_UP_TO, 0, 239},
        Setting{"DurationEndlessVelocity", "81e99\rE", false, Shows::COLUMNS_UP_TO, 0, 239},
        // Column 0 of the sweep has force 0: its particle rests on row 240 while the step
        // quadruples up to the end, 1e99; column 1 moves and runs until Esc.
        Setting{"DurationEndlessBifurcation", "81e99\rEEEE", false, Shows::COLUMNS_UP_TO, 1, 240},
        // A value divided by a zero scale is infinite or not a number: every point skipped.
        Setting{"VerticalScaleZero", "A0\r", true, Shows::NOTHING},
        Setting{"VerticalScaleZeroPhase", "A0\rEE", false, Shows::NOTHING},
        Setting{"VerticalScaleZeroBifurcation", "A0\rEEEE", false, Shows::NOTHING},
        Setting{"HorizontalScaleZeroPhase", "90\rEE", false, Shows::NOTHING},
        Setting{"HorizontalScaleZeroPoincare", "90\rEEE", false, Shows::NOTHING},
        Setting{"HorizontalScaleZeroTimeGraph", "90\r", true, Shows::PICTURE, 0, 0, default_graph},
        // Huge scales squeeze a graph onto its centre line; a tiny one throws every point
        // but x = 0 beyond the 64-bit range, where it is skipped.
        Setting{"HorizontalScaleHugePhase", "91e300\rEE", false, Shows::COLUMN, 320},
        Setting{"VerticalScaleHuge", "A1e300\r", true, Shows::ROW, 0, 239},
        Setting{"VerticalScaleTiny", "A1e-300\r", true, Shows::NOTHING},
        // No drive: the particle stays at rest on the centre line, the error is 0 and the
        // step quadruples from 0.1: points at t = 0, 0.1, 0.5, 2.1, 8.5 and 34.1 (column
        // 436), then the clamped step to 50. The drive period is infinite, so a strobe
        // graph never sees a new cycle, and its endless run ends when the growing step
        // reaches 1e99.
        Setting{"FrequencyZero", "60\r", true, Shows::ROW_UP_TO, 436, 239},
        Setting{"FrequencyZeroPoincare", "60\rEEE", true, Shows::NOTHING},
        Setting{"FrequencyZeroBifurcation", "60\rEEEE", true, Shows::NOTHING},
        // Beyond the barrier at x = 1 the cubic basin throws the particle out without bound:
        // the run stops at the first state that is no longer finite; the curve up to there
        // stays, clipped at the top edge.
        Setting{"CubicRunaway", "D22\r", true, Shows::SOMETHING},
        Setting{"CubicRunawayConstant", "D22\rB0.01\rF", true, Shows::SOMETHING},
        Setting{"CubicRunawayPhase", "D22\rEE", true, Shows::SOMETHING},
        // A start so far out that the first force overflows: nothing can be drawn.
        Setting{"HugeStartDisplacement", "21e300\r", true, Shows::NOTHING},
        Setting{"HugeStartVelocityPhase", "31e300\rEE", true, Shows::NOTHING}),
    [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

// The default start in the cubic basin runs away upward and off the top edge within the
// first few dozen columns. The curve is the graph of a rising function: every column lies at
// or above the column before it, nothing is lit below the start row 239, and the curve
// leaves through row 0. (Before clipping in full width, the wrapped last segment lit two
// columns on all 480 rows.)
TEST_F(ChaoplotScriptTest, CubicRunawayLeavesThroughTheTopEdge) {
    std::vector<std::pair<int, int>> column_rows(640, {480, -1});  // lowest and highest row
    keys.add("DG");
    keys.look([&] {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (planar_pixel(x, y)) {
                    column_rows[x].first = std::min(column_rows[x].first, y);
                    column_rows[x].second = std::max(column_rows[x].second, y);
                }
    });
    keys.add("\x1b");
    EXPECT_TRUE(run());
    EXPECT_EQ(column_rows[0], (std::pair<int, int>{239, 239}));
    int last = 0;
    for (int x = 1; x < 640; ++x) {
        if (column_rows[x].second < 0) continue;
        EXPECT_EQ(last, x - 1) << "column " << x << " is lit after a gap";
        EXPECT_LE(column_rows[x].second, column_rows[last].first) << "column " << x;
        last = x;
    }
    EXPECT_EQ(column_rows[last].first, 0);
}

// A huge value's six-decimal text (301 digits) has no room on its row: the row shows the
// short form the field editor opens it with, and the rest of the menu is exactly the menu
// of the defaults, the colour sample in its own cells. The next edit stores its own value.
TEST_F(ChaoplotScriptTest, HugeValueIsShownShortInItsRow) {
    std::vector<std::string> default_rows;
    keys.add(Key{'2', 0, false}, [&] {
        for (int row = 0; row < 25; ++row) default_rows.push_back(text_row(row));
    });
    keys.add("1e300\r");
    keys.add(Key{'3', 0, false}, [&] {
        std::string huge_row = "2) Starting displacement     = 1e+300";
        huge_row.resize(80, ' ');
        for (int row = 0; row < 25; ++row)
            EXPECT_EQ(text_row(row), row == 6 ? huge_row : default_rows[size_t(row)])
                << "row " << row;
        for (int column : {31, 32}) {
            EXPECT_EQ(uint8_t(text_row(16)[column]), 0xDB);
            EXPECT_EQ(text_attr(column, 16), 15);
        }
    });
    keys.add(ENTER_KEY, [&] { EXPECT_EQ(text_row(7).substr(30, 9), " 0.000000"); });
    keys.look([&] {
        EXPECT_EQ(params.start_displacement, 1e300);
        EXPECT_EQ(params.start_velocity, 0.0);
        EXPECT_EQ(params.duration, 50.0);
    });
    keys.add("\x1b");
    EXPECT_TRUE(run());
}

// A tiny value is stored as typed though the menu shows 0.000000; opening its row and
// leaving it stores what the row showed.
TEST_F(ChaoplotScriptTest, TinyValueReopenedBecomesZero) {
    keys.add("71e-300\r");
    keys.look([&] {
        EXPECT_EQ(params.start_time, 1e-300);
        EXPECT_EQ(text_row(11).substr(0, 39), "7) Starting time             = 0.000000");
    });
    keys.add("7\r");
    keys.look([&] { EXPECT_EQ(params.start_time, 0.0); });
    keys.add("\x1b");
    EXPECT_TRUE(run());
}

// The conversion decides overflow against underflow by weighing the exponent against the
// place of the first significant digit, which can lie as far out as the text is long. A
// text of 200,000 zeros has its first digit at place -200,001 and an exponent of 1,500,000:
// the value overflows, though an exponent counted only up to 100,000 would call it 0.
TEST(LongNumbers, ExponentIsWeighedAgainstTheWholeText) {
    const std::string zeros(200000, '0');
    EXPECT_EQ(text_to_double(("0." + zeros + "1e1500000").c_str()), DBL_MAX);
    EXPECT_EQ(text_to_double(("-0." + zeros + "1e1500000").c_str()), -DBL_MAX);
    EXPECT_EQ(text_to_double(("0." + zeros + "1e150000").c_str()), 0.0);
    EXPECT_EQ(text_to_double(("1" + zeros + "e-1500000").c_str()), 0.0);
    EXPECT_EQ(text_to_double(("1" + zeros + "e-199990").c_str()), 1e10);
}

}  // namespace
}  // namespace robustness
