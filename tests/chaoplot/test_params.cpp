// The parameter defaults, the graph names and the six-decimal text form of a value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chaoplot/params.h"

namespace {

std::string shown(double value) {
    char text[400];
    int length = format_value(value, text, sizeof text);
    EXPECT_EQ(length, int(std::strlen(text)));
    return text;
}

TEST(Params, DefaultsAsTheMenuShowsThem) {
    const SimParams& d = DEFAULT_PARAMS;
    struct Row {
        double value;
        const char* text;
    } rows[] = {
        {d.start_displacement, "0.000000"}, {d.start_velocity, "0.000000"},
        {d.friction, "0.050000"},           {d.drive_force, "1.000000"},
        {d.drive_frequency, "1.000000"},    {d.start_time, "0.000000"},
        {d.duration, "50.000000"},          {d.horizontal_scale, "4.000000"},
        {d.vertical_scale, "4.000000"},     {d.accuracy, "0.000100"},
    };
    for (const Row& row : rows) EXPECT_EQ(shown(row.value), row.text);
    EXPECT_EQ(d.friction, 0.05);
    EXPECT_EQ(d.accuracy, 0.0001);
    EXPECT_EQ(d.graph_colour, 15);
    EXPECT_TRUE(DEFAULT_CHOICES.quartic_basin);
    EXPECT_EQ(DEFAULT_CHOICES.graph_type, 0);
    EXPECT_TRUE(DEFAULT_CHOICES.adaptive_method);
}

TEST(Params, SixDecimalForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0000001, "0.000000"},
        {-0.0000001, "-0.000000"},
        {0.0000005000001, "0.000001"},
        {-2.5, "-2.500000"},
        {1e20, "100000000000000000000.000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.value), c.text) << c.value;
}

TEST(Params, ShowingAValueLeavesItAsStored) {
    double accuracy = 0.0000001;
    EXPECT_EQ(shown(accuracy), "0.000000");
    EXPECT_EQ(accuracy, 0.0000001);
}

TEST(Params, GraphNamesInCodePage437) {
    EXPECT_STREQ(graph_names[0].menu_name, "Displacement/time");
    EXPECT_STREQ(graph_names[2].help_line, "Velocity v. displacement (phase space)");
    EXPECT_STREQ(graph_names[3].menu_name, "Poincar\x82");
    EXPECT_STREQ(graph_names[3].help_line, "Poincar\x82 plot");
    EXPECT_EQ(uint8_t(graph_names[3].menu_name[7]), 130);
    EXPECT_STREQ(graph_names[4].menu_name, "Bifurcation");
}

}  // namespace
