// One classical fourth-order Runge-Kutta step of x' = v, v' = a(t, x, v): its stages, the one
// place their arithmetic is written, and rk4_step, the step on a force law behind a pointer.
// rk4_step and the drivers' inlined steps (a law the compiler sees, with its drive terms
// computed ahead) both expand the stages.
#pragma once

#include "dynamics/force_laws.h"

// One RK4 step of length h from (x, v), whose acceleration a1 is already known. The two
// middle stages evaluate `mid(x, v)`, the force at t + h/2, and the last one `end(x, v)`, the
// force at t + h; the time is the callers' business, so that they may give a drive term
// worked out once. In the order of the results (doubles, no contraction):
//   v2 = v + (h/2) a1                     a2 = mid(x + (h/2) v,  v2)
//   v3 = v + (h/2) a2                     a3 = mid(x + (h/2) v2, v3)
//   v4 = v + h a3
//   x_out = x + (((v + v4) + 2 (v2 + v3)) h) / 6
//                                         a4 = end(x + h v3, v4)
//   v_out = v + (((a1 + a4) + 2 (a2 + a3)) h) / 6
// x_out is stored before the last evaluation (a force law that looks at it sees the new
// displacement); the inputs are copies, so x_out and v_out may be the caller's x and v.
// T is double, or a vector of doubles (the lockstep sweep's columns, one per lane): the same
// operations lane by lane, each lane's result the double one's bit for bit.
template <class T, class Mid, class End>
[[gnu::always_inline]] inline void rk4_stages(T x, T v, T a1, double h, Mid&& mid, End&& end,
                                              T& x_out, T& v_out) {
    const double hh = h / 2;
    T v2 = v + hh * a1;
    T a2 = mid(x + hh * v, v2);
    T v3 = v + hh * a2;
    T a3 = mid(x + hh * v2, v3);
    T v4 = v + h * a3;
    x_out = x + (((v + v4) + 2.0 * (v2 + v3)) * h) / 6.0;
    T a4 = end(x + h * v3, v4);
    v_out = v + (((a1 + a4) + 2.0 * (a2 + a3)) * h) / 6.0;
}

// One classical RK4 step of x' = v, v' = accel from (x, v) at t with step h, under the
// parameters `p`; a1 is accel(p, t, x, v), already evaluated. Exactly three calls of accel,
// at t + h/2 twice and at t + h; x_out is stored before the last of them. x_out and v_out may
// alias the caller's x and v.
void rk4_step(double x, double v, double a1, double t, double h, double& x_out, double& v_out,
              AccelFn accel, const SimParams& p);
