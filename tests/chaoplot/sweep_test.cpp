// The bifurcation sweep on worker threads, and the constant-step sweep in lockstep, against
// the sequential sweep: the same screen, the same key tests, the same records afterwards,
// whether the sweep completes, is ended by Esc at some key test, or is ended by the host; and
// no worker is left running.
#include "chaoplot/sweep.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "chaoplot/program.h"
#include "chaoplot/sweep_pool.h"
#include "dynamics/lanes.h"
#include "host/launcher.h"
#include "platform/machine.h"
#include "platform/platform.h"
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

// wasm32 without pthreads refuses every std::thread (EAGAIN) at the first worker: each sweep
// there is the sequential one (which the other cases still compare), and a case about the
// workers the system grants has none to look at.
#if defined(__EMSCRIPTEN__)
#define SKIP_WITHOUT_WORKER_THREADS() \
    GTEST_SKIP() << "no threads in this wasm build: the system grants the sweep no worker"
#else
#define SKIP_WITHOUT_WORKER_THREADS() static_cast<void>(0)
#endif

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

// Threads of this process besides the sweep pool's.
int threads_besides_pool() {
    return thread_count() - int(sweep_pool::census().threads);
}

// What a sweep that has returned leaves: none of the pool's threads still working for it,
// and no thread but the `besides_pool` there were before and the pool's own, which wait for
// the next sweep.
testing::AssertionResult no_worker_left(int besides_pool) {
    const sweep_pool::Census pool = sweep_pool::census();
    if (pool.working != 0)
        return testing::AssertionFailure() << pool.working << " of the pool's threads still work";
    const int threads = thread_count();
    if (threads != besides_pool + int(pool.threads))
        return testing::AssertionFailure() << threads << " threads: " << besides_pool
                                           << " before and the pool's " << pool.threads;
    return testing::AssertionSuccess();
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
        EXPECT_EQ(std::memcmp(&parallel.drive_force, &sequential.drive_force, sizeof(double)), 0)
            << parallel.drive_force << " for " << sequential.drive_force;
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

auto sequential = [](AccelFn accel, Integrator run) { run_sweep_sequential(params, accel, run); };
auto on_workers(unsigned n) {
    return [n](AccelFn accel, Integrator run) { run_sweep_parallel(params, accel, run, n); };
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
    int threads_before = threads_besides_pool();
    for (const EscCase& c : ESC_CASES) {
        for (uint64_t at : c.esc_at) {
            SCOPED_TRACE(std::string(c.sweep.name) + ", Esc at key test " + std::to_string(at));
            const Case& s = c.sweep;
            Outcome expected = sweep(sequential, s.setup, s.accel, s.driver, at);
            ASSERT_LT(expected.track.prev_x, 640) << "Esc came after the sweep";
            EXPECT_EQ(expected.drive_force, DEFAULT_PARAMS.drive_force);
            EXPECT_EQ(expected.key_tests, at);
            expect_same(sweep(on_workers(5), s.setup, s.accel, s.driver, at), expected);
            EXPECT_TRUE(no_worker_left(threads_before));
        }
    }
}

// The host ending the program at a key test (a closed window) takes the sweep down with it:
// the menu's force is as it was and every worker has left the sweep before the exception
// leaves.
TEST_F(SweepTest, HostEndingTheRunLeavesNoWorker) {
    SKIP_WITHOUT_WORKER_THREADS();
    int threads_before = threads_besides_pool();
    ASSERT_GT(threads_before, 0);
    for (uint64_t at : {uint64_t(3), uint64_t(100000)}) {
        SCOPED_TRACE(at);
        Outcome expected = sweep(sequential, defaults, quartic_accel, integrate_adaptive, 0, at);
        Outcome parallel = sweep(on_workers(8), defaults, quartic_accel, integrate_adaptive, 0, at);
        EXPECT_TRUE(parallel.ended_by_host);
        expect_same(parallel, expected);
        EXPECT_TRUE(no_worker_left(threads_before));
    }
}

// Each thread of this process but the main one, by its id: its state letter and its CPU
// time (user and system, in clock ticks), from /proc/self/task/N/stat.
struct ThreadTime {
    char state;
    unsigned long long ticks;
};
std::map<std::string, ThreadTime> other_threads() {
    std::map<std::string, ThreadTime> times;
    const std::string self = std::to_string(getpid());  // the main thread, which runs the tests
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || self == entry->d_name) continue;
            std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // After the name in parentheses: state (field 3), ..., utime (14), stime (15).
            std::istringstream rest(text.substr(text.rfind(')') + 2));
            std::vector<std::string> fields((std::istream_iterator<std::string>(rest)), {});
            if (fields.size() < 13) continue;
            times[entry->d_name] = {fields[0][0], std::stoull(fields[11]) + std::stoull(fields[12])};
        }
        closedir(dir);
    }
    return times;
}

