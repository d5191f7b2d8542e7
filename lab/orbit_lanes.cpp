// The lanes' step: the stages of every lane's attempt in vectors (GCC vector extensions, every
// add and multiply separate: the tree is built with -ffp-contract=off), the same functions
// Dop853 calls (dynamics/dop853.h) with a vector for a double; the error norm and the step
// control as the same operations in vectors (LaneControl); each lane's strobes and dense
// output in plain doubles, by Dop853's own functions, on that lane's values. A lane that has
// finished idles on harmless values until the group is done. One copy per SIMD path, picked
// at run time; vectors wider than the default target's are passed only between functions
// inlined into one kernel (flatten), never across a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lab/orbit_lanes.h"

#include <cmath>

#include "dynamics/dop853.h"
#include "dynamics/lane_sine.h"

namespace lab {

namespace {

namespace dop853 = dynamics::dop853;

constexpr int L = ORBIT_LANES;
using V = double __attribute__((vector_size(8 * L)));

// WellSystem with each lane's own parameters: the same operations, lane by lane. The drive's
// sines of a step's stages depend on their times alone, so they are made together before the
// stages (independent of each other, they overlap), from the same times the stages use.
struct WellLanes {
    V b, F, w;
    Well well;
    mutable V stage_sines[13];

    [[gnu::always_inline]] void derivative(const V* y, V* dy, const V& sine) const {
        dy[0] = y[1];
        const V rest = well == dynamics::Well::quartic ? QuarticLaw::rest(y[0], y[1], b)
                                                       : CubicLaw::rest(y[0], y[1], b);
        dy[1] = sine * F + rest;
    }
    [[gnu::always_inline]] void operator()(const V& t, const V* y, V* dy) const {
        derivative(y, dy, dynamics::lane_sines(w * t));
    }
    [[gnu::always_inline]] void prepare_stages(const V& t0, const V& h) const {
        // The fast evaluation of them all, then one test of whether any lane of any of them
        // needs drive_sin itself (rarely).
        V x[13];
        MaskOf<V>::type decided[13];
        MaskOf<V>::type all = ~MaskOf<V>::type{};
        for (const dop853::Row& row : dop853::A) {
            if (row.stage > 12) break;
            x[row.stage] = w * (t0 + dop853::C[row.stage] * h);
            stage_sines[row.stage] = dynamics::lane_sines_fast(x[row.stage], decided[row.stage]);
            all &= decided[row.stage];
        }
        if (__builtin_expect(!dynamics::all_lanes(all), 0)) {
            for (int i = 2; i <= 12; ++i)
                if (!dynamics::all_lanes(decided[i]))
                    dynamics::lane_sines_settle(x[i], decided[i], stage_sines[i]);
        }
    }
    [[gnu::always_inline]] void stage(int i, const V&, const V* y, V* dy) const {
        derivative(y, dy, stage_sines[i]);
    }
};

constexpr int N = 2;
constexpr double ESCAPE = 1e6;  // as strobe_start's

using M = MaskOf<V>::type;

// Square roots lane by lane: IEEE's, correctly rounded, so whichever instruction makes them.
template <bool AVX>
V lane_sqrt(const V& x);
template <>
[[gnu::always_inline]] inline V lane_sqrt<false>(const V& x) {
    V r;
    for (int i = 0; i < L; ++i) r[i] = std::sqrt(x[i]);
    return r;
}
#pragma GCC push_options
#pragma GCC target("avx2")
template <>
inline V lane_sqrt<true>(const V& x) {  // inlined by run_lanes<1>'s flatten
    return __builtin_ia32_sqrtpd256(x);
}
#pragma GCC pop_options

[[gnu::always_inline]] inline V lane_abs(const V& x) {
    return (V)((M)x & int64_t(0x7FFFFFFFFFFFFFFFll));
}

// std::min(a, b) and std::max(a, b) lane by lane, as the standard defines them (b < a ? b :
// a, a < b ? b : a), which decides what a NaN gives.
[[gnu::always_inline]] inline V lane_min(const V& a, const V& b) {
    return b < a ? b : a;
}
[[gnu::always_inline]] inline V lane_max(const V& a, const V& b) {
    return a < b ? b : a;
}

// dop853::error_norm and StepControl::judge lane by lane: the same operations on each lane's
// values (tests/lab/orbit_lanes_test.cpp holds the lanes to runs alone). The step sizes,
// whether the last attempt was rejected and err_prev^(1/16) are the lanes' control state.
struct LaneControl {
    V h{};
    M rejected_last{};
    V prev_root16 = V{} + dop853::StepControl{}.prev_root16;

