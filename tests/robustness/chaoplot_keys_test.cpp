// Keys a user can throw at chaoplot: every key mashed while a plot or a sweep runs, and the
// field editor opened on a value too long for its field and typed past its end.
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "chaoplot/params.h"
#include "chaoplot/program.h"
#include "tests/robustness/chaoplot_script.h"

namespace robustness {
namespace {

// Every character but Esc, the keys without one (function keys, Home, arrows: their scan
// codes include the menu commands "A" to "H") and Ctrl-Break.
std::vector<Key> mash_keys() {
    std::vector<Key> keys;
    for (int c = 1; c < 256; ++c)
        if (c != 27) keys.push_back(Key{uint8_t(c), 0, false});
    for (uint8_t scan : {0x3B, 0x41, 0x42, 0x43, 0x44, 0x47, 0x48, 0x4B, 0x4D, 0x50, 0x31})
        keys.push_back(Key{0, scan, false});
    keys.push_back(Key{0, 0, true});
    return keys;
}

struct Graph {
    const char* name;
    const char* keys;  // typed at the menu before "G"; the runs are long enough for the mash
};
// ctest lists a case by this name, the same in every build (not the struct's bytes).
void PrintTo(const Graph& c, std::ostream* os) {
    *os << c.name;
}

class MashedKeys : public ChaoplotScriptTest, public ::testing::WithParamInterface<Graph> {
  protected:
    // Plots, stopped by Esc after RUN_TESTS key tests (or at its own end); returns the kept
    // screen. With `mash`, a key at every look until shortly before the stop, so that each
    // is read (a key without a character in two reads) before the Esc comes.
    std::vector<uint8_t> plot(bool mash) {
        const std::vector<Key> all = mash_keys();
        size_t next = 0;
        uint64_t start = 0;
        std::vector<uint8_t> kept;
        SimParams params_before{};
        MenuChoices choices_before{};
        keys.steps.clear();
        keys.add(GetParam().keys);
        keys.add(Key{'G', 0, false}, [&] {
            start = machine.key_tests();
            params_before = params;
            choices_before = choices;
        });
        keys.add(" ");
        keys.look([&] {
            kept = kept_screen();
            EXPECT_EQ(machine.keys_queued(), 0u) << "keys of the run reached the menu";
            EXPECT_EQ(params.graph_colour, params_before.graph_colour);
            EXPECT_EQ(params.start_displacement, params_before.start_displacement);
            EXPECT_EQ(choices.graph_type, choices_before.graph_type);
            EXPECT_EQ(choices.quartic_basin, choices_before.quartic_basin);
            EXPECT_EQ(choices.adaptive_method, choices_before.adaptive_method);
        });
        keys.add("\x1b");
        keys.mash = [&](Key& key) {
            if (!mash || machine.key_tests() - start > RUN_TESTS - 200) return false;
            key = all[next++ % all.size()];
            return true;
        };
        ChaoplotUser::Limits limits;
        limits.press_every = 20;
        limits.run_key_tests = RUN_TESTS;
        EXPECT_TRUE(run(limits));
        if (mash) {
            EXPECT_GT(next, all.size()) << "not every key was pressed";
        }
        return kept;
    }
    static constexpr uint64_t RUN_TESTS = 8000;
};

// A run swallows every key but Esc: mashing them changes nothing of the picture, and none
// reaches the menu (the checking user also finds the parameters back after the run).
TEST_P(MashedKeys, AreSwallowedByTheRun) {
    const std::vector<uint8_t> quiet = plot(false);
    const std::vector<uint8_t> mashed = plot(true);
    EXPECT_GT(lit_bytes(quiet), 0u);
    EXPECT_TRUE(mashed == quiet) << "mashed keys changed the graph: " << lit_bytes(mashed)
                                 << " bytes lit, " << lit_bytes(quiet) << " without them";
}

INSTANTIATE_TEST_SUITE_P(Graphs, MashedKeys,
                         ::testing::Values(Graph{"Displacement", "810000\r"},
                                           Graph{"Constant", "F"}, Graph{"Phase", "EE"},
                                           Graph{"Poincare", "EEE"}, Graph{"Sweep", "EEEE"},
                                           Graph{"SweepConstant", "EEEEFB0.01\r"}),
                         [](const ::testing::TestParamInfo<Graph>& info) {
                             return std::string(info.param.name);
                         });

// 1e80 has a six-decimal text of 87 characters, more than the 79 the field holds: the field
// opens with "1e+80" and the rest of the row blanked, leaving it by Enter or Esc keeps the
// value exactly, and typing on past the end of the field keeps the text in its buffer.
TEST_F(ChaoplotScriptTest, HugeValueOpenedForEditing) {
    keys.add("21e80\r");
    keys.add(Key{'2', 0, false});
    keys.add(ENTER_KEY, [&] {
        EXPECT_STREQ(field_text, "1e+80");
        EXPECT_EQ(text_row(6).substr(30), " 1e+80" + std::string(44, ' '));
    });
    keys.look([&] { EXPECT_EQ(params.start_displacement, 1e80); });
    keys.add("2\x1b");
    keys.look([&] { EXPECT_EQ(params.start_displacement, 1e80); });
    // Up, then a digit over the first character.
    keys.add("2");
    keys.add(Key{0, 0x48, false});
    keys.add("9\r");
    keys.look([&] { EXPECT_EQ(params.start_displacement, 9e80); });
    // Down to the end and 80 more digits: the text stops at 79 characters, an exponent so
    // long that the value overflows to the largest double.
    keys.add("2");
    keys.add(Key{0, 0x50, false});
    keys.add(std::string(80, '7'));
    keys.add(ENTER_KEY, [&] {
        EXPECT_EQ(std::strlen(field_text), 79u);
        EXPECT_EQ(std::string(field_text), "9e+80" + std::string(74, '7'));
    });
    keys.look([&] { EXPECT_EQ(params.start_displacement, DBL_MAX); });
    keys.add("\x1b");
    EXPECT_TRUE(run());
}

}  // namespace
}  // namespace robustness
