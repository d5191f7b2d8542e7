// Step control of the step-doubling drivers: the error measure of a doubled step, the rules
// that shrink a rejected step and grow an accepted one, the last step cut to the run's end,
// and the local extrapolation both drivers apply. Every formula is written above its code in
// its order of operations: these are doubles (built with -ffp-contract=off), so the order is
// the result, and plots must come out bit for bit the same everywhere.
//
// The error norm. A doubled step goes from y = (x, v) at t once with the step h, to y_f, and
// twice with h/2, to y_2. For a fourth-order method the local error is C h^5 + O(h^6), so
//   y_2 - y_f  =  d  ~  (2^4 - 1) * (error of y_2)  =  15 * (error of y_2),
// which is why d / 15 added to y_2 extrapolates it (one order higher). Each component of d
// is measured against its own scale, the size of the component plus the size of its change
// over the step, with a floor that keeps a zero state from dividing by zero:
//   s_x = |x| + |h v| + 1e-30,    s_v = |v| + |h a| + 1e-30,
// and the error of the attempt is the larger of the two relative errors in units of the
// accuracy (the tolerance):
//   e = max(|d_x / s_x|, |d_v / s_v|) / accuracy.
// The step is accepted when e <= 1. Since d grows as h^5, the step that would just meet the
// tolerance is h e^(-1/5): a rejected step is cut by the more cautious e^(-1/4), an accepted
// one grows by e^(-1/5), both times 0.9 for safety, and at most fourfold
// (0.9 (6e-4)^(-1/5) is about 3.97). The roots are correctly rounded (dynamics/roots.h), not
// the C library's pow, whose last bit differs from one library to the next.
#pragma once

#include <cmath>

#include "dynamics/roots.h"

// The step of a run's first attempt, in time units.
constexpr double FIRST_STEP = 0.1;

// The scales s_x and s_v the two components of a doubled step's difference are measured
// against; both positive (or not numbers) for a finite h.
struct ErrorScale {
    double x, v;
};

// s_x = (|x| + |h v|) + 1e-30,  s_v = (|v| + |h a|) + 1e-30, from the state (x, v), its
// acceleration a and the step h as the pass begins (before the cut to the run's end).
inline ErrorScale error_scale(double x, double v, double a, double h) {
    constexpr double SCALE_FLOOR = 1e-30;
    return {(std::fabs(x) + std::fabs(h * v)) + SCALE_FLOOR,
            (std::fabs(v) + std::fabs(h * a)) + SCALE_FLOOR};
}

// e = (e_x > e_v ? e_x : e_v) / accuracy,  e_x = |d_x / s_x|,  e_v = |d_v / s_v|.
// The maximum is that comparison exactly: a NaN e_x gives e_v. e > 1 rejects the attempt.
inline double scaled_error(double d_x, double d_v, ErrorScale s, double accuracy) {
    double e_x = std::fabs(d_x / s.x);
    double e_v = std::fabs(d_v / s.v);
    return (e_x > e_v ? e_x : e_v) / accuracy;
}

inline bool rejected(double e) {
    return e > 1;
}

// A rejected step (e > 1): h' = (0.9 h) / e^(1/4), smaller by more than 0.9, and 0 for an
// infinite e.
inline double shrunk_step(double h, double e) {
    constexpr double SAFETY = 0.9;
    return (SAFETY * h) / root4(e);
}

// An accepted step: h' = (0.9 h) / e^(1/5) for e > 6e-4, else h' = 4 h; the growth is never
// more than fourfold (0.9 / (6e-4)^(1/5) is about 3.97, next to 4).
inline double grown_step(double h, double e) {
    constexpr double SAFETY = 0.9;
    constexpr double GROWTH_THRESHOLD = 6e-4;
    constexpr double GROWTH_LIMIT = 4;
    return e > GROWTH_THRESHOLD ? (SAFETY * h) / root5(e) : GROWTH_LIMIT * h;
}

// The step from t, h as it is unless ((t + h) - t0 - D) (t + h) > 0, then h' = (t0 + D) - t:
// a step that would pass the end t0 + D lands on it. The second factor is the distance from
// the integration's start at 0, so a run whose end lies before 0 gets its step turned
// backwards towards that end.
inline double step_to_end(double t, double h, double start_time, double duration) {
    if (((t + h) - start_time - duration) * (t + h) > 0) return (start_time + duration) - t;
    return h;
}

// Local extrapolation of a doubled step's result y by its difference d = y - y_f:
// y' = y + d / 15 (the Richardson term of a fourth-order pair). T is double, or a vector of
// doubles for the lockstep sweep's lanes.
template <class T>
inline T extrapolated(T y, T d) {
    constexpr double CORRECTION_DIVISOR = 15;
    return y + d / CORRECTION_DIVISOR;
}
