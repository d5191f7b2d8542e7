// The lockstep kernel against fixed_core, column by column: every lane of a block ends on the
// very doubles the constant-step driver ends its column's run on, after as many passes, with
// the same plotter calls and pixels, on every SIMD path this machine has.
#include "dynamics/lanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "dynamics/drivers.h"
#include "dynamics/forces.h"
#include "dynamics/sim_params.h"
#include "dynamics/strobe.h"

namespace {

struct Call {
    uint64_t pass;
    int16_t cycle;
    int32_t row;  // LaneEvents::NO_PIXEL when it sets none
    bool operator==(const Call&) const = default;
};

struct ColumnEnd {
    uint64_t passes;
    double t, x, v;
    std::vector<Call> calls;
};

// What every case starts from: at rest, chaoplot's friction and vertical scale; each case sets
// the step, the times and the drive.
constexpr SimParams BASE = {.start_displacement = 0,
                            .start_velocity = 0,
                            .friction = 0.05,
                            .drive_force = 1,
                            .drive_frequency = 1,
                            .start_time = 0,
                            .duration = 50,
                            .horizontal_scale = 4,
                            .vertical_scale = 4,
                            .accuracy = 0.0001,
                            .graph_colour = 15};

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// fixed_core's run of one column, recording what plot_bifurcation would do.
template <class Law>
ColumnEnd sequential_column(const SimParams& p) {
    ColumnEnd out{};
    PlotTrack track = {0, 0, 0, 0};
    LawForce<Law> force(p);
    auto plot = [&](double t, double x, double v, double a) {
        const bool first = !track.has_prev;
        double x_b, v_b;
        const bool strobed = strobe_cycle(track, p.drive_frequency, t, x, v, a, x_b, v_b);
        if (!strobed && !(first && track.has_prev)) return;
        int16_t row;
        const bool drawn = strobed && bifurcation_row(x_b, p.vertical_scale, row);
        out.calls.push_back({out.passes, track.prev_cycle, drawn ? row : LaneEvents::NO_PIXEL});
    };
    RunEnd end;
    fixed_core(
        p, track, force, plot, [&](int16_t&) { ++out.passes; }, &end);
    out.t = end.t;
    out.x = end.x;
    out.v = end.v;
    return out;
}

// With `shared_sines`, each chunk's sines come from a table as the sweep fills it
// (fill_pass_sines from the block's time); else the block computes its own.
template <class Law>
void expect_block_is_sequential(const SimParams& p, int block, bool shared_sines) {
    LaneRun run = {p.accuracy, p.start_time + p.duration, p.start_time, p.drive_frequency,
                   p.friction, p.vertical_scale};
    double forces[LANES];
    for (int i = 0; i < LANES; ++i) forces[i] = (double(block * LANES + i) / 640) * p.drive_force;
    LaneState s;
    start_lanes(s, p, forces, (uint32_t(1) << LANES) - 1);
    std::vector<Call> calls[LANES];
    LaneEvents events;
    std::vector<StepSines> table(777);
    while (s.running) {
        // Chunks end anywhere in a drive cycle.
        if (shared_sines) fill_pass_sines(run, s.t, table.data(), table.size());
        advance_lanes<Law>(run, s, events, table.size(), shared_sines ? table.data() : nullptr);
        for (unsigned k = 0; k < events.count; ++k)
            for (int i = 0; i < LANES; ++i)
                if (events.row[k][i] != LaneEvents::NO_CALL)
                    calls[i].push_back({events.pass[k], events.cycle[k], events.row[k][i]});
    }
    for (int i = 0; i < LANES; ++i) {
        SCOPED_TRACE(testing::Message() << "column " << block * LANES + i);
        SimParams column = p;
        column.drive_force = forces[i];
        const ColumnEnd expected = sequential_column<Law>(column);
        EXPECT_EQ(s.end_pass[i], expected.passes);
        EXPECT_TRUE(calls[i] == expected.calls)
            << calls[i].size() << " calls for " << expected.calls.size();
        // A lane whose run ended early (not finite) goes on in the block; one that ran to
        // the end stops on the driver's last state exactly.
        if (expected.passes == s.passes) {
            EXPECT_TRUE(same_bits(s.t, expected.t) && same_bits(s.x[i], expected.x) &&
                        same_bits(s.v[i], expected.v))
                << s.x[i] << " " << s.v[i] << " for " << expected.x << " " << expected.v;
        }
    }
}

struct Case {
    const char* name;
    bool quartic;
    double accuracy, start_time, duration, drive_force, drive_frequency;
    int block;
};
const Case CASES[] = {
    {"defaults, 0.01", true, 0.01, 0, 50, 1, 1, 39},
    {"cubic, runaways", false, 0.01, 0, 30, 4, 1, 20},
    {"cubic, near the barrier", false, 0.003, 5, 20, 0.9, 1.3, 30},
    {"step 0.1, a step short", true, 0.1, 0, 7, 2, 1, 12},
    {"fast drive", true, 0.005, 2, 10, 7.5, 40, 25},
    {"infinite force", false, 0.01, 0, 5, std::numeric_limits<double>::infinity(), 1, 0},
    {"negative frequency", true, 0.02, 1, 20, 3, -2, 7},
};

TEST(Lanes, EveryLaneIsItsColumnsConstantStepRun) {
    const LanePath kept = lane_path;
    int paths = 0;
    for (LanePath path : {LanePath::baseline, LanePath::avx2, LanePath::avx512}) {
        if (!lane_path_available(path)) continue;
        ++paths;
        lane_path = path;
        for (const Case& c : CASES)
            for (bool shared : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", path " << int(path)
                                                << (shared ? ", shared sines" : ""));
                SimParams p = BASE;
                p.accuracy = c.accuracy;
                p.start_time = c.start_time;
                p.duration = c.duration;
                p.drive_force = c.drive_force;
                p.drive_frequency = c.drive_frequency;
                if (c.quartic) {
                    expect_block_is_sequential<QuarticLaw>(p, c.block, shared);
                } else {
                    expect_block_is_sequential<CubicLaw>(p, c.block, shared);
                }
            }
    }
    lane_path = kept;
    EXPECT_GE(paths, 1);
}

}  // namespace
