// chaoplot driven by a written script through the checking user of fuzz/chaoplot_user.h: the
// script's keys are handed over one per wait, a step may look at the machine first, and keys
// can be mashed while a plot runs. Every wait is checked (menu screen, field buffer, restored
// parameters), and a failed check fails the test and ends the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "chaoplot/params.h"
#include "chaoplot/program.h"
#include "common/memory.h"
#include "fuzz/chaoplot_user.h"
#include "tests/support/machine_fixture.h"

namespace robustness {

constexpr Key ENTER_KEY{13, 0x1C, false};

// One wait of the program: an optional look at the machine, then the key handed over.
struct Step {
    Key key;
    std::function<void()> before;
};

// Keys as typed: each character its own key; "\r" is Enter and "\x1b" is Esc.
inline std::vector<Step> typed_steps(const std::string& text) {
    std::vector<Step> steps;
    for (char c : text) steps.push_back({c == 27 ? ESC_KEY : Key{uint8_t(c), 0, false}, {}});
    return steps;
}

class ScriptedKeys : public KeySource {
  public:
    std::deque<Step> steps;
    // Asked at every look during a run; returns true with a key to press.
    std::function<bool(Key&)> mash;
    uint64_t waits = 0;

    void add(const std::string& text) {
        for (Step& s : typed_steps(text)) steps.push_back(std::move(s));
    }
    void add(Key key, std::function<void()> before = {}) {
        steps.push_back({key, std::move(before)});
    }
    // A look at the next wait, with a key that does nothing where it lands: a space is
    // dropped at the menu and ends the wait after a plot.
    void look(std::function<void()> before) { add(Key{' ', 0x39, false}, std::move(before)); }

    bool next(Moment moment, Key& key) override {
        if (moment == Moment::RUN) return mash ? mash(key) : false;
        ++waits;
        if (steps.empty()) return false;
        Step step = std::move(steps.front());
        steps.pop_front();
        if (step.before) step.before();
        key = step.key;
        return true;
    }
};

class ChaoplotScriptTest : public MachineTest {
  protected:
    static ReferenceScreens& references() {
        static ReferenceScreens screens;
        return screens;
    }

    void SetUp() override {
        MachineTest::SetUp();
        screen_copy = nullptr;  // a block of an earlier test went with that test's machine
    }

    // Runs chaoplot on the script until it ends (Esc at the menu) or the script runs out.
    // Returns true when the program returned by itself.
    bool run(ChaoplotUser::Limits limits = {}) {
        // The block an earlier run held goes back with that run.
        if (screen_copy) release_far_block(screen_copy);
        screen_copy = nullptr;
        ChaoplotUser user(machine, references(), keys, limits);
        user.set_failure_handler([](const std::string& message) {
            ADD_FAILURE() << message;
            throw platform::ProgramExit{0, true};
        });
        machine.set_host(&user);
        bool returned = false;
        try {
            user.check_end(chaoplot_main());
            returned = true;
        } catch (const platform::ProgramExit& exit) {
            EXPECT_TRUE(exit.by_host) << "the program exited with status " << exit.status;
        }
        machine.set_host(nullptr);
        runs_stopped = user.runs_stopped();
        return returned;
    }

    // The graphics screen as the kept copy holds it, without its header.
    std::vector<uint8_t> kept_screen() const {
        return std::vector<uint8_t>(screen_copy + 4, screen_copy + 153604);
    }
    static size_t lit_bytes(const std::vector<uint8_t>& planes) {
        size_t lit = 0;
        for (uint8_t b : planes) lit += b != 0;
        return lit;
    }
    // Colour of a pixel of a kept screen (planes 3, 2, 1, 0 in that order).
    static int kept_pixel(const std::vector<uint8_t>& planes, int x, int y) {
        int colour = 0;
        for (int p = 0; p < 4; ++p)
            if (planes[size_t((3 - p) * 38400 + y * 80 + x / 8)] & (0x80 >> (x % 8)))
                colour |= 1 << p;
        return colour;
    }

    ScriptedKeys keys;
    uint64_t runs_stopped = 0;
};

}  // namespace robustness
