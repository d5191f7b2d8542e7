// The templated core of the two integration drivers. integrate_adaptive and integrate_fixed
// read the program-wide records and call it; the bifurcation sweep's workers call it with a
// parameter copy of their own, a recording plotter and no keyboard. The force law is a
// template parameter: for the program's two laws the compiler sees the whole step and every
// drive term F sin(w t) is computed once per distinct time, while any other AccelFn is
// called through its pointer exactly as the straightforward algorithm calls it.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "common/console.h"
#include "platform/pc.h"

// What a run ended on: the time and state after its last step (never plotted).
struct RunEnd {
    double t, x, v;
};

// The part of a = F sin(w t) - b v - V'(x) that does not depend on time, in the order of
// operations of the force laws: d = (-b) v, then V'(x) taken off.
struct QuarticLaw {
    static double rest(double x, double v, double b) {
        double d = (-b) * v;
        return d - (x * x) * x;  // V'(x) = x^3
    }
};
struct CubicLaw {
    static double rest(double x, double v, double b) {
        double d = (-b) * v;
        return (d - x) + x * x;  // V'(x) = x - x^2
    }
};

// F sin(w t): the one sine of a force evaluation.
inline double drive_term(double t, double w, double force) {
    return std::sin(w * t) * force;
}

// Any force law, called through its pointer: the same calls, in the same order, with the
// same arguments as a driver built from rk4_step makes (a counting law sees all of them).
class PointerForce {
  public:
    explicit PointerForce(AccelFn accel) : accel_(accel) {}

    double start(double t, double x, double v) { return accel_(t, x, v); }

    // Two half steps from the saved state into (t, x, v), and the full step into (x_f, v_f).
    void doubled_step(double t_s, double x_s, double v_s, double a_s, double h, double& t,
                      double& x, double& v, double& x_f, double& v_f) {
        double hh = h / 2;
        double x_m, v_m;
        t = t_s;
        rk4_step(x_s, v_s, a_s, t, hh, x_m, v_m, accel_);
        t = t + hh;
        double a_m = accel_(t, x_m, v_m);
        rk4_step(x_m, v_m, a_m, t, hh, x, v, accel_);
        t = t + hh;
        rk4_step(x_s, v_s, a_s, t_s, h, x_f, v_f, accel_);
    }

  private:
    AccelFn accel_;
};

// One of the program's force laws, reading b, F and w from `p` at the moments the law called
// through a pointer would. The step doubling evaluates the force at only five distinct times
// per attempt besides its start (t_s + h/4, t_s + h/2 three times, t_s + 3h/4, the end of the
// second half step twice, t_s + h), and the next pass starts at the end of the second half
// step again; each distinct time gets one sine. The results are those of the pointer path
// bit for bit: equal times are equal doubles built by the same additions, and a shared drive
// term is the same product of the same sine.
template <class Law>
class LawForce {
  public:
    explicit LawForce(const SimParams& p) : p_(p) {}

    double start(double t, double x, double v) {
        const double w = p_.drive_frequency, force = p_.drive_force;
        // The plotter and the keyboard poll run between passes and may change the
        // parameters (a test's hook can), so the kept term is used only for the very same
        // time, frequency and force.
        double drive = same(t, kept_t_) && same(w, kept_w_) && same(force, kept_force_)
                           ? kept_drive_
                           : drive_term(t, w, force);
        return drive + Law::rest(x, v, p_.friction);
    }

    void doubled_step(double t_s, double x_s, double v_s, double a_s, double h, double& t,
                      double& x, double& v, double& x_f, double& v_f) {
        const double b = p_.friction, w = p_.drive_frequency, force = p_.drive_force;
        const double hh = h / 2;  // both the half step and the full step's own half
        const double q = hh / 2;  // the half step's own half
        const double t_m = t_s + hh;
        const double t_e = t_m + hh;
        const double t_f = t_s + h;
        // The sines in the order the stages need them, so that the later ones overlap the
        // first half step's arithmetic, which depends on the state while they do not.
        const double drive_q1 = drive_term(t_s + q, w, force);
        const double drive_m = drive_term(t_m, w, force);
        double x_m, v_m;
        step(x_s, v_s, a_s, hh, q, drive_q1, drive_m, b, x_m, v_m);
        const double drive_q2 = drive_term(t_m + q, w, force);
        const double drive_e = drive_term(t_e, w, force);
        // t_s + h and (t_s + h/2) + h/2 are often the same double; then so is their term.
        const double drive_f = same(t_f, t_e) ? drive_e : drive_term(t_f, w, force);
        step(x_m, v_m, drive_m + Law::rest(x_m, v_m, b), hh, q, drive_q2, drive_e, b, x, v);
        step(x_s, v_s, a_s, h, hh, drive_m, drive_f, b, x_f, v_f);
        t = t_e;
        kept_t_ = t_e;
        kept_w_ = w;
        kept_force_ = force;
        kept_drive_ = drive_e;
    }

