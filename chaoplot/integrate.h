// Equation of motion, the fourth-order step and the two integration drivers.
#pragma once

#include <cstdint>

#include "chaoplot/plot.h"

using AccelFn = double (*)(double t, double x, double v);

double cubic_accel(double t, double x, double v);
double quartic_accel(double t, double x, double v);

// One classical RK4 step of x' = v, v' = accel from (x, v) at t with step h; a1 is
// accel(t, x, v), already evaluated. Exactly three calls of accel. x_out and v_out may alias
// the caller's x and v.
void rk4_step(double x, double v, double a1, double t, double h, double& x_out, double& v_out,
              AccelFn accel);

// run(accel, plot): 0 when the run reached start_time + duration, -1 when Esc ended it.
using Integrator = int16_t (*)(AccelFn accel, PlotFn plot);
int16_t integrate_adaptive(AccelFn accel, PlotFn plot);
int16_t integrate_fixed(AccelFn accel, PlotFn plot);
