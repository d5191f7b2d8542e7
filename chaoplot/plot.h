// The five graph plotters and the program-wide memory they keep between calls.
#pragma once

#include <cstdint>

#include "chaoplot/params.h"
#include "dynamics/strobe.h"

// A plotter: called by a driver once per accepted step with t >= start_time, with the run's
// parameters and the time, displacement, velocity and acceleration there; draws into the mode
// 12h screen as the parameters' scales and colour say, and keeps what it needs between calls
// in `plot_track`.
using PlotFn = void (*)(const SimParams& p, double t, double x, double v, double a);

// The plotters' memory in the program's runs (the sweep's workers keep their own).
extern PlotTrack plot_track;

// The five plotters, by graph type. The time graphs put t0..t0 + D across the columns and
// join their points by lines, as does phase space (x across, v up); Poincare sets one pixel
// (x, v) per drive cycle and bifurcation one pixel (its column, x) per cycle, both at the
// state extrapolated back to the cycle's start. Points that have no pixel are skipped.
void plot_displacement_time(const SimParams& p, double t, double x, double v, double a);
void plot_velocity_time(const SimParams& p, double t, double x, double v, double a);
void plot_phase(const SimParams& p, double t, double x, double v, double a);
void plot_poincare(const SimParams& p, double t, double x, double v, double a);
void plot_bifurcation(const SimParams& p, double t, double x, double v, double a);