  private:
    // Bit equality: -0 and +0 give sines of different sign, and NaN must not match itself
    // by accident of ==.
    static bool same(double a, double b) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    }

    // rk4_step with the drive terms of its stage times given: drive_mid at t + h/2 (stages 2
    // and 3), drive_end at t + h (stage 4); hh is h/2.
    static void step(double x, double v, double a1, double h, double hh, double drive_mid,
                     double drive_end, double b, double& x_out, double& v_out) {
        double v2 = v + hh * a1;
        double a2 = drive_mid + Law::rest(x + hh * v, v2, b);
        double v3 = v + hh * a2;
        double a3 = drive_mid + Law::rest(x + hh * v2, v3, b);
        double v4 = v + h * a3;
        x_out = x + (((v + v4) + 2 * (v2 + v3)) * h) / 6;
        double a4 = drive_end + Law::rest(x + h * v3, v4, b);
        v_out = v + (((a1 + a4) + 2 * (a2 + a3)) * h) / 6;
    }

    const SimParams& p_;
    // The drive term at the end of the latest step, with what it was computed from: the next
    // pass's start. A NaN time matches no time a run reaches before its first step.
    double kept_t_ = std::numeric_limits<double>::quiet_NaN();
    double kept_w_ = 0, kept_force_ = 0, kept_drive_ = 0;
};

// The keyboard test of the drivers: at most one key a pass; any code but Esc is swallowed.
struct KeyboardPoll {
    void operator()(int16_t& k) const {
        if (key_available()) k = read_char();
    }
};

constexpr int16_t DRIVER_KEY_ESC = pc::ESC;

// The adaptive driver: step doubling with an error estimate, step-size control and local
// extrapolation. Reads x0, v0 at the start, t0 and D every pass, the accuracy every attempt;
// clears track.has_prev at the start. plot(t, x, v, a) once per accepted step with t >= t0,
// poll(k) once per pass; Esc (27) in k ends the run with -1.
template <class Force, class Plot, class Poll>
int16_t adaptive_core(const SimParams& p, PlotTrack& track, Force& force, Plot&& plot, Poll&& poll,
                      RunEnd* end = nullptr) {
    constexpr double FIRST_STEP = 0.1;
    constexpr double SCALE_FLOOR = 1e-30;  // keeps a zero state from dividing by zero
    constexpr double SAFETY = 0.9;
    constexpr double SHRINK_EXPONENT = 0.25;
    constexpr double GROWTH_EXPONENT = 0.2;
    constexpr double GROWTH_THRESHOLD = 6e-4;  // 0.9 / (6e-4)^0.2 is about 3.97, next to 4
    constexpr double GROWTH_LIMIT = 4;
    constexpr double CORRECTION_DIVISOR = 15;  // Richardson term of a fourth-order pair

    double t = 0;
    double x = p.start_displacement;
    double v = p.start_velocity;
    double h = FIRST_STEP;
    int16_t k = 0;
    bool can_go_on = true;
    track.has_prev = 0;

    do {
        double a = force.start(t, x, v);
        double s_x = (std::fabs(x) + std::fabs(h * v)) + SCALE_FLOOR;
        double s_v = (std::fabs(v) + std::fabs(h * a)) + SCALE_FLOOR;
        if (t >= p.start_time) plot(t, x, v, a);

        // The second factor is the distance from the integration's start at 0, so a run
        // whose end lies before 0 gets its step turned backwards towards that end.
        if (((t + h) - p.start_time - p.duration) * (t + h) > 0) {
            h = (p.start_time + p.duration) - t;
        }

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
            double e_x = std::fabs(d_x / s_x);
            double e_v = std::fabs(d_v / s_v);
            e = (e_x > e_v ? e_x : e_v) / p.accuracy;
            if (e > 1) h = (SAFETY * h) / std::pow(e, SHRINK_EXPONENT);
        } while (e > 1);

        if (e > GROWTH_THRESHOLD) {
            h = (SAFETY * h) / std::pow(e, GROWTH_EXPONENT);
        } else {
            h = GROWTH_LIMIT * h;
        }
        x = x + d_x / CORRECTION_DIVISOR;
        v = v + d_v / CORRECTION_DIVISOR;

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
// once), the difference used only to correct the result. Same hooks as adaptive_core.
template <class Force, class Plot, class Poll>
int16_t fixed_core(const SimParams& p, PlotTrack& track, Force& force, Plot&& plot, Poll&& poll,
                   RunEnd* end = nullptr) {
    constexpr double CORRECTION_DIVISOR = 15;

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
        x = x + (x - x_f) / CORRECTION_DIVISOR;
        v = v + (v - v_f) / CORRECTION_DIVISOR;

        poll(k);
        // An overflowed or not-a-number state or time ends the run as if its end were
        // reached (a runaway particle, a step far too long); h = 0 keeps polling for Esc.
        finite = std::isfinite(t) && std::isfinite(x) && std::isfinite(v);
    } while ((p.start_time + p.duration) > t && k != DRIVER_KEY_ESC && finite);

    if (end) *end = {t, x, v};
    return k == DRIVER_KEY_ESC ? -1 : 0;
}