bool all_sleeping(const std::map<std::string, ThreadTime>& threads) {
    return std::all_of(threads.begin(), threads.end(),
                       [](const auto& t) { return t.second.state == 'S'; });
}

// The sweeps' threads are kept: a sweep takes the ones an earlier sweep started, starts only
// those it needs beyond them, and between sweeps they wait blocked, using no CPU. Each sweep
// is still the sequential one.
TEST_F(SweepTest, SweepsShareTheirThreadsWhichSleepBetweenThem) {
    SKIP_WITHOUT_WORKER_THREADS();
    const int besides_pool = threads_besides_pool();
    const Case& c = CASES[0];
    Outcome expected = sweep(sequential, c.setup, c.accel, c.driver);
    const unsigned before = sweep_pool::census().threads;
    unsigned most = before;
    for (unsigned workers : {3u, 3u, 6u, 2u, 6u}) {
        SCOPED_TRACE(workers);
        expect_same(sweep(on_workers(workers), c.setup, c.accel, c.driver), expected);
        most = std::max(most, workers);
        EXPECT_EQ(sweep_pool::census().threads, most);
        EXPECT_TRUE(no_worker_left(besides_pool));
    }
    auto lockstep = [](AccelFn accel, Integrator) { run_sweep_lockstep(params, accel, 4); };
    expect_same(sweep(lockstep, constant_coarse, quartic_accel, integrate_fixed),
                sweep(sequential, constant_coarse, quartic_accel, integrate_fixed));
    EXPECT_EQ(sweep_pool::census().threads, most);
    // A thread that spins or polls while it waits is seen running, or at least charged a tick
    // or more of CPU time in a third of a second; a blocked one is neither.
    std::map<std::string, ThreadTime> first = other_threads();
    // A thread just back from the sweep may still be on its way to sleep.
    for (int i = 0; i < 3000 && !all_sleeping(first); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        first = other_threads();
    }
    ASSERT_GE(first.size(), size_t(most));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::map<std::string, ThreadTime> then = other_threads();
    ASSERT_EQ(then.size(), first.size());
    for (const auto& [id, time] : then) {
        ASSERT_EQ(first.count(id), 1u) << "thread " << id;
        EXPECT_EQ(time.state, 'S') << "thread " << id;
        EXPECT_LE(time.ticks - first[id].ticks, 1u) << "thread " << id;
    }
}

// What the system refuses in one case: requests of one kind for n (a worker's number, or a
// column) in [from, to), once `let_through` of them have been granted.
struct Refusal {
    SweepRequest request;
    unsigned from, to;
    bool thread_error;  // std::system_error as pthread_create's EAGAIN, else std::bad_alloc
    unsigned let_through = 0;
};
Refusal refusal;
std::atomic<unsigned> matching_requests{0};
std::atomic<unsigned> threads_asked{0};

void refuse(SweepRequest request, unsigned n) {
    if (request == SweepRequest::worker_thread) ++threads_asked;
    if (request != refusal.request || n < refusal.from || n >= refusal.to) return;
    if (matching_requests++ < refusal.let_through) return;
    if (refusal.thread_error) throw std::system_error(EAGAIN, std::generic_category());
    throw std::bad_alloc();
}

// Installs `refuse` for one scope.
struct Refusing {
    explicit Refusing(const Refusal& r) {
        refusal = r;
        matching_requests = 0;
        threads_asked = 0;
        sweep_refusal = refuse;
    }
    ~Refusing() { sweep_refusal = nullptr; }
};

