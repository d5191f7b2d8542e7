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

namespace lab {

struct Tolerance {
    double relative = 1e-11;
    double absolute = 1e-11;
};

// A system y' = f(t, y) of N equations: `System` has
//   void operator()(double t, const double* y, double* dy) const.
template <int N, class System>
class Dop853 {
  public:
    using Vec = std::array<double, N>;

    Dop853(const System& system, double t0, const Vec& y0, Tolerance tol)
        : system_(system), tol_(tol), t_(t0), t_prev_(t0), y_(y0), y_prev_(y0) {
        system_(t_, y_.data(), k_[1].data());
        ++evaluations_;
        h_ = first_step();
    }

    double t() const { return t_; }
    double t_prev() const { return t_prev_; }
    const Vec& y() const { return y_; }
    double step_size() const { return h_; }
    int64_t steps() const { return steps_; }
    int64_t rejections() const { return rejections_; }
    int64_t evaluations() const { return evaluations_; }

    // One accepted step. False when the solution stopped being finite or the step size fell
    // below what the time can resolve; the state is then the last good one.
    bool step() {
        for (;;) {
            const double h = h_;
            if (!(std::fabs(h) > std::fabs(t_) * 1e-15) || !std::isfinite(h)) return false;
            Vec y_new;
            const double err = attempt(h, y_new);
            if (!std::isfinite(err)) {
                // A step through a blow-up: shrink hard and try again.
                ++rejections_;
                rejected_last_ = true;
                h_ = h / 10;
                continue;
            }
            // err^(-1/8) with a safety factor, kept to [1/3, 6]; no growth right after a
            // rejection, and a rejection shrinks by at least 1/3 (at most to a tenth).
            double grow = err > 0 ? 0.9 * std::pow(err, -0.125) : 6.0;
            if (err <= 1) {
                grow = std::min(6.0, std::max(1.0 / 3, grow));
                if (rejected_last_) grow = std::min(1.0, grow);
                rejected_last_ = false;
                accept(h, y_new);
                h_ = h * grow;
                return true;
            }
            ++rejections_;
            rejected_last_ = true;
            h_ = h * std::max(0.1, std::min(1.0 / 3, grow));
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
        if (!dense_ready_) prepare_dense();
        const double s = (t - t_prev_) / h_prev_;
        const double s1 = 1 - s;
        Vec out;
        for (int n = 0; n < N; ++n) {
            const auto& r = dense_[n];
            out[n] = r[0] +
                     s * (r[1] + s1 * (r[2] + s * (r[3] + s1 * (r[4] + s * (r[5] + s1 * (r[6] + s * r[7]))))));
        }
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
            k_[1] = k_[13];
            start_stale_ = false;
        }
        for (const auto& row : dop853::A) {
            if (row.stage > 12) break;
            stage(row, h, t_ + dop853::C[row.stage] * h, y_);
        }
        evaluations_ += 11;
        double e5 = 0, e3 = 0;
        for (int n = 0; n < N; ++n) {
            double incr = 0;
            for (int i = 1; i <= 12; ++i) incr += dop853::B[i] * k_[i][n];
            y_new[n] = y_[n] + h * incr;
            double err5 = 0;
            for (int i = 1; i <= 12; ++i) err5 += dop853::E5[i] * k_[i][n];
            const double err3 = incr - (dop853::BHH1 * k_[1][n] + dop853::BHH2 * k_[9][n] +
                                        dop853::BHH3 * k_[12][n]);
            const double scale =
                tol_.absolute + tol_.relative * std::max(std::fabs(y_[n]), std::fabs(y_new[n]));
            e5 += (err5 / scale) * (err5 / scale);
            e3 += (err3 / scale) * (err3 / scale);
        }
        double denominator = e5 + 0.01 * e3;
        if (!(denominator > 0)) denominator = 1;
        double err = std::fabs(h) * e5 / std::sqrt(denominator * N);
        for (int n = 0; n < N; ++n)
            if (!std::isfinite(y_new[n])) err = INFINITY;
        return err;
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
        system_(t_, y_.data(), k_[13].data());
        ++evaluations_;
        dense_ready_ = false;
        ++steps_;
    }

    void stage(const dop853::Row& row, double h, double t, const Vec& y0) {
        Vec y;
        for (int n = 0; n < N; ++n) {
            double sum = 0;
            for (int j = 1; j < row.stage; ++j) sum += row.a[j] * k_[j][n];
            y[n] = y0[n] + h * sum;
        }
        system_(t, y.data(), k_[row.stage].data());
    }

    void prepare_dense() {
        const double h = h_prev_;
        for (const auto& row : dop853::A)
            if (row.stage > 13) stage(row, h, t_prev_ + dop853::C[row.stage] * h, y_prev_);
        evaluations_ += 3;
        for (int n = 0; n < N; ++n) {
            auto& r = dense_[n];
            const double diff = y_[n] - y_prev_[n];
            r[0] = y_prev_[n];
            r[1] = diff;
            r[2] = h * k_[1][n] - diff;
            r[3] = diff - h * k_[13][n] - r[2];
            for (int m = 0; m < 4; ++m) {
                double sum = 0;
                for (int i = 1; i <= dop853::STAGES; ++i) sum += dop853::D[m][i] * k_[i][n];
                r[4 + m] = h * sum;
            }
        }
        dense_ready_ = true;
    }

    // A first step from the sizes of y and f (Hairer and Wanner's rule of thumb, one
    // evaluation less): h = 0.01 |y| / |f| in the tolerance's scale, kept to [1e-6, 0.1].
    double first_step() const {
        double d0 = 0, d1 = 0;
        for (int n = 0; n < N; ++n) {
            const double scale = tol_.absolute + tol_.relative * std::fabs(y_[n]);
            d0 += (y_[n] / scale) * (y_[n] / scale);
            d1 += (k_[1][n] / scale) * (k_[1][n] / scale);
        }
        double h = (d0 < 1e-10 || d1 < 1e-10) ? 1e-6 : 0.01 * std::sqrt(d0 / d1);
        return std::min(0.1, std::max(1e-6, h));
    }

    System system_;
    Tolerance tol_;
    double t_, t_prev_, h_ = 0, h_prev_ = 0;
    Vec y_, y_prev_;
    // k_[i] is stage i's derivative (k_[0] unused).
    std::array<Vec, dop853::STAGES + 1> k_{};
    std::array<std::array<double, 8>, N> dense_{};
    bool dense_ready_ = false;
    bool rejected_last_ = false;
    bool start_stale_ = false;  // k_[13] is the current start's f, k_[1] the last step's
    int64_t steps_ = 0, rejections_ = 0, evaluations_ = 0;
};

}  // namespace lab
