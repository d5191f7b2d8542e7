// The forces the driver loops take: what evaluates the acceleration at the start of a pass and
// makes the pass's doubled step (two half steps and one full step of RK4 from the same
// state). PointerForce calls any AccelFn; LawForce<Law> is a program law the compiler sees,
// with each distinct time's drive term computed once. Both give the same results bit for bit.
// LawLanes<Law> is LawForce's doubled step for many columns at once on the same time grid
// (the lockstep sweep): the same operations per lane, the sines given.
#pragma once

#include <cstdint>
#include <limits>

#include "dynamics/bit_cast.h"
#include "dynamics/force_laws.h"
#include "dynamics/rk4.h"
#include "dynamics/sim_params.h"

// The interface both forces have, for the driver loops:
//   start(t, x, v): the acceleration at the start of a pass;
//   doubled_step(t_s, x_s, v_s, a_s, h, t, x, v, x_f, v_f): from the pass's saved state
//     (t_s, x_s, v_s) with its acceleration a_s, two steps of h/2 into (t, x, v), where
//     t = (t_s + h/2) + h/2 is a running sum, never t_s + h; and one step of h into (x_f, v_f).

// Any force law, called through its pointer: the same calls, in the same order, with the
// same arguments as a driver built from rk4_step makes (a counting law sees all of them).
class PointerForce {
  public:
    // `p` must outlive the force; it is handed to every call of the law.
    PointerForce(const SimParams& p, AccelFn accel) : p_(p), accel_(accel) {}

    double start(double t, double x, double v) { return accel_(p_, t, x, v); }

    void doubled_step(double t_s, double x_s, double v_s, double a_s, double h, double& t,
                      double& x, double& v, double& x_f, double& v_f) {
        double hh = h / 2;
        double x_m, v_m;
        t = t_s;
        rk4_step(x_s, v_s, a_s, t, hh, x_m, v_m, accel_, p_);
        t = t + hh;
        double a_m = accel_(p_, t, x_m, v_m);
        rk4_step(x_m, v_m, a_m, t, hh, x, v, accel_, p_);
        t = t + hh;
        rk4_step(x_s, v_s, a_s, t_s, h, x_f, v_f, accel_, p_);
    }

  private:
    const SimParams& p_;
    AccelFn accel_;
};

// Bit equality: -0 and +0 give sines of different sign, and NaN must not match itself by
// accident of ==.
inline bool same_double(double a, double b) {
    return dynamics::bit_cast<uint64_t>(a) == dynamics::bit_cast<uint64_t>(b);
}

// rk4_step of the law Law with the drive terms of its stage times given: drive_mid at t + h/2
// (stages 2 and 3), drive_end at t + h (stage 4). T is double or a vector of doubles (the
// drive terms then one per lane).
template <class Law, class T>
[[gnu::always_inline]] inline void law_rk4_step(T x, T v, T a1, double h, T drive_mid, T drive_end,
                                                double b, T& x_out, T& v_out) {
    rk4_stages(
        x, v, a1, h, [=](T x_k, T v_k) { return drive_mid + Law::rest(x_k, v_k, b); },
        [=](T x_k, T v_k) { return drive_end + Law::rest(x_k, v_k, b); }, x_out, v_out);
}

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
    // `p` must outlive the force; it is read, never written.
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

    // Always inlined into the driver loop, which then keeps the whole attempt in registers:
    // a translation unit that instantiates both loops (or the sweep's several) would
    // otherwise get one out-of-line copy, called through memory for its five results, which
    // costs a few per cent of a run.
    [[gnu::always_inline]] void doubled_step(double t_s, double x_s, double v_s, double a_s,
                                             double h, double& t, double& x, double& v, double& x_f,
                                             double& v_f) {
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
        step(x_s, v_s, a_s, hh, drive_q1, drive_m, b, x_m, v_m);
        const double drive_q2 = drive_term(t_m + q, w, force);
        const double drive_e = drive_term(t_e, w, force);
        // t_s + h and (t_s + h/2) + h/2 are often the same double; then so is their term.
        const double drive_f = same(t_f, t_e) ? drive_e : drive_term(t_f, w, force);
        step(x_m, v_m, drive_m + Law::rest(x_m, v_m, b), hh, drive_q2, drive_e, b, x, v);
        step(x_s, v_s, a_s, h, drive_m, drive_f, b, x_f, v_f);
        t = t_e;
        kept_t_ = t_e;
        kept_w_ = w;
        kept_force_ = force;
        kept_drive_ = drive_e;
    }

  private:
    static bool same(double a, double b) { return same_double(a, b); }
    static void step(double x, double v, double a1, double h, double drive_mid, double drive_end,
                     double b, double& x_out, double& v_out) {
        law_rk4_step<Law>(x, v, a1, h, drive_mid, drive_end, b, x_out, v_out);
    }

    const SimParams& p_;
    // The drive term at the end of the latest step, with what it was computed from: the next
    // pass's start. A NaN time matches no time a run reaches before its first step.
    double kept_t_ = std::numeric_limits<double>::quiet_NaN();
    double kept_w_ = 0, kept_force_ = 0, kept_drive_ = 0;
};

// The sines of one doubled step from t_s with step h, at the times LawForce::doubled_step
// takes them (t_s + h/4, t_s + h/2, t_s + 3h/4, the end of the second half step, t_s + h),
// each drive_sin(w t) of the very same double t; and that end, the next pass's start.
struct StepSines {
    double q1, m, q2, e, f;
    double t_e;
};
inline StepSines step_sines(double t_s, double h, double w) {
    const double hh = h / 2, q = hh / 2;
    const double t_m = t_s + hh;
    const double t_e = t_m + hh;
    const double t_f = t_s + h;
    StepSines s;
    s.q1 = drive_sin(w * (t_s + q));
    s.m = drive_sin(w * t_m);
    s.q2 = drive_sin(w * (t_m + q));
    s.e = drive_sin(w * t_e);
    s.f = same_double(t_f, t_e) ? s.e : drive_sin(w * t_f);
    s.t_e = t_e;
    return s;
}

// LawForce<Law>'s doubled step for a vector of columns on the same time grid, V a vector of
// doubles: the sines are the columns' common ones, each lane's drive term the product
// sine * F of its own force F, as drive_term forms it; every other operation is LawForce's,
// in its order, lane by lane. a_s is the lanes' acceleration at the start of the pass.
template <class Law>
struct LawLanes {
    template <class V>
    [[gnu::always_inline]] static void doubled_step(const StepSines& s, V force, double b, double h,
                                                    V x_s, V v_s, V a_s, V& x, V& v, V& x_f,
                                                    V& v_f) {
        const double hh = h / 2;
        const V drive_m = s.m * force;
        V x_m, v_m;
        law_rk4_step<Law>(x_s, v_s, a_s, hh, s.q1 * force, drive_m, b, x_m, v_m);
        const V drive_e = s.e * force;
        law_rk4_step<Law>(x_m, v_m, drive_m + Law::rest(x_m, v_m, b), hh, s.q2 * force, drive_e, b,
                          x, v);
        law_rk4_step<Law>(x_s, v_s, a_s, h, drive_m, s.f * force, b, x_f, v_f);
    }
};
