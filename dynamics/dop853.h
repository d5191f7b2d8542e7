// Dormand and Prince's embedded Runge-Kutta method of order 8 (error estimates of orders 5 and
// 3 combined, as Hairer, Norsett and Wanner describe it) with step-size control and a 7th-order
// dense output, for the Lab's science runs. The dense output is what strobes a run exactly at
// the times asked for (t0 + kT), wherever the steps fall.
//
// Everything is plain double arithmetic in a fixed order, so a run gives the same bits on every
// machine and thread: no fused multiply-adds (the tree is built with -ffp-contract=off), no
// reductions in an order that depends on anything but the system's size.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "dynamics/dop853_tableau.h"

namespace dynamics {

struct Tolerance {
    double relative = 1e-11;
    double absolute = 1e-11;
};

// The method's arithmetic, apart from its control: each function is written once for a value
// type T, a double or a vector of doubles (GCC's vector extensions) whose lanes are separate
// runs, so that runs made side by side in lanes (the Lab's orbit columns) do lane by lane
// exactly the operations of a run made alone.
namespace dop853 {

// Stage `row.stage` from the start y0 at time t0 with step h: its derivative into k[row.stage].
template <int N, class T, class System>
[[gnu::always_inline]] inline void stage(const System& system, const Row& row, const T& t0,
                                         const T& h, const T* y0, T (*k)[N]) {
    T y[N];
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) {
        T sum{};
#pragma GCC unroll 16
        for (int j = 1; j < row.stage; ++j) sum += row.a[j] * k[j][n];
        y[n] = y0[n] + h * sum;
    }
    const T t = t0 + C[row.stage] * h;
    if constexpr (requires { system.stage(row.stage, t, y, k[row.stage]); })
        system.stage(row.stage, t, y, k[row.stage]);  // what it prepared for this stage
    else
        system(t, y, k[row.stage]);
}

// Stages 2-12 of a step of h from (t0, y0) (stage 1, k[1], is f there): the 8th-order result
// into y_new, the 5th- and 3rd-order error estimates (without the factor h) into err5, err3.
// A system may prepare what depends on the stages' times alone, t0 + c_i h, all at once
// (prepare_stages) and take it up at each stage (stage); otherwise it is called.
template <int N, class T, class System>
[[gnu::always_inline]] inline void attempt(const System& system, const T& t0, const T& h,
                                           const T* y0, T (*k)[N], T* y_new, T* err5, T* err3) {
    if constexpr (requires { system.prepare_stages(t0, h); }) system.prepare_stages(t0, h);
#pragma GCC unroll 16
    for (const Row& row : A) {
        if (row.stage > 12) break;
        stage<N>(system, row, t0, h, y0, k);
    }
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) {
        T incr{};
#pragma GCC unroll 16
        for (int i = 1; i <= 12; ++i) incr += B[i] * k[i][n];
        y_new[n] = y0[n] + h * incr;
        T e5{};
#pragma GCC unroll 16
        for (int i = 1; i <= 12; ++i) e5 += E5[i] * k[i][n];
        err5[n] = e5;
        err3[n] = incr - (BHH1 * k[1][n] + BHH2 * k[9][n] + BHH3 * k[12][n]);
    }
}

// The scaled error norm of a step (at most 1: acceptable; infinite when the result is not
// finite), from attempt's estimates: 5th- and 3rd-order estimates combined as Hairer and
// Wanner do, which behaves like an 8th-order one.
template <int N>
inline double error_norm(const Tolerance& tol, double h, const double* y0, const double* y_new,
                         const double* err5, const double* err3) {
    double e5 = 0, e3 = 0;
    for (int n = 0; n < N; ++n) {
        const double scale =
            tol.absolute + tol.relative * std::max(std::fabs(y0[n]), std::fabs(y_new[n]));
        e5 += (err5[n] / scale) * (err5[n] / scale);
        e3 += (err3[n] / scale) * (err3[n] / scale);
    }
    double denominator = e5 + 0.01 * e3;
    if (!(denominator > 0)) denominator = 1;
    double err = std::fabs(h) * e5 / std::sqrt(denominator * N);
    for (int n = 0; n < N; ++n)
        if (!std::isfinite(y_new[n])) err = INFINITY;
    return err;
}

