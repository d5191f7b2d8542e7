// The two force laws of the driven, damped oscillator and the classical fourth-order
// Runge-Kutta step that both integration drivers are made of.
#include "chaoplot/integrate.h"
#include "chaoplot/integrate_core.h"
#include "chaoplot/params.h"

// a(t, x, v) = F sin(w t) + ((-b) v - V'(x)). The order of the operations is part of the
// result: plots must come out bit for bit the same everywhere, so it is kept exactly. The
// drivers' own copies of these laws (integrate_core.h) are built from the same pieces.
double cubic_accel(double t, double x, double v) {
    return drive_term(t, params.drive_frequency, params.drive_force) +
           CubicLaw::rest(x, v, params.friction);
}

double quartic_accel(double t, double x, double v) {
    return drive_term(t, params.drive_frequency, params.drive_force) +
           QuarticLaw::rest(x, v, params.friction);
}

// Classical RK4 for x' = v, v' = accel(t, x, v). Everything needed is copied into locals
// first, so x_out and v_out may be the caller's own x and v.
void rk4_step(double x, double v, double a1, double t, double h, double& x_out, double& v_out,
              AccelFn accel) {
    double hh = h / 2;
    double v2 = v + hh * a1;
    double a2 = accel(t + hh, x + hh * v, v2);
    double v3 = v + hh * a2;
    double a3 = accel(t + hh, x + hh * v2, v3);
    double v4 = v + h * a3;
    x_out = x + (((v + v4) + 2 * (v2 + v3)) * h) / 6;
    double a4 = accel(t + h, x + h * v3, v4);
    v_out = v + (((a1 + a4) + 2 * (a2 + a3)) * h) / 6;
}