// However many workers the system refuses, and whenever a worker is refused memory for its
// records (even halfway through a column, or for every column), the sweep goes on with the
// workers it has and the program's thread takes what is left: the sequential sweep's screen,
// key tests and records, with or without an Esc.
TEST_F(SweepTest, RefusedThreadsOrRecordsOnlyMeanFewerWorkers) {
    SKIP_WITHOUT_WORKER_THREADS();
    using R = SweepRequest;
    const Case fine = {"constant method, fine step", constant_fine, quartic_accel, integrate_fixed};
    const struct {
        const char* name;
        Refusal refusal;
        Case sweep;
        std::vector<uint64_t> esc_at;  // 0: none
    } cases[] = {
        {"threads from the third on", {R::worker_thread, 2, ~0u, true}, CASES[0], {0, 70000}},
        {"every thread, out of memory", {R::worker_thread, 0, ~0u, false}, CASES[0], {0}},
        {"every thread, EAGAIN", {R::worker_thread, 0, ~0u, true}, CASES[3], {0}},
        {"records of column 0", {R::worker_records, 0, 1, false}, CASES[0], {0, 5}},
        // Column 3's run is key tests 30000..39999; its first 4096 passes are handed over.
        {"column 3 after its first hand-over",
         {R::worker_records, 3, 4, false, 1},
         fine,
         {0, 30100, 34096, 34097, 36000}},
        {"every column from 100 on", {R::worker_records, 100, ~0u, false}, CASES[2], {0, 90000}},
        {"every column", {R::worker_records, 0, ~0u, false}, CASES[1], {0, 1000}},
    };
    int threads_before = threads_besides_pool();
    for (const auto& c : cases) {
        for (uint64_t at : c.esc_at) {
            SCOPED_TRACE(std::string(c.name) + ", Esc at key test " + std::to_string(at));
            const Case& s = c.sweep;
            Outcome expected = sweep(sequential, s.setup, s.accel, s.driver, at);
            Outcome parallel;
            {
                Refusing refusing(c.refusal);
                parallel = sweep(on_workers(5), s.setup, s.accel, s.driver, at);
                // Only a sweep that runs to its end surely asks for every column's records and
                // threads: with Esc, how far the workers got first is the machine's load.
                if (at == 0) {
                    EXPECT_GT(matching_requests.load(), c.refusal.let_through) << "nothing refused";
                }
            }
            expect_same(parallel, expected);
            EXPECT_TRUE(no_worker_left(threads_before));
        }
    }
}

// run_sweep computes on all of the machine's threads: one thread is the sequential sweep (or
// the lockstep one on the drawing thread), n threads are n workers beside the drawing thread.
TEST_F(SweepTest, WorkersAreTheMachinesThreads) {
    SKIP_WITHOUT_WORKER_THREADS();
    Outcome expected = sweep(sequential, constant_coarse, quartic_accel, integrate_fixed);
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        Refusing counting({SweepRequest::worker_thread, 0, 0, false});
        auto by_machine = [threads](AccelFn accel, Integrator run) {
            platform::current()->set_worker_threads(threads);
            run_sweep(params, accel, run);
        };
        expect_same(sweep(by_machine, constant_coarse, quartic_accel, integrate_fixed), expected);
        EXPECT_EQ(threads_asked.load(), threads == 1 ? 0 : threads);
    }
}

// From the command line to the sweep: chaoplot's bifurcation sweep (graph E E E E, plotted
// with G) run by the launcher on --threads N has N workers; 1 is the sequential sweep.
TEST(SweepThreads, ThreadsOptionSizesTheProgramsSweep) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the command line's launcher (host::run_program) is native only";
#else
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        std::vector<std::string> args = {"chaoplot", "--headless", "--keys",
                                         "EEEEG",    "--threads",  threads};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        Refusing counting({SweepRequest::worker_thread, 0, 0, false});
        EXPECT_EQ(host::run_program(int(argv.size()), argv.data(), "chaoplot", chaoplot_main), 0);
        const unsigned n = unsigned(std::stoi(threads));
        EXPECT_EQ(threads_asked.load(), n == 1 ? 0 : n);
        params = DEFAULT_PARAMS;
    }
#endif
}

// Virtual memory of this process, from /proc/self/status.
size_t vm_size_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