// The dense output of the latest step of h from (t_prev, y_prev) to y with stages k[1..13]
// (k[13] f at the end): stages 14-16 into k, the polynomial's coefficients into r.
template <int N, class System>
inline void prepare_dense(const System& system, double t_prev, double h, const double* y_prev,
                          const double* y, double (*k)[N], double (*r)[8]) {
    for (const Row& row : A)
        if (row.stage > 13) stage<N>(system, row, t_prev, h, y_prev, k);
    for (int n = 0; n < N; ++n) {
        const double diff = y[n] - y_prev[n];
        r[n][0] = y_prev[n];
        r[n][1] = diff;
        r[n][2] = h * k[1][n] - diff;
        r[n][3] = diff - h * k[13][n] - r[n][2];
        for (int m = 0; m < 4; ++m) {
            double sum = 0;
            for (int i = 1; i <= STAGES; ++i) sum += D[m][i] * k[i][n];
            r[n][4 + m] = h * sum;
        }
    }
}

// The dense output at the fraction s of its step.
template <int N>
inline void dense_at(const double (*r)[8], double s, double* out) {
    const double s1 = 1 - s;
    for (int n = 0; n < N; ++n)
        out[n] = r[n][0] +
                 s * (r[n][1] +
                      s1 * (r[n][2] +
                            s * (r[n][3] +
                                 s1 * (r[n][4] + s * (r[n][5] + s1 * (r[n][6] + s * r[n][7]))))));
}

// A first step from the sizes of y and f = y' (Hairer and Wanner's rule of thumb, one
// evaluation less): h = 0.01 |y| / |f| in the tolerance's scale, kept to [1e-6, 0.1].
template <int N>
inline double first_step(const Tolerance& tol, const double* y, const double* f) {
    double d0 = 0, d1 = 0;
    for (int n = 0; n < N; ++n) {
        const double scale = tol.absolute + tol.relative * std::fabs(y[n]);
        d0 += (y[n] / scale) * (y[n] / scale);
        d1 += (f[n] / scale) * (f[n] / scale);
    }
    double h = (d0 < 1e-10 || d1 < 1e-10) ? 1e-6 : 0.01 * std::sqrt(d0 / d1);
    return std::min(0.1, std::max(1e-6, h));
}

// The step size and what decides it, for one run.
struct StepControl {
    double h = 0;
    bool rejected_last = false;
    double prev_root16 = MIN_PREV_ROOT16;  // the last accepted step's err^(1/16)
    int64_t rejections = 0;

    // False when the step size fell below what the time t can resolve (or is not finite).
    bool usable(double t) const { return std::fabs(h) > std::fabs(t) * 1e-15 && std::isfinite(h); }

    // Judges the attempt of h with error norm err: true when it is accepted. Sets the next
    // step size either way.
    //
    // A PI controller (Gustafsson's, as Hairer and Wanner give it for these methods): h grows
    // by 0.9 err^(-7/64) err_prev^(1/16), kept to [1/3, 6], where err_prev is the last
    // accepted step's error (at least 1e-4). The memory of the last error damps the step
    // size's swings, which without it end in a rejection every sixth step or so. No growth
    // right after a rejection; a rejection shrinks by 0.9 err^(-1/8), at least to 1/3 and at
    // most to a tenth, and a step through a blow-up (err not finite) to a tenth. The powers
    // are chains of square roots, which IEEE arithmetic rounds correctly: the same step sizes
    // on every machine and C library, as a pow() could not promise.
    bool judge(double err) {
        if (!std::isfinite(err)) {
            ++rejections;
            rejected_last = true;
            h = h / 10;
            return false;
        }
        if (err <= 1) {
            const Roots r = roots(err);
            double grow = err > 0 ? 0.9 * prev_root16 * (r.r64 / r.r8) : 6.0;
            grow = std::min(6.0, std::max(1.0 / 3, grow));
            if (rejected_last) grow = std::min(1.0, grow);
            rejected_last = false;
            prev_root16 = std::max(r.r16, MIN_PREV_ROOT16);
            h = h * grow;
            return true;
        }
        ++rejections;
        rejected_last = true;
        h = h * std::max(0.1, std::min(1.0 / 3, 0.9 / roots(err).r8));
        return false;
    }

  private:
    // err^(1/8), err^(1/16) and err^(1/64), by square roots.
    struct Roots {
        double r8, r16, r64;
    };
    static Roots roots(double err) {
        const double r8 = std::sqrt(std::sqrt(std::sqrt(err)));
        const double r16 = std::sqrt(r8);
        return {r8, r16, std::sqrt(std::sqrt(r16))};
    }
    // 1e-4^(1/16), the least err_prev remembered (a step far more accurate than asked must
    // not let the next one grow more than its own error allows).
    static const double MIN_PREV_ROOT16;
};
inline const double StepControl::MIN_PREV_ROOT16 = StepControl::roots(1e-4).r16;

}  // namespace dop853

