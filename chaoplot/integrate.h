// The two integration drivers the menu picks for the equation of motion
// x'' = F sin(w t) - b x' - V'(x), on a force law given as its AccelFn (force_laws.h).
#pragma once

#include <cstdint>

#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "dynamics/force_laws.h"

// A driver: integrates from t = 0, (start_displacement, start_velocity) of `p` until t
// reaches start_time + duration or Esc is read, calling plot(p, t, x, v, a) once per accepted
// step whose t >= start_time and testing the keyboard once per pass. Clears
// plot_track.has_prev first. Returns 0 when the run reached its end (or its state stopped
// being finite), -1 when Esc ended it. `p` is read as the run goes (the end time every pass,
// the force's terms every step), never written.
using Integrator = int16_t (*)(const SimParams& p, AccelFn accel, PlotFn plot);
// Adaptive step (first step 0.1) with p.accuracy as the error tolerance per step.
int16_t integrate_adaptive(const SimParams& p, AccelFn accel, PlotFn plot);
// Constant step, the step being p.accuracy (read once, in time units).
int16_t integrate_fixed(const SimParams& p, AccelFn accel, PlotFn plot);
