// The parameter set and menu selections of chaoplot, and the six-decimal text form in which
// every value is shown and edited.
#pragma once

#include <cstddef>
#include <cstdint>

struct SimParams {
    double start_displacement;
    double start_velocity;
    double friction;
    double drive_force;
    double drive_frequency;
    double start_time;
    double duration;
    double horizontal_scale;
    double vertical_scale;
    double accuracy;
    int16_t graph_colour;
};

struct MenuChoices {
    bool quartic_basin;
    int16_t graph_type;  // 0..4
    bool adaptive_method;
};

extern SimParams params;
extern MenuChoices choices;

// Defaults, as at program start.
extern const SimParams DEFAULT_PARAMS;
extern const MenuChoices DEFAULT_CHOICES;

struct GraphName {
    const char* menu_name;  // code page 437
    const char* help_line;
};
extern const GraphName graph_names[5];

// "%lf": fixed point, six decimals. Returns the length written (snprintf semantics: the
// length the full text needs, which may exceed size - 1).
int format_value(double value, char* out, size_t size);
// A value as shown in a place of size - 1 characters: its six-decimal text where that fits,
// else (from a magnitude of about 1e71 up for the field editor's 79) the shortest text that
// reads back to the same double, in exponent form ("1e+80"), at most 24 characters. Returns
// the length written.
int value_text(double value, char* out, size_t size);
