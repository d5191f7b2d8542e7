// The constant-step integration driver: RK4 with step doubling used only to correct the
// result, the step being the accuracy parameter; polls Esc once per step.
#include <cmath>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "common/console.h"

namespace {

constexpr double CORRECTION_DIVISOR = 15;
constexpr int16_t KEY_ESC = 27;

}  // namespace

int16_t integrate_fixed(AccelFn accel, PlotFn plot) {
    double t = 0;
    double x = params.start_displacement;
    double v = params.start_velocity;
    const double h = params.accuracy;
    const double hh = h / 2;
    int16_t k = 0;
    bool finite = true;
    plot_track.has_prev = 0;

    do {
        double a = accel(t, x, v);
        if (t >= params.start_time) plot(t, x, v, a);

        double t_s = t, x_s = x, v_s = v, a_s = a;
        double x_m, v_m, x_f, v_f;
        rk4_step(x_s, v_s, a_s, t, hh, x_m, v_m, accel);
        t = t + hh;
        double a_m = accel(t, x_m, v_m);
        rk4_step(x_m, v_m, a_m, t, hh, x, v, accel);
        t = t + hh;  // a running sum of half steps, never n * h
        rk4_step(x_s, v_s, a_s, t_s, h, x_f, v_f, accel);
        x = x + (x - x_f) / CORRECTION_DIVISOR;
        v = v + (v - v_f) / CORRECTION_DIVISOR;

        if (key_available()) k = read_char();
        // An overflowed or not-a-number state or time ends the run as if its end were
        // reached (a runaway particle, a step far too long); h = 0 keeps polling for Esc.
        finite = std::isfinite(t) && std::isfinite(x) && std::isfinite(v);
    } while ((params.start_time + params.duration) > t && k != KEY_ESC && finite);

    return k == KEY_ESC ? -1 : 0;
}
