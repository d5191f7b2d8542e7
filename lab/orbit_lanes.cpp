// The lanes' step: the stages of every lane's attempt in vectors (GCC vector extensions, every
// add and multiply separate: the tree is built with -ffp-contract=off), the same functions
// Dop853 calls (lab/dop853.h) with a vector for a double; then each lane's error norm, step
// control, strobes and dense output in plain doubles, by Dop853's own functions, on that
// lane's values. A lane that has finished idles on harmless values until the group is done.
// One copy per SIMD path, picked at run time; vectors wider than the default target's are
// passed only between functions inlined into one kernel (flatten), never across a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lab/orbit_lanes.h"

#include <cmath>

#include "lab/dop853.h"
#include "lab/lane_sine.h"

namespace lab {

namespace {

constexpr int L = ORBIT_LANES;
using V = double __attribute__((vector_size(8 * L)));

// WellSystem with each lane's own parameters: the same operations, lane by lane.
struct WellLanes {
    V b, F, w;
    Well well;
    [[gnu::always_inline]] void operator()(const V& t, const V* y, V* dy) const {
        dy[0] = y[1];
        const V rest = well == Well::quartic ? QuarticLaw::rest(y[0], y[1], b)
                                             : CubicLaw::rest(y[0], y[1], b);
        dy[1] = lane_sines(w * t) * F + rest;
    }
};

constexpr int N = 2;
constexpr double ESCAPE = 1e6;  // as strobe_start's

// A lane's scalar side: its step control, its next strobe, the latest step's ends.
struct Lane {
    bool running = false;
    dop853::StepControl control;
    int64_t next = 0;  // the next strobe's k
    int64_t counted = 0;
    double period = 0;
    double t_prev = 0, h_prev = 0;
    double y_prev[N] = {};
};

template <int Path>
void run_lanes(const RunSetup& setup, const LaneStart* starts, int count,
               std::vector<Sample>* const* out, bool* finished, std::atomic<int64_t>* periods);

// The kernel: inlined whole into each SIMD path's copy.
[[gnu::always_inline]] inline void lanes_kernel(const RunSetup& setup, const LaneStart* starts,
                                                int count, std::vector<Sample>* const* out,
                                                bool* finished,
                                                std::atomic<int64_t>* periods) {
    const int64_t strobes = setup.transient + setup.samples;
    WellLanes system{};
    system.well = setup.well.well;
    V t{}, y[N]{}, k[dop853::STAGES + 1][N]{};
    Lane lane[L];
    for (int i = 0; i < L; ++i) {
        // Idle lanes run a quiet well from rest: finite values, nothing stored.
        const bool used = i < count;
        system.b[i] = used ? starts[i].params.b : 0.0;
        system.F[i] = used ? starts[i].params.F : 0.0;
        system.w[i] = used ? starts[i].params.w : 1.0;
        y[0][i] = used ? starts[i].x0 : 0.0;
        y[1][i] = used ? starts[i].v0 : 0.0;
        lane[i].running = used;
        lane[i].period = TWO_PI / system.w[i];
        if (used) finished[i] = true;
    }
    system(t, y, k[1]);
    for (int i = 0; i < L; ++i) {
        const double yi[N] = {y[0][i], y[1][i]}, fi[N] = {k[1][0][i], k[1][1][i]};
        lane[i].control.h = dop853::first_step<N>(setup.tol, yi, fi);
        lane[i].y_prev[0] = yi[0];
        lane[i].y_prev[1] = yi[1];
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
        // A harmless state to idle on.
        system.F[i] = 0;
        y[0][i] = y[1][i] = 0;
        t[i] = 0;
        l.control.h = 0.01;
    };
    // The strobes lane i has reached (its state at t, the latest step from t_prev with the
    // stages k). Dop853::advance_to and at, in order.
    auto take_strobes = [&](int i) {
        Lane& l = lane[i];
        double ks[dop853::STAGES + 1][N];
        double dense[N][8] = {};
        bool dense_ready = false;
        const double ti = t[i];
        while (l.running && l.next < strobes) {
            count_periods(l);
            const double target = (double(l.next) + setup.phase) * l.period;
            if (target < 0) {
                ++l.next;
                continue;
            }
            if (ti < target) return;
            double at[N];
            if (target == ti) {
                at[0] = y[0][i];
                at[1] = y[1][i];
            } else {
                // Inside the latest step (a target at its start was taken the step before).
                if (!dense_ready) {
                    for (int s = 1; s <= 13; ++s)
                        for (int n = 0; n < N; ++n) ks[s][n] = k[s][n][i];
                    const double yi[N] = {y[0][i], y[1][i]};
                    dop853::prepare_dense<N>(WellSystem{starts[i].params}, l.t_prev, l.h_prev,
                                             l.y_prev, yi, ks, dense);
                    dense_ready = true;
                }
                dop853::dense_at<N>(dense, (target - l.t_prev) / l.h_prev, at);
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
        V h{};
        bool any = false;
        for (int i = 0; i < L; ++i) {
            if (lane[i].running && !lane[i].control.usable(t[i])) stop(i, false);
            any = any || lane[i].running;
            h[i] = lane[i].control.h;
        }
        if (!any) break;
        V y_new[N], err5[N], err3[N];
        dop853::attempt<N>(system, t, h, y, k, y_new, err5, err3);
        const V t_new = t + h;
        bool accepted[L];
        for (int i = 0; i < L; ++i) {
            accepted[i] = false;
            if (!lane[i].running) continue;
            const double yi[N] = {y[0][i], y[1][i]}, yn[N] = {y_new[0][i], y_new[1][i]};
            const double e5[N] = {err5[0][i], err5[1][i]}, e3[N] = {err3[0][i], err3[1][i]};
            accepted[i] =
                lane[i].control.judge(dop853::error_norm<N>(setup.tol, h[i], yi, yn, e5, e3));
        }
        // f at every lane's new end (stage 13, the next start's stage 1 where accepted).
        system(t_new, y_new, k[13]);
        for (int i = 0; i < L; ++i) {
            if (!accepted[i]) continue;
            Lane& l = lane[i];
            l.t_prev = t[i];
            l.h_prev = h[i];
            for (int n = 0; n < N; ++n) {
                l.y_prev[n] = y[n][i];
                y[n][i] = y_new[n][i];
            }
            t[i] = t_new[i];
            take_strobes(i);
        }
        for (int i = 0; i < L; ++i)
            if (accepted[i])
                for (int n = 0; n < N; ++n) k[1][n][i] = k[13][n][i];
    }
}

template <>
[[gnu::flatten]] void run_lanes<0>(const RunSetup& setup, const LaneStart* starts, int count,
                                   std::vector<Sample>* const* out, bool* finished,
                                   std::atomic<int64_t>* periods) {
    lanes_kernel(setup, starts, count, out, finished, periods);
}

template <>
[[gnu::flatten, gnu::target("avx2")]] void run_lanes<1>(const RunSetup& setup,
                                                        const LaneStart* starts, int count,
                                                        std::vector<Sample>* const* out,
                                                        bool* finished,
                                                        std::atomic<int64_t>* periods) {
    lanes_kernel(setup, starts, count, out, finished, periods);
}

}  // namespace

void strobe_lanes(const RunSetup& setup, const LaneStart* starts, int count,
                  std::vector<Sample>* const* out, bool* finished,
                  std::atomic<int64_t>* periods) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        run_lanes<1>(setup, starts, count, out, finished, periods);
    else
        run_lanes<0>(setup, starts, count, out, finished, periods);
}

}  // namespace lab
