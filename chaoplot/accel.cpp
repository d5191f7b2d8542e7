// The two force laws of the driven, damped oscillator as the program's function pointers, and
// the fourth-order step through such a pointer.
#include "chaoplot/force_laws.h"
#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/rk4.h"

double cubic_accel(double t, double x, double v) {
    return law_accel<CubicLaw>(params, t, x, v);
}

double quartic_accel(double t, double x, double v) {
    return law_accel<QuarticLaw>(params, t, x, v);
}

void rk4_step(double x, double v, double a1, double t, double h, double& x_out, double& v_out,
              AccelFn accel) {
    const double t_mid = t + h / 2;
    const double t_end = t + h;
    rk4_stages(
        x, v, a1, h, [=](double x_k, double v_k) { return accel(t_mid, x_k, v_k); },
        [=](double x_k, double v_k) { return accel(t_end, x_k, v_k); }, x_out, v_out);
}