    template <bool AVX>
    [[gnu::always_inline]] M judge(const dynamics::Tolerance& tol, const V* y0, const V* y_new,
                                   const V* err5, const V* err3) {
        const V zero{};
        V e5 = zero, e3 = zero;
        M finite_y = ~M{};
        for (int n = 0; n < N; ++n) {
            const V scale =
                tol.absolute + tol.relative * lane_max(lane_abs(y0[n]), lane_abs(y_new[n]));
            const V q5 = err5[n] / scale, q3 = err3[n] / scale;
            e5 += q5 * q5;
            e3 += q3 * q3;
            finite_y &= lane_abs(y_new[n]) <= zero + __DBL_MAX__;
        }
        V denominator = e5 + 0.01 * e3;
        denominator = denominator > zero ? denominator : zero + 1.0;
        V err = lane_abs(h) * e5 / lane_sqrt<AVX>(denominator * N);
        err = finite_y ? err : zero + INFINITY;

        const M finite = lane_abs(err) <= zero + __DBL_MAX__;
        const V r8 = lane_sqrt<AVX>(lane_sqrt<AVX>(lane_sqrt<AVX>(err)));
        const V r16 = lane_sqrt<AVX>(r8);
        const V r64 = lane_sqrt<AVX>(lane_sqrt<AVX>(r16));
        const M accept = finite & (err <= zero + 1.0);
        V grow = err > zero ? 0.9 * prev_root16 * (r64 / r8) : zero + 6.0;
        grow = lane_min(zero + 6.0, lane_max(zero + 1.0 / 3, grow));
        grow = rejected_last ? lane_min(zero + 1.0, grow) : grow;
        const V shrink = lane_max(zero + 0.1, lane_min(zero + 1.0 / 3, 0.9 / r8));
        const V h_rejected = finite ? h * shrink : h / 10;
        prev_root16 = accept ? lane_max(r16, zero + min_root16) : prev_root16;
        h = accept ? h * grow : h_rejected;
        rejected_last = ~accept;
        return accept;
    }
    double min_root16 = dop853::StepControl{}.prev_root16;  // its least
};

// Whether any lane of m is set: folded in the vector.
[[gnu::always_inline]] inline bool any_lane(const M& m) {
    static_assert(L == 4);
    const M half = m | __builtin_shufflevector(m, m, 2, 3, 0, 1);
    return (half | __builtin_shufflevector(half, half, 1, 0, 3, 2))[0] != 0;
}

// A lane's scalar side: its next strobe, the latest step's stages.
struct Lane {
    bool running = false;
    int64_t next = 0;  // the next strobe's k
    int64_t counted = 0;
    double period = 0;
    // The latest step's stages and dense output, when a strobe falls inside it.
    double k[dop853::STAGES + 1][N];
    double dense[N][8];
};

template <int Path>
void run_lanes(const RunSetup& setup, const LaneStart* starts, int count,
               std::vector<Sample>* const* out, bool* finished, std::atomic<int64_t>* periods);

// The kernel: inlined whole into each SIMD path's copy.
template <bool AVX>
[[gnu::always_inline]] inline void lanes_kernel(const RunSetup& setup, const LaneStart* starts,
                                                int count, std::vector<Sample>* const* out,
                                                bool* finished, std::atomic<int64_t>* periods) {
    const int64_t strobes = setup.transient + setup.samples;
    WellLanes system{};
    system.well = setup.well.well;
    V t{}, y[N]{}, k[dop853::STAGES + 1][N]{};
    Lane lane[L];
    LaneControl control;
    M running{};  // all ones where lane[i].running
    // The latest accepted step's start, size and starting state; each running lane's next
    // strobe time (where it stopped looking), which the lanes' times are held against at once.
    V t_prev{}, h_prev{}, y_prev[N]{};
    V next_target = V{} + INFINITY;
    for (int i = 0; i < L; ++i) {
        // Idle lanes run a quiet well from rest: finite values, nothing stored.
        const bool used = i < count;
        system.b[i] = used ? starts[i].params.b : 0.0;
        system.F[i] = used ? starts[i].params.F : 0.0;
        system.w[i] = used ? starts[i].params.w : 1.0;
        y[0][i] = used ? starts[i].x0 : 0.0;
        y[1][i] = used ? starts[i].v0 : 0.0;
        lane[i].running = used;
        running[i] = used ? -1 : 0;
        lane[i].period = TWO_PI / system.w[i];
        if (used) finished[i] = true;
    }
    system(t, y, k[1]);
    for (int i = 0; i < L; ++i) {
        const double yi[N] = {y[0][i], y[1][i]}, fi[N] = {k[1][0][i], k[1][1][i]};
        control.h[i] = dop853::first_step<N>(setup.tol, yi, fi);
        y_prev[0][i] = yi[0];
        y_prev[1][i] = yi[1];
    }

    auto count_periods = [&](Lane& l) {
        if (periods && (l.next - l.counted >= 256 || l.next == strobes)) {
            periods->fetch_add(l.next - l.counted, std::memory_order_relaxed);
            l.counted = l.next;
        }
    };
    auto stop = [&](int i, bool ok) {
        Lane& l = lane[i];
        if (!ok) {
            finished[i] = false;
            l.next = strobes;
        }
        count_periods(l);
        l.running = false;
        running[i] = 0;
        // A harmless state to idle on.
        system.F[i] = 0;
        y[0][i] = y[1][i] = 0;
        t[i] = 0;
        control.h[i] = 0.01;
    };
    // The strobes lane i has reached (its state at t, the latest step from t_prev with the
    // stages k). Dop853::advance_to and at, in order.
    auto take_strobes = [&](int i) {
        Lane& l = lane[i];
        bool dense_ready = false;
        const double ti = t[i];
        while (l.running && l.next < strobes) {
            count_periods(l);
            const double target = (double(l.next) + setup.phase) * l.period;
            if (target < 0) {
                ++l.next;
                continue;
            }
            if (ti < target) {
                next_target[i] = target;
                return;
            }
            double at[N];
            if (target == ti) {
                at[0] = y[0][i];
                at[1] = y[1][i];
            } else {
                // Inside the latest step (a target at its start was taken the step before).
                if (!dense_ready) {
                    for (int s = 1; s <= 13; ++s)
                        for (int n = 0; n < N; ++n) l.k[s][n] = k[s][n][i];
                    const double yi[N] = {y[0][i], y[1][i]}, yp[N] = {y_prev[0][i], y_prev[1][i]};
                    dop853::prepare_dense<N>(dynamics::WellSystem{starts[i].params}, t_prev[i],
                                             h_prev[i], yp, yi, l.k, l.dense);
                    dense_ready = true;
                }
                dop853::dense_at<N>(l.dense, (target - t_prev[i]) / h_prev[i], at);
            }
            if (!(std::fabs(at[0]) < ESCAPE) || !(std::fabs(at[1]) < ESCAPE)) {
                stop(i, false);
                return;
            }
            if (l.next >= setup.transient) out[i]->push_back({starts[i].a, at[0], at[1]});
            ++l.next;
        }
        if (l.running) stop(i, true);
    };
    for (int i = 0; i < count; ++i) take_strobes(i);

    for (;;) {
        // Dop853::step's test before each attempt, in every lane at once: the step size
        // usable at the lane's time.
        const V abs_h = lane_abs(control.h);
        const M usable = (abs_h > lane_abs(t) * 1e-15) & (abs_h <= V{} + __DBL_MAX__);
        if (__builtin_expect(any_lane(running & ~usable), 0)) {
            for (int i = 0; i < L; ++i)
                if (running[i] && !usable[i]) stop(i, false);
        }
        if (!any_lane(running)) break;
        const V h = control.h;
        V y_new[N], err5[N], err3[N];
        dop853::attempt<N>(system, t, h, y, k, y_new, err5, err3);
        const V t_new = t + h;
        const M accepted = control.judge<AVX>(setup.tol, y, y_new, err5, err3) & running;
        // f at every lane's new end (stage 13, the next start's stage 1 where accepted): at
        // t + h, stage 12's time (c_12 = 1, and 1 h is h), so with stage 12's sine.
        static_assert(dop853::C[12] == 1.0);
        system.derivative(y_new, k[13], system.stage_sines[12]);
        t_prev = accepted ? t : t_prev;
        h_prev = accepted ? h : h_prev;
        for (int n = 0; n < N; ++n) {
            y_prev[n] = accepted ? y[n] : y_prev[n];
            y[n] = accepted ? y_new[n] : y[n];
        }
        t = accepted ? t_new : t;
        // The strobes need this step's stages, k[1] its start's derivative among them. A lane
        // not yet at its next strobe has none to take.
        const M due = accepted & ~(t < next_target);
        if (any_lane(due)) {
            for (int i = 0; i < L; ++i)
                if (due[i]) take_strobes(i);
        }
        for (int n = 0; n < N; ++n) k[1][n] = accepted ? k[13][n] : k[1][n];
    }
}

template <>
[[gnu::flatten]] void run_lanes<0>(const RunSetup& setup, const LaneStart* starts, int count,
                                   std::vector<Sample>* const* out, bool* finished,
                                   std::atomic<int64_t>* periods) {
    lanes_kernel<false>(setup, starts, count, out, finished, periods);
}

template <>
[[gnu::flatten, gnu::target("avx2")]] void run_lanes<1>(const RunSetup& setup,
                                                        const LaneStart* starts, int count,
                                                        std::vector<Sample>* const* out,
                                                        bool* finished,
                                                        std::atomic<int64_t>* periods) {
    lanes_kernel<true>(setup, starts, count, out, finished, periods);
}

}  // namespace

void strobe_lanes(const RunSetup& setup, const LaneStart* starts, int count,
                  std::vector<Sample>* const* out, bool* finished, std::atomic<int64_t>* periods) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        run_lanes<1>(setup, starts, count, out, finished, periods);
    else
        run_lanes<0>(setup, starts, count, out, finished, periods);
}

}  // namespace lab
