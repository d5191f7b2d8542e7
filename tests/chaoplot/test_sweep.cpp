// The bifurcation sweep on worker threads against the sequential sweep: the same screen, the
// same key tests, the same records afterwards, whether the sweep completes, is ended by Esc
// at some key test, or is ended by the host; and no worker is left running.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chaoplot/integrate.h"
#include "chaoplot/menu.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "chaoplot/sweep.h"
#include "platform/machine.h"
#include "tests/support/chaoplot_model.h"
#include "tests/support/test_host.h"

namespace {

struct Outcome {
    std::vector<uint8_t> planes;
    PlotTrack track;
    double drive_force;
    uint64_t key_tests;
    size_t keys_left;
    bool ended_by_host;
};

// Threads of this process, from /proc/self/task.
int thread_count() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

class SweepTest : public MachineTest {
  protected:
    void TearDown() override {
        params = DEFAULT_PARAMS;
        machine.set_host(nullptr);
        MachineTest::TearDown();
    }

    // One sweep on a fresh machine: set up by `setup`, with Esc (or `key`) queued when the
    // key tests reach `esc_at` (0: never), or the run ended by the host at `exit_at`.
    template <class Sweep>
    Outcome sweep(Sweep&& run_sweep_now, void (*setup)(SimParams&), AccelFn accel,
                  Integrator driver, uint64_t esc_at = 0, uint64_t exit_at = 0) {
        platform::Machine fresh;
        platform::set_current(&fresh);
        fresh.set_host(&host);
        set_video_mode(0x12);
        params = DEFAULT_PARAMS;
        setup(params);
        plot_track = {7, 8, 9, 10};
        host.at_alarm = [&](uint64_t count) {
            if (count == exit_at) throw platform::ProgramExit{0, true};
            fresh.push_key(27, 0x01);
        };
        fresh.set_key_test_alarm(esc_at ? esc_at : exit_at);
        bool by_host = false;
        try {
            run_sweep_now(accel, driver);
        } catch (const platform::ProgramExit& e) {
            by_host = e.by_host;
        }
        Outcome out;
        for (int p = 0; p < 4; ++p)
            out.planes.insert(out.planes.end(), fresh.plane(p), fresh.plane(p) + 38400);
        out.track = plot_track;
        out.drive_force = params.drive_force;
        out.key_tests = fresh.key_tests();
        out.keys_left = fresh.keys_queued();
        out.ended_by_host = by_host;
        fresh.set_host(nullptr);
        platform::set_current(&machine);
        return out;
    }

    static void expect_same(const Outcome& parallel, const Outcome& sequential) {
        EXPECT_TRUE(parallel.planes == sequential.planes) << "the screens differ";
        EXPECT_EQ(parallel.track.prev_x, sequential.track.prev_x);
        EXPECT_EQ(parallel.track.has_prev, sequential.track.has_prev);
        EXPECT_EQ(parallel.track.prev_cycle, sequential.track.prev_cycle);
        EXPECT_EQ(parallel.track.prev_y, sequential.track.prev_y);
        EXPECT_EQ(parallel.drive_force, sequential.drive_force);
        EXPECT_EQ(parallel.key_tests, sequential.key_tests);
        EXPECT_EQ(parallel.keys_left, sequential.keys_left);
        EXPECT_EQ(parallel.ended_by_host, sequential.ended_by_host);
    }

    TestHost host;  // its alarm hook queues Esc or ends the run; a wait for a key ends it
};

void defaults(SimParams&) {}
void constant_coarse(SimParams& p) {
    p.accuracy = 0.01;
    p.duration = 20;
}
void off_screen_rows(SimParams& p) {
    p.vertical_scale = 0.5;  // most strobe rows fall off the screen
    p.drive_force = 3;
    p.duration = 30;
}

auto sequential = [](AccelFn accel, Integrator run) { run_sweep_sequential(accel, run); };
auto on_workers(unsigned n) {
    return [n](AccelFn accel, Integrator run) { run_sweep_parallel(accel, run, n); };
}

struct Case {
    const char* name;
    void (*setup)(SimParams&);
    AccelFn accel;
    Integrator driver;
};
const Case CASES[] = {
    {"defaults", defaults, quartic_accel, integrate_adaptive},
    {"constant method, coarse step", constant_coarse, quartic_accel, integrate_fixed},
    {"cubic basin, particles running away", defaults, cubic_accel, integrate_adaptive},
    {"cubic basin, constant method", constant_coarse, cubic_accel, integrate_fixed},
    {"rows off the screen", off_screen_rows, quartic_accel, integrate_adaptive},
};

TEST_F(SweepTest, CompletedSweepIsTheSequentialOne) {
    unsigned all = std::max(2u, std::thread::hardware_concurrency());
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Outcome expected = sweep(sequential, c.setup, c.accel, c.driver);
        EXPECT_EQ(expected.track.prev_x, 640);
        for (unsigned workers : {3u, all}) {
            SCOPED_TRACE(workers);
            expect_same(sweep(on_workers(workers), c.setup, c.accel, c.driver), expected);
        }
    }
    // The default diagram is the one the drawing model computes from the rules alone.
    Outcome defaults_run = sweep(sequential, defaults, quartic_accel, integrate_adaptive);
    model::Picture expected;
    model::bifurcation_sweep(expected, true, DEFAULT_PARAMS);
    ASSERT_GT(std::count(expected.colour.begin(), expected.colour.end(), 15), 1000);
    EXPECT_TRUE(defaults_run.planes == expected.planes()) << "the default diagram differs";
}

