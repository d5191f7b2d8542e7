// The adaptive integration driver: RK4 with step doubling, an error estimate from the two
// results, step-size control and local extrapolation, polling Esc once per accepted step.
#include <cmath>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "common/console.h"

namespace {

constexpr double FIRST_STEP = 0.1;
constexpr double SCALE_FLOOR = 1e-30;  // keeps a zero state from dividing by zero
constexpr double SAFETY = 0.9;
constexpr double SHRINK_EXPONENT = 0.25;
constexpr double GROWTH_EXPONENT = 0.2;
constexpr double GROWTH_THRESHOLD = 6e-4;  // 0.9 / (6e-4)^0.2 is about 3.97, next to 4
constexpr double GROWTH_LIMIT = 4;
constexpr double CORRECTION_DIVISOR = 15;  // Richardson term of a fourth-order pair
constexpr int16_t KEY_ESC = 27;

}  // namespace

int16_t integrate_adaptive(AccelFn accel, PlotFn plot) {
    double t = 0;
    double x = params.start_displacement;
    double v = params.start_velocity;
    double h = FIRST_STEP;
    int16_t k = 0;
    bool can_go_on = true;
    plot_track.has_prev = 0;

    do {
        double a = accel(t, x, v);
        double s_x = (std::fabs(x) + std::fabs(h * v)) + SCALE_FLOOR;
        double s_v = (std::fabs(v) + std::fabs(h * a)) + SCALE_FLOOR;
        if (t >= params.start_time) plot(t, x, v, a);

        // The second factor is the distance from the integration's start at 0, so a run
        // whose end lies before 0 gets its step turned backwards towards that end.
        if (((t + h) - params.start_time - params.duration) * (t + h) > 0) {
            h = (params.start_time + params.duration) - t;
        }

        double t_s = t, x_s = x, v_s = v, a_s = a;
        double hh, d_x, d_v, e;
        // Terminates for any accuracy: a rejection needs e > 1, which shrinks h by more than
        // 0.9 (to 0 when e is infinite); at h = 0 both results are the saved state exactly,
        // or not numbers, and neither compares greater than 1.
        do {
            t = t_s;
            hh = h / 2;
            double x_m, v_m, x_f, v_f;
            rk4_step(x_s, v_s, a_s, t, hh, x_m, v_m, accel);
            t = t + hh;
            double a_m = accel(t, x_m, v_m);
            rk4_step(x_m, v_m, a_m, t, hh, x, v, accel);
            t = t + hh;
            rk4_step(x_s, v_s, a_s, t_s, h, x_f, v_f, accel);
            d_x = x - x_f;
            d_v = v - v_f;
            double e_x = std::fabs(d_x / s_x);
            double e_v = std::fabs(d_v / s_v);
            e = (e_x > e_v ? e_x : e_v) / params.accuracy;
            if (e > 1) h = (SAFETY * h) / std::pow(e, SHRINK_EXPONENT);
        } while (e > 1);

        if (e > GROWTH_THRESHOLD) {
            h = (SAFETY * h) / std::pow(e, GROWTH_EXPONENT);
        } else {
            h = GROWTH_LIMIT * h;
        }
        x = x + d_x / CORRECTION_DIVISOR;
        v = v + d_v / CORRECTION_DIVISOR;

        if (key_available()) k = read_char();
        // A state, time or step that has overflowed or stopped being a number can never
        // come back, and neither can a step that has shrunk to 0 (an infinite error: an
        // accuracy of 0, a runaway state), since it only ever grows by a factor. Such a run
        // ends as if its end time had been reached instead of freezing on one point.
        can_go_on =
            std::isfinite(t) && std::isfinite(x) && std::isfinite(v) && std::isfinite(h) && h != 0;
    } while ((params.start_time + params.duration) > t && k != KEY_ESC && can_go_on);

    return k == KEY_ESC ? -1 : 0;
}
