// The program's parameter record and menu selections, and the six-decimal text form in which
// every value is shown and edited.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dynamics/sim_params.h"

// The colours a graph may be drawn in, and the graphs there are.
constexpr int16_t GRAPH_COLOURS = 16;
constexpr int16_t GRAPH_TYPES = 5;

// The three choices of the menu that are not values.
struct MenuChoices {
    bool quartic_basin;  // quartic_accel, V'(x) = x^3; false: cubic_accel, V'(x) = x - x^2
    // Below GRAPH_TYPES: 0 displacement/time, 1 velocity/time, 2 phase space, 3 Poincare,
    // 4 bifurcation sweep
    int16_t graph_type;
    bool adaptive_method;  // integrate_adaptive; false: integrate_fixed
};

// The program's records: the menu shows and edits them, and the program hands them to each
// run, which reads the parameters it is given and never writes them.
extern SimParams params;
extern MenuChoices choices;

// Defaults, as at program start.
extern const SimParams DEFAULT_PARAMS;
extern const MenuChoices DEFAULT_CHOICES;

// A graph type's names, by graph_type: on its menu row and on the first help page.
struct GraphName {
    const char* menu_name;  // code page 437
    const char* help_line;
};
extern const GraphName graph_names[GRAPH_TYPES];

// "%lf": fixed point, six decimals. Returns the length written (snprintf semantics: the
// length the full text needs, which may exceed size - 1).
int format_value(double value, char* out, size_t size);
// A value as shown in a place of size - 1 characters: its six-decimal text where that fits,
// else (from a magnitude of about 1e71 up for the field editor's 79) the shortest text that
// reads back to the same double, in exponent form ("1e+80"), at most 24 characters. Returns
// the length written.
int value_text(double value, char* out, size_t size);