class SweepUnderLimitTest : public SweepTest {
  protected:
    // In a child process: the default sweep on 64 workers with the address space limited to
    // `headroom_mb` above what is in use; exits 0 when it is the `expected` sweep.
    [[noreturn]] void sweep_under_limit(size_t headroom_mb, const Outcome& expected) {
        size_t limit = vm_size_bytes() + headroom_mb * 1024 * 1024;
        rlimit as = {limit, limit};
        if (setrlimit(RLIMIT_AS, &as) != 0) std::_Exit(2);
        Outcome o = sweep(on_workers(64), defaults, quartic_accel, integrate_adaptive);
        bool same = o.planes == expected.planes && o.key_tests == expected.key_tests &&
                    o.track.prev_x == expected.track.prev_x &&
                    o.track.prev_cycle == expected.track.prev_cycle &&
                    o.track.has_prev == expected.track.has_prev;
        std::_Exit(same ? 0 : 1);
    }
};

// The real thing, in child processes under address-space limits every 10 MB from 10 to 300
// MB above what is in use: room for no worker's thread, for some threads but not their
// malloc arenas or records, for a few workers; never for all 64. Each time the sweep is the
// sequential one and the child ends normally. Which limits refuse what depends on the C
// library, so the grid is fine rather than a chosen few. Each child is the test program
// started again (a forked child would have the sweep pool's memory but not its threads).
TEST_F(SweepUnderLimitTest, SweepIsTheSequentialOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no RLIMIT_AS fits";
#elif defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "wasm has no child processes (no death tests) and no address-space limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Outcome expected = sweep(sequential, defaults, quartic_accel, integrate_adaptive);
    for (size_t headroom_mb = 10; headroom_mb <= 300; headroom_mb += 10) {
        SCOPED_TRACE(std::to_string(headroom_mb) + " MB above the present size");
        EXPECT_EXIT(sweep_under_limit(headroom_mb, expected), testing::ExitedWithCode(0), "");
    }
#endif
}

auto in_lockstep(unsigned n) {
    return [n](AccelFn accel, Integrator) { run_sweep_lockstep(params, accel, n); };
}

// Sets lane_path for one scope.
struct OnPath {
    explicit OnPath(LanePath path) : kept(lane_path) { lane_path = path; }
    ~OnPath() { lane_path = kept; }
    LanePath kept;
};

std::vector<LanePath> available_paths() {
    std::vector<LanePath> paths;
    for (LanePath p : {LanePath::baseline, LanePath::avx2, LanePath::avx512})
        if (lane_path_available(p)) paths.push_back(p);
    return paths;
}

// The constant step's own edge cases, each with a short run.
void step_0_1(SimParams& p) {  // (t + 0.05) + 0.05 summed: 0.1 short of 7 after 70 passes
    p.accuracy = 0.1;
    p.duration = 7;
}
void step_0_3(SimParams& p) {
    p.accuracy = 0.3;
    p.duration = 9;
    p.start_time = 1;
}
void step_0_7(SimParams& p) {
    p.accuracy = 0.7;
    p.duration = 49;
}
void start_after_end(SimParams& p) {  // t0 = 12 and t0 + D = 8: no plotter call at all
    p.accuracy = 0.01;
    p.start_time = 12;
    p.duration = -4;
}
void late_start(SimParams& p) {  // plots only from t = 15 to 20
    p.accuracy = 0.01;
    p.start_time = 15;
    p.duration = 5;
}
void strong_cubic(SimParams& p) {  // the stronger columns' particles run away, each at its pass
    p.accuracy = 0.01;
    p.duration = 30;
    p.drive_force = 4;
}
void force_not_a_number(SimParams& p) {  // every column's state is NaN after its first pass
    p.accuracy = 0.01;
    p.duration = 10;
    p.drive_force = std::numeric_limits<double>::quiet_NaN();
}
void force_infinite(SimParams& p) {  // column 0's force is NaN (0 inf), the others infinite
    p.accuracy = 0.01;
    p.duration = 10;
    p.drive_force = std::numeric_limits<double>::infinity();
}
void off_screen_rows_coarse(SimParams& p) {
    off_screen_rows(p);
    p.accuracy = 0.01;
}
void many_cycles(SimParams& p) {  // about 4800 strobes a column: more than a backlog holds
    p.accuracy = 0.01;
    p.duration = 150;
    p.drive_frequency = 200;
}

