// The equation of motion x'' = F sin(w t) - b x' - V'(x) as the program's force laws, the
// fourth-order step through a law's pointer, and the two integration drivers the menu picks.
#pragma once

#include <cstdint>

#include "chaoplot/plot.h"

// A force law: the acceleration a(t, x, v) of the unit-mass particle at time t, displacement
// x and velocity v (time, length and length per time units). The program's laws read b, F and
// w from `params` at each call.
using AccelFn = double (*)(double t, double x, double v);

// The cubic basin, V'(x) = x - x^2: a = F sin(w t) + (((-b) v - x) + x x). A particle that
// gets over the barrier at x = 1 can run away to infinity.
double cubic_accel(double t, double x, double v);
// The quartic basin, V'(x) = x^3: a = F sin(w t) + ((-b) v - (x x) x).
double quartic_accel(double t, double x, double v);

// One classical RK4 step of x' = v, v' = accel from (x, v) at t with step h; a1 is
// accel(t, x, v), already evaluated. Exactly three calls of accel, at t + h/2 twice and at
// t + h; x_out is stored before the last of them. x_out and v_out may alias the caller's x
// and v.
void rk4_step(double x, double v, double a1, double t, double h, double& x_out, double& v_out,
              AccelFn accel);

// A driver: integrates from t = 0, (start_displacement, start_velocity) of `params` until t
// reaches start_time + duration or Esc is read, calling plot(t, x, v, a) once per accepted
// step whose t >= start_time and testing the keyboard once per pass. Clears
// plot_track.has_prev first. Returns 0 when the run reached its end (or its state stopped
// being finite), -1 when Esc ended it.
using Integrator = int16_t (*)(AccelFn accel, PlotFn plot);
// Adaptive step (first step 0.1) with params.accuracy as the error tolerance per step.
int16_t integrate_adaptive(AccelFn accel, PlotFn plot);
// Constant step, the step being params.accuracy (read once, in time units).
int16_t integrate_fixed(AccelFn accel, PlotFn plot);