// A system y' = f(t, y) of N equations: `System` has
//   void operator()(double t, const double* y, double* dy) const.
template <int N, class System>
class Dop853 {
  public:
    using Vec = std::array<double, N>;

    Dop853(const System& system, double t0, const Vec& y0, Tolerance tol)
        : system_(system), tol_(tol), t_(t0), t_prev_(t0), y_(y0), y_prev_(y0) {
        system_(t_, y_.data(), k_[1]);
        ++evaluations_;
        control_.h = dop853::first_step<N>(tol_, y_.data(), k_[1]);
    }

    double t() const { return t_; }
    double t_prev() const { return t_prev_; }
    const Vec& y() const { return y_; }
    double step_size() const { return control_.h; }
    int64_t steps() const { return steps_; }
    int64_t rejections() const { return control_.rejections; }
    int64_t evaluations() const { return evaluations_; }

    // One accepted step. False when the solution stopped being finite or the step size fell
    // below what the time can resolve; the state is then the last good one.
    bool step() {
        for (;;) {
            if (!control_.usable(t_)) return false;
            const double h = control_.h;
            Vec y_new;
            if (control_.judge(attempt(h, y_new))) {
                accept(h, y_new);
                return true;
            }
        }
    }

    // One step of exactly h, whatever its error (for measuring the method's order). False when
    // the result is not finite.
    bool step_fixed(double h) {
        Vec y_new;
        attempt(h, y_new);
        for (int n = 0; n < N; ++n)
            if (!std::isfinite(y_new[n])) return false;
        accept(h, y_new);
        return true;
    }

    // The solution at time `t` in [t_prev(), t()], by the dense output of the latest step (the
    // extra three stages are made the first time a step is asked).
    Vec at(double t) {
        if (t == t_) return y_;
        if (t == t_prev_) return y_prev_;
        if (!dense_ready_) {
            dop853::prepare_dense<N>(system_, t_prev_, h_prev_, y_prev_.data(), y_.data(), k_,
                                     dense_);
            evaluations_ += 3;
            dense_ready_ = true;
        }
        Vec out;
        dop853::dense_at<N>(dense_, (t - t_prev_) / h_prev_, out.data());
        return out;
    }

    // Steps until `t` is reached and gives the solution there. False when a step fails first.
    bool advance_to(double t, Vec& out) {
        while (t_ < t)
            if (!step()) return false;
        out = at(t);
        return true;
    }

    // Multiplies components first..N-1 by `factor` everywhere the method keeps them (state,
    // stages, dense output). Exact for components the system is linear and homogeneous in,
    // such as tangent-linear equations, whose vector can then be renormalised without
    // restarting the run.
    void scale_from(int first, double factor) {
        for (int n = first; n < N; ++n) {
            y_[n] *= factor;
            y_prev_[n] *= factor;
            for (auto& k : k_) k[n] *= factor;
            for (double& r : dense_[n]) r *= factor;
        }
    }

  private:
    // Stages 2-12 of a step of h from (t_, y_) (stage 1, k_[1], is f there), the 8th-order
    // result into y_new; returns the scaled error norm (at most 1: acceptable).
    double attempt(double h, Vec& y_new) {
        if (start_stale_) {
            std::copy(k_[13], k_[13] + N, k_[1]);
            start_stale_ = false;
        }
        Vec err5, err3;
        dop853::attempt<N>(system_, t_, h, y_.data(), k_, y_new.data(), err5.data(), err3.data());
        evaluations_ += 11;
        return dop853::error_norm<N>(tol_, h, y_.data(), y_new.data(), err5.data(), err3.data());
    }

    // Takes the attempted step: f at its end (stage 13) is kept for the dense output and is
    // the next step's stage 1 when that step is attempted (its stages overwrite this one's,
    // and with them the dense output).
    void accept(double h, const Vec& y_new) {
        start_stale_ = true;
        y_prev_ = y_;
        t_prev_ = t_;
        h_prev_ = h;
        y_ = y_new;
        t_ = t_prev_ + h;
        system_(t_, y_.data(), k_[13]);
        ++evaluations_;
        dense_ready_ = false;
        ++steps_;
    }

    System system_;
    Tolerance tol_;
    double t_, t_prev_, h_prev_ = 0;
    Vec y_, y_prev_;
    dop853::StepControl control_;
    // k_[i] is stage i's derivative (k_[0] unused).
    double k_[dop853::STAGES + 1][N] = {};
    double dense_[N][8] = {};
    bool dense_ready_ = false;
    bool start_stale_ = false;  // k_[13] is the current start's f, k_[1] the last step's
    int64_t steps_ = 0, evaluations_ = 0;
};

}  // namespace dynamics