const Case LOCKSTEP_CASES[] = {
    {"coarse step", constant_coarse, quartic_accel, integrate_fixed},
    {"cubic basin, coarse step", constant_coarse, cubic_accel, integrate_fixed},
    {"step 0.1", step_0_1, quartic_accel, integrate_fixed},
    {"step 0.3 from t0 = 1", step_0_3, cubic_accel, integrate_fixed},
    {"step 0.7", step_0_7, quartic_accel, integrate_fixed},
    {"start after the end", start_after_end, quartic_accel, integrate_fixed},
    {"late start", late_start, cubic_accel, integrate_fixed},
    {"cubic basin, runaways", strong_cubic, cubic_accel, integrate_fixed},
    {"force not a number", force_not_a_number, quartic_accel, integrate_fixed},
    {"infinite force", force_infinite, cubic_accel, integrate_fixed},
    {"rows off the screen", off_screen_rows_coarse, quartic_accel, integrate_fixed},
};

// The lockstep sweep on every SIMD path this machine has, with no worker (the drawing
// thread computes every block), a few and one a hardware thread, is the sequential sweep.
TEST_F(SweepTest, LockstepSweepIsTheSequentialOne) {
    unsigned all = std::max(2u, std::thread::hardware_concurrency());
    const std::vector<LanePath> paths = available_paths();
    ASSERT_FALSE(paths.empty());
    bool extra_step = false, runaway = false;
    for (const Case& c : LOCKSTEP_CASES) {
        SCOPED_TRACE(c.name);
        Outcome expected = sweep(sequential, c.setup, c.accel, c.driver);
        EXPECT_EQ(expected.track.prev_x, 640);
        SimParams p = DEFAULT_PARAMS;
        c.setup(p);
        const double steps = (p.start_time + p.duration) / p.accuracy;
        extra_step |= expected.key_tests == 640 * uint64_t(std::round(steps)) + 640;
        runaway |=
            expected.key_tests < 640 * uint64_t(std::round(steps)) && p.start_time + p.duration > 0;
        for (LanePath path : paths) {
            OnPath on(path);
            for (unsigned workers : {0u, 3u, all}) {
                SCOPED_TRACE(testing::Message()
                             << "path " << int(path) << ", " << workers << " workers");
                expect_same(sweep(in_lockstep(workers), c.setup, c.accel, c.driver), expected);
            }
        }
    }
    EXPECT_TRUE(extra_step) << "no case has its time sum fall short of the end by a step";
    EXPECT_TRUE(runaway) << "no case has a column end early";
}

void constant_negative(SimParams& p) {  // t runs backwards from 0; strobes from t0 = -30 on
    p.accuracy = -0.01;
    p.start_time = -30;
}

// Esc ends the lockstep sweep where it ends the sequential one, also in the middle of a block,
// on its first and last columns, with steps that never reach the end (0, negative), and with
// a backlog too long for the columns ahead of the drawing.
TEST_F(SweepTest, EscEndsTheLockstepSweepWhereTheSequentialOneEnds) {
    struct EscCase {
        Case sweep;
        std::vector<uint64_t> esc_at;
    };
    const EscCase ESC_CASES[] = {
        // 2000 key tests a column: block 1 starts at 32000
        {LOCKSTEP_CASES[0], {1, 2, 1999, 2000, 2001, 31999, 32000, 40000, 1279999}},
        {LOCKSTEP_CASES[7], {5, 40000, 300000}},
        {{"constant method, fine step", constant_fine, quartic_accel, integrate_fixed},
         {4095, 4096, 4097, 8193, 250001}},
        {{"constant method, step 0", constant_step_zero, cubic_accel, integrate_fixed}, {3, 50000}},
        {{"negative step", constant_negative, quartic_accel, integrate_fixed}, {10, 5000, 20000}},
        {{"negative step, cubic", constant_negative, cubic_accel, integrate_fixed}, {20000}},
        {{"many strobes a column", many_cycles, quartic_accel, integrate_fixed}, {15000, 600000}},
    };
    int threads_before = threads_besides_pool();
    for (const EscCase& c : ESC_CASES) {
        for (uint64_t at : c.esc_at) {
            SCOPED_TRACE(std::string(c.sweep.name) + ", Esc at key test " + std::to_string(at));
            const Case& s = c.sweep;
            Outcome expected = sweep(sequential, s.setup, s.accel, s.driver, at);
            ASSERT_LT(expected.track.prev_x, 640) << "Esc came after the sweep";
            EXPECT_EQ(expected.key_tests, at);
            for (unsigned workers : {0u, 5u}) {
                SCOPED_TRACE(workers);
                expect_same(sweep(in_lockstep(workers), s.setup, s.accel, s.driver, at), expected);
                EXPECT_TRUE(no_worker_left(threads_before));
            }
        }
    }
}

