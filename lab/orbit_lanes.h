// Orbit-diagram columns side by side in SIMD lanes: each lane one start of one column, with its
// own time, step size, accepts and rejections, doing exactly the operations the same start
// would do alone (strobe_start in lab/runs.cpp), so its strobes are the same bits whichever
// columns share its vector, and however many threads or ranks share the columns.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "lab/runs.h"

namespace lab {

// The columns a lane group holds at most.
inline constexpr int ORBIT_LANES = 4;

// One lane's start: the column's parameters and value, its initial state.
struct LaneStart {
    dynamics::WellParams params;
    double a;  // the column's parameter value, each sample's `a`
    double x0, v0;
};

// Strobes starts[0..count) (count at most ORBIT_LANES) from t = 0 at t_k = (k + phase) T, as
// strobe_start does for a start alone: each lane's kept strobes appended to out[lane];
// finished[lane] false when that start escaped or its step failed. `periods`, when given,
// counts the drive periods integrated.
void strobe_lanes(const RunSetup& setup, const LaneStart* starts, int count,
                  std::vector<Sample>* const* out, bool* finished,
                  std::atomic<int64_t>* periods = nullptr);

}  // namespace lab
