// The constant-step run of a block of sweep columns in lockstep: every column of the sweep
// runs on the same time grid (the same running sum of half steps), and only its drive force
// differs, so each pass's sines are computed once (for the block, or given from a table the
// whole sweep shares) and the columns' arithmetic runs side by side in SIMD lanes. The state of a
// block between chunks of passes, the plotter calls a chunk records, and the vector paths (picked
// at run time by the CPU).
#pragma once

#include <cstdint>

#include "dynamics/force_laws.h"
#include "dynamics/forces.h"
#include "dynamics/sim_params.h"
#include "dynamics/strobe.h"

// Columns of a block: a multiple of every vector width below (2, 4 and 8 doubles).
constexpr int LANES = 16;

// What a block's run reads, fixed for the run (the sweep's parameters as it started).
struct LaneRun {
    double step;        // h, the accuracy
    double end_time;    // t0 + D: the run goes on while this is greater than t
    double start_time;  // t0: the plotter is called from the first pass with t >= t0
    double drive_frequency;
    double friction;
    double vertical_scale;
};

// One block's state after its latest chunk. The time, the sine at it and the strobe's cycle
// memory are the block's (the same in every column); displacement, velocity and force per
// lane. A lane stops running when its state stops being finite (its own run's end) or when
// the sweep takes it out of the block; the run ends for all when the time does.
struct LaneState {
    alignas(64) double x[LANES];
    alignas(64) double v[LANES];
    alignas(64) double force[LANES];
    double t;
    double sine;       // drive_sin(w t) at t: the next pass's start
    uint64_t passes;   // passes completed, in every running lane
    PlotTrack track;   // has_prev and prev_cycle, for every lane alike
    uint32_t running;  // bit i: lane i still runs
    bool over;         // the time reached the end (or stopped being finite): no lane runs on
    uint64_t end_pass[LANES];  // a lane's passes when it stopped, for a lane not running
};

// The plotter calls of one chunk that change anything (the first call of the run, the first
// in each new drive cycle), in pass order, with each lane's row.
struct LaneEvents {
    static constexpr unsigned CAPACITY = 512;
    static constexpr int32_t NO_CALL = INT32_MIN;       // the lane's run had ended
    static constexpr int32_t NO_PIXEL = INT32_MIN + 1;  // the call sets no pixel
    unsigned count = 0;
    uint64_t pass[CAPACITY];  // passes completed before the call
    int16_t cycle[CAPACITY];
    int32_t row[CAPACITY][LANES];  // the pixel's row, or NO_CALL, NO_PIXEL
};

// A block's run from t = 0 and (x0, v0) of `p` in every lane, lane i with drive force
// force[i]; the lanes of `running` run.
void start_lanes(LaneState& s, const SimParams& p, const double (&force)[LANES], uint32_t running);

// The SIMD paths of the lockstep: plain x86-64 (SSE2, or whatever the target has: the
// browser build's wasm SIMD), AVX2 and AVX-512. Every path gives the same doubles.
enum class LanePath { baseline, avx2, avx512 };
// Whether this CPU (and system) runs the path.
bool lane_path_available(LanePath path);
// The path the sweep uses: the widest available, unless a test or benchmark sets another.
extern LanePath lane_path;

// The shared sines of `count` consecutive passes of a run's time grid, the first starting at
// t: out[i] is the i-th pass's step_sines, whose t_e starts the next. Every block of a sweep
// has the same grid from t = 0, so one table serves them all. Returns the time after the
// last pass. Filled past the run's end, the extra entries are never read.
double fill_pass_sines(const LaneRun& run, double t, StepSines* out, uint64_t count);

// Runs up to `max_passes` more passes of the block with the law Law (QuarticLaw or
// CubicLaw), clearing `events` first and recording its plotter calls; stops early when the
// events are full, when the run ends, or when no lane runs. On return every lane that
// stopped has its end_pass. With `sines`, sines[i] are the shared sines of the pass after
// s.passes + i (fill_pass_sines from s.t), for i < max_passes; without, the block computes
// its own. Either way the same doubles.
template <class Law>
void advance_lanes(const LaneRun& run, LaneState& s, LaneEvents& events, uint64_t max_passes,
                   const StepSines* sines = nullptr);
