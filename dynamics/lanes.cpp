// The lockstep kernel: a chunk of constant-step passes of a block of columns, one sine of each
// stage time per pass for all of them and the columns' arithmetic in vector lanes (GCC vector
// extensions, which keep every add, multiply and divide separate: the tree is built with
// -ffp-contract=off, so nothing fuses). One copy per SIMD path, each compiled for its target
// and picked at run time; the plotter calls, rare (once per drive cycle), go out of line to
// plain scalar code.
// Vectors wider than the default target's are passed only between functions that are all
// inlined into one kernel (flatten), never across a call: no ABI is involved.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dynamics/lanes.h"

#include <cmath>
#include <cstring>

#include "dynamics/forces.h"
#include "dynamics/lane_pack.h"
#include "dynamics/step_control.h"

namespace {

using V2 = double __attribute__((vector_size(16)));
using V4 = double __attribute__((vector_size(32)));
using V8 = double __attribute__((vector_size(64)));

constexpr uint32_t lane_bit(int i) {
    return uint32_t(1) << i;
}

// The plotter call of a pass (t >= t0), before its step: the strobe's cycle test once for the
// block (it reads only the time), and for a call that changes anything each running lane's
// pixel, by plot_bifurcation's own functions on that lane's state.
template <class Law>
[[gnu::noinline]] void lane_calls(const LaneRun& run, LaneState& s, LaneEvents& events) {
    const PlotTrack before = s.track;
    const bool first = !before.has_prev;
    double x_b, v_b;
    const bool strobed = strobe_cycle(s.track, run.drive_frequency, s.t, 0.0, 0.0, 0.0, x_b, v_b);
    if (!strobed && !(first && s.track.has_prev)) return;
    const unsigned k = events.count++;
    events.pass[k] = s.passes;
    events.cycle[k] = s.track.prev_cycle;
    for (int i = 0; i < LANES; ++i) {
        int32_t& row = events.row[k][i];
        const double x = s.x[i], v = s.v[i];
        // A state that is not finite stays so; it ended the lane's run at an earlier pass.
        if (!(s.running & lane_bit(i)) || !std::isfinite(x) || !std::isfinite(v)) {
            row = LaneEvents::NO_CALL;
            continue;
        }
        row = LaneEvents::NO_PIXEL;
        if (!strobed) continue;
        const double a = s.sine * s.force[i] + Law::rest(x, v, run.friction);
        PlotTrack lane = before;
        strobe_cycle(lane, run.drive_frequency, s.t, x, v, a, x_b, v_b);
        int16_t pixel_row;
        if (bifurcation_row(x_b, run.vertical_scale, pixel_row)) row = pixel_row;
    }
}

// fixed_core's pass for every lane at once, V a vector of doubles: the start's acceleration,
// the plotter call, the doubled step, the extrapolation and the finiteness test. A lane whose
// state stops being finite never becomes finite again (every new x and v is the old one plus
// something), so counting its non-finite passes gives the pass its run ended at.
template <class Law, class V>
[[gnu::always_inline]] inline void advance_body(const LaneRun& run, LaneState& s,
                                                LaneEvents& events, uint64_t max_passes,
                                                const StepSines* table) {
    constexpr int W = int(sizeof(V) / sizeof(double));
    constexpr int G = LANES / W;
    using M = typename MaskOf<V>::type;
    static_assert(LANES % W == 0);
    V x[G], v[G], force[G];
    M non_finite[G];
    for (int g = 0; g < G; ++g) {
        std::memcpy(&x[g], s.x + g * W, sizeof(V));
        std::memcpy(&v[g], s.v + g * W, sizeof(V));
        std::memcpy(&force[g], s.force + g * W, sizeof(V));
        std::memset(&non_finite[g], 0, sizeof(M));
    }
    const double h = run.step, b = run.friction, w = run.drive_frequency;
    double t = s.t, sine = s.sine;
    uint64_t passes = s.passes;
    const uint64_t chunk_start = passes, chunk_end = passes + max_passes;
    events.count = 0;
    bool over = false;
    while (passes < chunk_end) {
        // Most passes' plotter calls change nothing (the same drive cycle): only the time
        // tells, so the lanes' state stays in registers for those.
        if (t >= run.start_time && strobe_cycle_changes(s.track, w, t)) {
            for (int g = 0; g < G; ++g) {
                std::memcpy(s.x + g * W, &x[g], sizeof(V));
                std::memcpy(s.v + g * W, &v[g], sizeof(V));
            }
            s.t = t;
            s.sine = sine;
            s.passes = passes;
            lane_calls<Law>(run, s, events);
        }
        const StepSines sines = table ? table[passes - chunk_start] : step_sines(t, h, w);
        for (int g = 0; g < G; ++g) {
            const V a = sine * force[g] + Law::rest(x[g], v[g], b);
            V x_h, v_h, x_f, v_f;
            LawLanes<Law>::doubled_step(sines, force[g], b, h, x[g], v[g], a, x_h, v_h, x_f, v_f);
            x[g] = extrapolated(x_h, x_h - x_f);
            v[g] = extrapolated(v_h, v_h - v_f);
            const V z = (x[g] - x[g]) + (v[g] - v[g]);  // 0 where both are finite, else NaN
            non_finite[g] -= (z != z);
        }
        t = sines.t_e;
        sine = sines.e;
        ++passes;
        if (!(run.end_time > t) || !std::isfinite(t)) {
            over = true;
            break;
        }
        if (events.count == LaneEvents::CAPACITY) break;
    }
    int64_t counts[LANES];
    for (int g = 0; g < G; ++g) {
        std::memcpy(s.x + g * W, &x[g], sizeof(V));
        std::memcpy(s.v + g * W, &v[g], sizeof(V));
        std::memcpy(counts + g * W, &non_finite[g], sizeof(V));
    }
    s.t = t;
    s.sine = sine;
    s.passes = passes;
    for (int i = 0; i < LANES; ++i) {
        if (!(s.running & lane_bit(i))) continue;
        if (counts[i] > 0) {
            s.end_pass[i] = passes - uint64_t(counts[i]) + 1;
        } else if (over) {
            s.end_pass[i] = passes;
        } else {
            continue;
        }
        s.running &= ~lane_bit(i);
    }
    if (over) s.over = true;
}

template <class Law>
[[gnu::flatten]] void advance_baseline(const LaneRun& run, LaneState& s, LaneEvents& events,
                                       uint64_t max_passes, const StepSines* sines) {
    advance_body<Law, Pack<V2, 8>>(run, s, events, max_passes, sines);
}

#if defined(__x86_64__)
template <class Law>
[[gnu::flatten, gnu::target("avx2")]] void advance_avx2(const LaneRun& run, LaneState& s,
                                                        LaneEvents& events, uint64_t max_passes,
                                                        const StepSines* sines) {
    advance_body<Law, Pack<V4, 4>>(run, s, events, max_passes, sines);
}

template <class Law>
[[gnu::flatten, gnu::target("avx512f")]] void advance_avx512(const LaneRun& run, LaneState& s,
                                                             LaneEvents& events,
                                                             uint64_t max_passes,
                                                             const StepSines* sines) {
    advance_body<Law, Pack<V8, 2>>(run, s, events, max_passes, sines);
}
#endif

LanePath widest_path() {
    if (lane_path_available(LanePath::avx512)) return LanePath::avx512;
    if (lane_path_available(LanePath::avx2)) return LanePath::avx2;
    return LanePath::baseline;
}

}  // namespace

