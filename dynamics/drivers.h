// The two integration driver loops, adaptive and constant step, as templates over the force
// (forces.h), the plotter and the keyboard poll. chaoplot's integrate_adaptive and
// integrate_fixed (integrate.cpp) run them on the parameters they are given, the program-wide
// plotter memory and the keyboard; the bifurcation sweep's workers run them with a parameter
// copy of their own, a recording plotter and no keyboard.
#pragma once

#include <cmath>
#include <cstdint>

#include "dynamics/sim_params.h"
#include "dynamics/step_control.h"
#include "dynamics/strobe.h"

// What a run ended on: the time and state after its last step (never plotted).
struct RunEnd {
    double t, x, v;
};

// The key code a poll hands back to end a run: Esc, as the PC reads it.
constexpr int16_t DRIVER_KEY_ESC = 27;

// The adaptive driver: step doubling with an error estimate, step-size control and local
// extrapolation (step_control.h). Reads x0, v0 at the start, t0 and D every pass, the
// accuracy (the error tolerance) every attempt; clears track.has_prev at the start.
// plot(t, x, v, a) once per accepted step with t >= t0, poll(k) once per pass; Esc (27) in k
// ends the run with -1, anything else with 0. `end`, when given, receives the last state.
template <class Force, class Plot, class Poll>
int16_t adaptive_core(const SimParams& p, PlotTrack& track, Force& force, Plot&& plot, Poll&& poll,
                      RunEnd* end = nullptr) {
    double t = 0;
    double x = p.start_displacement;
    double v = p.start_velocity;
    double h = FIRST_STEP;
    int16_t k = 0;
    bool can_go_on = true;
    track.has_prev = 0;

    do {
        double a = force.start(t, x, v);
        const ErrorScale scale = error_scale(x, v, a, h);
        if (t >= p.start_time) plot(t, x, v, a);
        h = step_to_end(t, h, p.start_time, p.duration);

        double t_s = t, x_s = x, v_s = v, a_s = a;
        double d_x, d_v, e;
        // Terminates for any accuracy: a rejection needs e > 1, which shrinks h by more than
        // 0.9 (to 0 when e is infinite); at h = 0 both results are the saved state exactly,
        // or not numbers, and neither compares greater than 1.
        do {
            double x_f, v_f;
            force.doubled_step(t_s, x_s, v_s, a_s, h, t, x, v, x_f, v_f);
            d_x = x - x_f;
            d_v = v - v_f;
            e = scaled_error(d_x, d_v, scale, p.accuracy);
            if (rejected(e)) h = shrunk_step(h, e);
        } while (rejected(e));

        h = grown_step(h, e);
        x = extrapolated(x, d_x);
        v = extrapolated(v, d_v);

        poll(k);
        // A state, time or step that has overflowed or stopped being a number can never
        // come back, and neither can a step that has shrunk to 0 (an infinite error: an
        // accuracy of 0, a runaway state), since it only ever grows by a factor. Such a run
        // ends as if its end time had been reached instead of freezing on one point.
        can_go_on =
            std::isfinite(t) && std::isfinite(x) && std::isfinite(v) && std::isfinite(h) && h != 0;
    } while ((p.start_time + p.duration) > t && k != DRIVER_KEY_ESC && can_go_on);

    if (end) *end = {t, x, v};
    return k == DRIVER_KEY_ESC ? -1 : 0;
}

// The constant-step driver: the same step doubling with the step fixed at the accuracy (read
// once, here a step length in time units), the difference used only to correct the result.
// Same hooks and results as adaptive_core.
template <class Force, class Plot, class Poll>
int16_t fixed_core(const SimParams& p, PlotTrack& track, Force& force, Plot&& plot, Poll&& poll,
                   RunEnd* end = nullptr) {
    double t = 0;
    double x = p.start_displacement;
    double v = p.start_velocity;
    const double h = p.accuracy;
    int16_t k = 0;
    bool finite = true;
    track.has_prev = 0;

    do {
        double a = force.start(t, x, v);
        if (t >= p.start_time) plot(t, x, v, a);

        double t_s = t, x_s = x, v_s = v, a_s = a;
        double x_f, v_f;
        // The time is a running sum of half steps, never n * h.
        force.doubled_step(t_s, x_s, v_s, a_s, h, t, x, v, x_f, v_f);
        x = extrapolated(x, x - x_f);
        v = extrapolated(v, v - v_f);

        poll(k);
        // An overflowed or not-a-number state or time ends the run as if its end were
        // reached (a runaway particle, a step far too long); h = 0 keeps polling for Esc.
        finite = std::isfinite(t) && std::isfinite(x) && std::isfinite(v);
    } while ((p.start_time + p.duration) > t && k != DRIVER_KEY_ESC && finite);

    if (end) *end = {t, x, v};
    return k == DRIVER_KEY_ESC ? -1 : 0;
}
