// The fourth-order step through a force law's pointer: rk4.h's stages with the force at each
// stage's time.
#include "dynamics/rk4.h"

void rk4_step(double x, double v, double a1, double t, double h, double& x_out, double& v_out,
              AccelFn accel, const SimParams& p) {
    const double t_mid = t + h / 2;
    const double t_end = t + h;
    rk4_stages(
        x, v, a1, h, [=, &p](double x_k, double v_k) { return accel(p, t_mid, x_k, v_k); },
        [=, &p](double x_k, double v_k) { return accel(p, t_end, x_k, v_k); }, x_out, v_out);
}
