// The key-test pacer of the live hosts against a simulated computation: a program that tests
// for keys at a steady rate, seen through a fine clock and through a browser's coarse one.
#include "host/live_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint64_t MS = 1000000;
constexpr uint64_t SPACING_NS = 4 * MS;

struct Calls {
    uint64_t longest_gap_ns = 0;  // real time between two calls, after the first `settle` calls
    uint64_t last_gap_ns = 0;
};

// Calls the pacer as a live host is called: at each planned key test, with the clock read as
// `tick_ns` steps (1: exact); the program makes a key test every `test_ns` from `start_ns` on.
Calls drive(host::KeyTestPacer& pacer, uint64_t& count, uint64_t start_ns, uint64_t test_ns,
            uint64_t tick_ns, int calls, int settle) {
    Calls out;
    uint64_t base = count;
    uint64_t last_real = start_ns;
    for (int i = 0; i < calls; ++i) {
        count = pacer.next();
        uint64_t real = start_ns + (count - base) * test_ns;
        uint64_t clock = real / tick_ns * tick_ns;
        pacer.measure(count, clock);
        pacer.plan(count, clock);
        out.last_gap_ns = real - last_real;
        if (i >= settle) out.longest_gap_ns = std::max(out.longest_gap_ns, out.last_gap_ns);
        last_real = real;
    }
    return out;
}

TEST(KeyTestPacer, CallsComeAboutEverySpacingWithAFineOrACoarseClock) {
    const struct {
        const char* name;
        uint64_t test_ns;
        uint64_t tick_ns;
    } cases[] = {
        {"fine clock, fast tests", 250, 1},
        {"fine clock, slow tests", 20000, 1},
        // performance.now() without cross-origin isolation: 0.1 ms steps.
        {"coarse clock, fast tests", 250, 100000},
        {"coarse clock, very fast tests", 20, 100000},
        {"clock of 1 ms steps", 250, MS},
    };
    for (const auto& c : cases) {
        host::KeyTestPacer pacer(SPACING_NS);
        uint64_t count = 0;
        pacer.plan(0, 0);
        Calls calls = drive(pacer, count, 0, c.test_ns, c.tick_ns, 200, 0);
        EXPECT_LE(calls.longest_gap_ns, 2 * SPACING_NS) << c.name;
        EXPECT_GE(calls.last_gap_ns, SPACING_NS / 2) << c.name;
    }
}

// Two calls within one tick of a coarse clock read no time between them; the stride must not
// leap to its cap (seconds of computation without a call) on that.
TEST(KeyTestPacer, NoElapsedTimeDoesNotLeapTheStride) {
    host::KeyTestPacer pacer(SPACING_NS);
    pacer.plan(100, 5 * MS);
    pacer.measure(101, 5 * MS);
    pacer.plan(101, 5 * MS);
    EXPECT_LE(pacer.next() - 101, 2u);
}

// When the program's key tests slow down a hundredfold, one call comes late (its stride was
// planned at the old rate) and the next is back at the spacing.
TEST(KeyTestPacer, StrideFallsAtOnceWhenTheTestsSlowDown) {
    host::KeyTestPacer pacer(SPACING_NS);
    uint64_t count = 0;
    pacer.plan(0, 0);
    drive(pacer, count, 0, 250, 1, 100, 0);
    const uint64_t now = count * 250;
    Calls slow = drive(pacer, count, now, 25000, 1, 3, 1);
    EXPECT_LE(slow.longest_gap_ns, 2 * SPACING_NS);
}

// The pace a live host keeps: unpaced, calls at the pacer's stride; paced, at the schedule's;
// a key the program took between two calls frees the next test, which is then due at once and
// anchors the pace, where without the key it would have been held to its share of a second.
TEST(LivePace, CallsByPacerOrScheduleAndATakenKeyFreesTheNextTest) {
    host::LivePace pace(0, 0);
    EXPECT_EQ(pace.next_key_test(), 1u) << "unpaced: the first call at the first test";
    pace.begin_call(1, MS, 0);
    pace.end_call(1, MS, 0);
    EXPECT_EQ(pace.next_key_test(), 3u) << "the stride grows toward 4 ms apart, doubled at most";

    pace.set_speed(100, 10, 0);  // 10 ms a test from test 10 at 0
    EXPECT_EQ(pace.next_key_test(), 11u) << "paced: every test";
    EXPECT_EQ(pace.schedule().due_ns(11, 0), 10 * MS);
    pace.begin_call(11, 2 * MS, 3);  // three keys in the buffer, none taken
    pace.end_call(11, 2 * MS, 3);
    pace.begin_call(12, 3 * MS, 3);
    EXPECT_EQ(pace.schedule().due_ns(12, 3 * MS), 20 * MS) << "held to its share";
    pace.end_call(12, 3 * MS, 3);
    pace.begin_call(13, 4 * MS, 2);  // the program took one
    EXPECT_EQ(pace.schedule().due_ns(13, 4 * MS), 4 * MS) << "free after a taken key";
    EXPECT_EQ(pace.schedule().due_ns(14), 14 * MS) << "anchored at the free test";
}

}  // namespace