bool lane_path_available(LanePath path) {
#if defined(__x86_64__)
    __builtin_cpu_init();  // also when asked from a static initialiser
    switch (path) {
        case LanePath::baseline:
            return true;
        case LanePath::avx2:
            return __builtin_cpu_supports("avx2");
        case LanePath::avx512:
            return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return path == LanePath::baseline;
#endif
}

LanePath lane_path = widest_path();

void start_lanes(LaneState& s, const SimParams& p, const double (&force)[LANES], uint32_t running) {
    for (int i = 0; i < LANES; ++i) {
        s.x[i] = p.start_displacement;
        s.v[i] = p.start_velocity;
        s.force[i] = force[i];
        s.end_pass[i] = 0;
    }
    s.t = 0;
    s.sine = drive_sin(p.drive_frequency * s.t);
    s.passes = 0;
    s.track = {0, 0, 0, 0};
    s.running = running;
    s.over = false;
}

double fill_pass_sines(const LaneRun& run, double t, StepSines* out, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        out[i] = step_sines(t, run.step, run.drive_frequency);
        t = out[i].t_e;
    }
    return t;
}

template <class Law>
void advance_lanes(const LaneRun& run, LaneState& s, LaneEvents& events, uint64_t max_passes,
                   const StepSines* sines) {
#if defined(__x86_64__)
    if (lane_path == LanePath::avx512)
        return advance_avx512<Law>(run, s, events, max_passes, sines);
    if (lane_path == LanePath::avx2) return advance_avx2<Law>(run, s, events, max_passes, sines);
#endif
    advance_baseline<Law>(run, s, events, max_passes, sines);
}

template void advance_lanes<QuarticLaw>(const LaneRun&, LaneState&, LaneEvents&, uint64_t,
                                        const StepSines*);
template void advance_lanes<CubicLaw>(const LaneRun&, LaneState&, LaneEvents&, uint64_t,
                                      const StepSines*);
