// Whole runs of chaoplot pinned down, one number each: the four planes of the graphics screen
// (all 64 KB of each) and the key tests the run made, after each graph with the menu's
// defaults, after each with the constant-step method, the cubic basin, and the bifurcation
// sweep with one thread and with several. The endless graphs stop at a fixed key test. Any
// change to the arithmetic, the order of operations, the step control or the drawing moves
// a number; a reshaping of the code must leave them all as they are.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

#include "chaoplot/params.h"
#include "chaoplot/program.h"
#include "common/memory.h"
#include "platform/platform.h"
#include "tests/support/test_host.h"

namespace {

constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001B3ull;

uint64_t fnv(uint64_t hash, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= FNV_PRIME;
    }
    return hash;
}

struct Case {
    const char* name;
    const char* keys;     // typed at the menu; the last one (G) plots
    uint64_t stop_after;  // key tests of the run before Esc is typed (0: the run ends)
    unsigned threads;     // the machine's hardware threads, for the sweep's workers
    uint64_t expected;
};

// E steps the graph (displacement, velocity, phase space, Poincare, bifurcation), F picks the
// constant-step method, D the cubic basin. The constant-step sweep runs with a step of 0.01
// (B) for 10 time units (8): with the defaults it would take half a minute.
const Case CASES[] = {
    {"displacement", "G", 0, 1, 0xE39A83305B594ED6ull},
    {"velocity", "EG", 0, 1, 0x85F4EF714C7BCCB6ull},
    {"phase space", "EEG", 200000, 1, 0xBD8E71E733C934DDull},
    {"Poincare", "EEEG", 2000000, 1, 0x89DFFA81989944EFull},
    {"bifurcation, one thread", "EEEEG", 0, 1, 0xB19A9C89F96B394Full},
    {"bifurcation, four threads", "EEEEG", 0, 4, 0xB19A9C89F96B394Full},
    {"constant step: displacement", "FG", 0, 1, 0x02D6EB30EECCE8EDull},
    {"constant step: velocity", "FEG", 0, 1, 0xB750560AD876CABDull},
    {"constant step: phase space", "FEEG", 200000, 1, 0xD61D71EA8670BAEDull},
    {"constant step: Poincare", "FEEEG", 2000000, 1, 0x6BD6264DC124AA67ull},
    {"constant step: bifurcation, one thread", "B0.01\r810\rFEEEEG", 0, 1, 0x5DF4291317D5A598ull},
    {"constant step: bifurcation, four threads", "B0.01\r810\rFEEEEG", 0, 4, 0x5DF4291317D5A598ull},
    {"cubic basin: displacement", "DG", 0, 1, 0x5F4EF3018E46B238ull},
    {"cubic basin, constant step: displacement", "DFG", 0, 1, 0x228812EEE927B2AAull},
    {"cubic basin: phase space", "DEEG", 200000, 1, 0x70AFD7CBDC04F1B8ull},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class GoldenRunTest : public HostedMachineTest, public ::testing::WithParamInterface<Case> {
  protected:
    void TearDown() override {
        if (screen_copy) release_far_block(screen_copy);
        screen_copy = nullptr;
        params = DEFAULT_PARAMS;
        HostedMachineTest::TearDown();
    }
};

// Runs the case's keys, hashes the screen and the key tests at the wait after the plot, and
// ends the run there.
TEST_P(GoldenRunTest, WholeRunIsUnchanged) {
    const Case& c = GetParam();
    machine.set_worker_threads(c.threads);
    for (const char* k = c.keys; *k; ++k) press(uint8_t(*k), 0);
    if (c.stop_after) {
        host.at_alarm = [&](uint64_t) { machine.push_key(27, 0x01); };
        machine.set_key_test_alarm(c.stop_after);
    }
    uint64_t hash = FNV_OFFSET;
    bool hashed = false;
    host.steps.push_back([&] {
        EXPECT_EQ(machine.video_mode(), 0x12);
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < 65536; ++i) hash = fnv(hash, machine.plane(p)[i], 1);
        hash = fnv(hash, machine.key_tests(), 8);
        hashed = true;
    });
    try {
        chaoplot_main();
        ADD_FAILURE() << "the program returned by itself";
    } catch (const platform::ProgramExit& e) {
        EXPECT_TRUE(e.by_host);
    }
    ASSERT_TRUE(hashed) << "the run never reached the wait after the plot";
    EXPECT_EQ(hash, c.expected) << "0x" << std::hex << std::uppercase << hash;
}

INSTANTIATE_TEST_SUITE_P(Chaoplot, GoldenRunTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* n = info.param.name; *n; ++n)
                                 name += std::isalnum(uint8_t(*n)) ? *n : '_';
                             return name;
                         });

}  // namespace