// Thousands of strobes a column: the columns ahead of the one being drawn cannot keep them
// all, leave their block and are finished alone; the sweep is still the sequential one.
TEST_F(SweepTest, LockstepSweepWithLongBacklogsIsTheSequentialOne) {
    Outcome expected = sweep(sequential, many_cycles, quartic_accel, integrate_fixed);
    ASSERT_EQ(expected.track.prev_x, 640);
    for (unsigned workers : {0u, 4u})
        expect_same(sweep(in_lockstep(workers), many_cycles, quartic_accel, integrate_fixed),
                    expected);
}

// The host ending the run, the system refusing threads or records: as for the parallel sweep.
TEST_F(SweepTest, LockstepSweepLeavesNoWorkerAndTakesRefusals) {
    SKIP_WITHOUT_WORKER_THREADS();
    int threads_before = threads_besides_pool();
    for (uint64_t at : {uint64_t(3), uint64_t(100000)}) {
        SCOPED_TRACE(at);
        Outcome expected = sweep(sequential, constant_coarse, cubic_accel, integrate_fixed, 0, at);
        Outcome lockstep =
            sweep(in_lockstep(6), constant_coarse, cubic_accel, integrate_fixed, 0, at);
        EXPECT_TRUE(lockstep.ended_by_host);
        expect_same(lockstep, expected);
        EXPECT_TRUE(no_worker_left(threads_before));
    }
    using R = SweepRequest;
    const struct {
        const char* name;
        Refusal refusal;
        std::vector<uint64_t> esc_at;  // 0: none
    } cases[] = {
        {"threads from the second on", {R::worker_thread, 1, ~0u, true}, {0, 70000}},
        {"every thread", {R::worker_thread, 0, ~0u, false}, {0}},
        {"records of column 3 after its first hand-over",
         {R::worker_records, 3, 4, false, 1},
         {0, 5000, 30100}},
        {"records of every column from 100 on", {R::worker_records, 100, ~0u, false}, {0, 400000}},
        {"records of every column", {R::worker_records, 0, ~0u, false}, {0, 1000}},
    };
    for (const auto& c : cases) {
        for (uint64_t at : c.esc_at) {
            SCOPED_TRACE(std::string(c.name) + ", Esc at key test " + std::to_string(at));
            Outcome expected = sweep(sequential, constant_fine, quartic_accel, integrate_fixed, at);
            Outcome lockstep;
            {
                Refusing refusing(c.refusal);
                lockstep = sweep(in_lockstep(5), constant_fine, quartic_accel, integrate_fixed, at);
                // Only a sweep that runs to its end surely asks for every column's records and
                // threads: with Esc, how far the workers got first is the machine's load.
                if (at == 0) {
                    EXPECT_GT(matching_requests.load(), c.refusal.let_through) << "nothing refused";
                }
            }
            expect_same(lockstep, expected);
            EXPECT_TRUE(no_worker_left(threads_before));
        }
    }
}

std::vector<double> forces_seen;
int16_t recording_run(const SimParams& p, AccelFn, PlotFn) {
    forces_seen.push_back(p.drive_force);
    return 0;
}

// Column c runs with (c / 640) * F: the column divided first, then multiplied. With F = 0.7
// most columns give a different double when multiplied first, so the order is seen.
TEST_F(SweepTest, ColumnForceIsTheColumnFractionTimesTheMenuForce) {
    const double F = 0.7;
    params.drive_force = F;
    forces_seen.clear();
    run_sweep(params, quartic_accel, recording_run);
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
