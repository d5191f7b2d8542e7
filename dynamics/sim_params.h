// The parameters of a run of the driven well: what the force laws, the drivers and the strobe
// read, and the scales and colour the program's plotters are handed with them.
#pragma once

#include <cstdint>

// The parameters of a run of x'' + b x' + V'(x) = F sin(w t) for a particle of unit mass, as
// the menu edits them (any double may be entered; nothing here is range-checked). Times are in
// the equation's time unit, displacements in its length unit.
struct SimParams {
    double start_displacement;  // x at t = 0
    double start_velocity;      // v = x' at t = 0
    double friction;            // b, per time unit (0: undamped; negative feeds energy in)
    double drive_force;         // F, the driving acceleration's amplitude (length / time^2)
    double drive_frequency;     // w, radians per time unit; the drive period is 2 pi / w
    // t0: every run integrates from t = 0, and plots from the first accepted step with t >= t0.
    double start_time;
    // D: a run ends once t reaches t0 + D (the time graphs span it across the 640 columns);
    // the phase-space and Poincare runs are given ENDLESS_DURATION instead and end by Esc.
    double duration;
    // The displacement shown 320 pixels right of the centre (phase space, Poincare).
    double horizontal_scale;
    // The displacement or velocity shown 240 pixels from the centre row (every graph).
    double vertical_scale;
    // The adaptive driver's error tolerance: an attempt is accepted when the larger relative
    // error of its doubled step is at most this (step_control.h). The constant-step driver
    // takes it as its step length, in time units, instead. 0, negative or non-finite values
    // are allowed; the drivers still end (or poll Esc) on every pass.
    double accuracy;
    // Below chaoplot's GRAPH_COLOURS: the colour index of the graph's pixels and lines.
    int16_t graph_colour;
};