void constant_fine(SimParams& p) {
    p.accuracy = 0.002;  // 10000 passes a column: workers hand over in the middle of a run
    p.duration = 20;
}
void constant_step_zero(SimParams& p) {
    p.accuracy = 0;  // no column's run ever ends: only Esc ends the sweep
}

// Esc read at some key test ends the sweep at the same pass of the same column: the columns
// before stay, nothing after it appears, the force is the menu's again.
TEST_F(SweepTest, EscEndsTheSweepWhereTheSequentialOneEnds) {
    struct EscCase {
        Case sweep;
        std::vector<uint64_t> esc_at;  // key tests; the default sweep makes about 141000
    };
    const EscCase ESC_CASES[] = {
        {CASES[0], {1, 2, 221, 70000, 140000}},
        {CASES[1], {2, 700000, 1279999}},
        {{"constant method, fine step", constant_fine, quartic_accel, integrate_fixed},
         {4095, 4096, 4097, 8193, 25001}},
        {{"constant method, step 0", constant_step_zero, cubic_accel, integrate_fixed}, {3, 50000}},
    };
    int threads_before = thread_count();
    for (const EscCase& c : ESC_CASES) {
        for (uint64_t at : c.esc_at) {
            SCOPED_TRACE(std::string(c.sweep.name) + ", Esc at key test " + std::to_string(at));
            const Case& s = c.sweep;
            Outcome expected = sweep(sequential, s.setup, s.accel, s.driver, at);
            ASSERT_LT(expected.track.prev_x, 640) << "Esc came after the sweep";
            EXPECT_EQ(expected.drive_force, DEFAULT_PARAMS.drive_force);
            EXPECT_EQ(expected.key_tests, at);
            expect_same(sweep(on_workers(5), s.setup, s.accel, s.driver, at), expected);
            EXPECT_EQ(thread_count(), threads_before) << "a worker outlived its sweep";
        }
    }
}

// The host ending the program at a key test (a closed window) takes the sweep down with it:
// the force is put back and every worker is joined before the exception leaves.
TEST_F(SweepTest, HostEndingTheRunLeavesNoWorker) {
    int threads_before = thread_count();
    ASSERT_GT(threads_before, 0);
    for (uint64_t at : {uint64_t(3), uint64_t(100000)}) {
        SCOPED_TRACE(at);
        Outcome expected = sweep(sequential, defaults, quartic_accel, integrate_adaptive, 0, at);
        Outcome parallel = sweep(on_workers(8), defaults, quartic_accel, integrate_adaptive, 0, at);
        EXPECT_TRUE(parallel.ended_by_host);
        expect_same(parallel, expected);
        EXPECT_EQ(thread_count(), threads_before);
    }
}

std::vector<double> forces_seen;
int16_t recording_run(AccelFn, PlotFn) {
    forces_seen.push_back(params.drive_force);
    return 0;
}

// Column c runs with (c / 640) * F: the column divided first, then multiplied. With F = 0.7
// most columns give a different double when multiplied first, so the order is seen.
TEST_F(SweepTest, ColumnForceIsTheColumnFractionTimesTheMenuForce) {
    const double F = 0.7;
    params.drive_force = F;
    forces_seen.clear();
    run_sweep(quartic_accel, recording_run);
    ASSERT_EQ(forces_seen.size(), 640u);
    int orders_differ = 0;
    for (int c = 0; c < 640; ++c) {
        double fraction = double(c) / 640;
        EXPECT_EQ(forces_seen[size_t(c)], fraction * F) << "column " << c;
        orders_differ += double(c) * F / 640 != fraction * F;
    }
    EXPECT_GT(orders_differ, 100) << "the fixture does not tell the two orders apart";
    EXPECT_EQ(params.drive_force, F);
}

}  // namespace
