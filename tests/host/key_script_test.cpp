// The --keys script: what each piece of a script types, what is rejected, and when the
// headless host releases held keys and presses Ctrl-Break.
#include "host/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless.h"
#include "platform/platform.h"
#include "tests/support/machine_fixture.h"

namespace {

struct TypedCase {
    const char* script;
    uint8_t character;
    uint8_t scan;
};

TEST(KeyScriptParse, EachPieceTypesItsBiosKey) {
    const TypedCase cases[] = {
        {"a", 'a', 0x1E},     {"A", 'A', 0x1E},    {"z", 'z', 0x2C},      {"1", '1', 0x02},
        {"0", '0', 0x0B},     {"!", '!', 0x02},    {")", ')', 0x0B},      {"=", '=', 0x0D},
        {"+", '+', 0x0D},     {" ", ' ', 0x39},    {"`", '`', 0x29},      {"~", '~', 0x29},
        {"\\", '\\', 0x2B},   {"|", '|', 0x2B},    {";", ';', 0x27},      {"\"", '"', 0x28},
        {"/", '/', 0x35},     {"?", '?', 0x35},    {".", '.', 0x34},      {"{{", '{', 0x1A},
        {"}", '}', 0x1B},     {"{Esc}", 27, 0x01}, {"{Enter}", 13, 0x1C}, {"{Backspace}", 8, 0x0E},
        {"{Tab}", 9, 0x0F},   {"{Up}", 0, 0x48},   {"{Down}", 0, 0x50},   {"{Left}", 0, 0x4B},
        {"{Right}", 0, 0x4D}, {"{Home}", 0, 0x47}, {"{End}", 0, 0x4F},    {"{PgUp}", 0, 0x49},
        {"{PgDn}", 0, 0x51},  {"{Ins}", 0, 0x52},  {"{Del}", 0, 0x53},    {"{F1}", 0, 0x3B},
        {"{F5}", 0, 0x3F},    {"{F10}", 0, 0x44},  {"{F11}", 0, 0x85},    {"{F12}", 0, 0x86},
        {"{esc}", 27, 0x01},
    };
    for (const TypedCase& c : cases) {
        std::vector<host::KeyItem> items;
        std::string error;
        ASSERT_TRUE(host::parse_key_script(c.script, items, error)) << c.script << ": " << error;
        ASSERT_EQ(items.size(), 1u) << c.script;
        EXPECT_EQ(items[0].kind, host::KeyItem::KEY) << c.script;
        EXPECT_EQ(items[0].character, c.character) << c.script;
        EXPECT_EQ(items[0].scan, c.scan) << c.script;
    }
}

TEST(KeyScriptParse, WaitsAndCtrlBreakKeepTheirPlaceInOrder) {
    std::vector<host::KeyItem> items;
    std::string error;
    ASSERT_TRUE(host::parse_key_script("x{wait 12}{Ctrl-Break}{{y", items, error)) << error;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].character, 'x');
    EXPECT_EQ(items[1].kind, host::KeyItem::WAIT);
    EXPECT_EQ(items[1].count, 12u);
    EXPECT_EQ(items[2].kind, host::KeyItem::CTRL_BREAK);
    EXPECT_EQ(items[3].character, '{');
    EXPECT_EQ(items[4].character, 'y');
}

TEST(KeyScriptParse, RejectsWithALineNamingThePiece) {
    const struct {
        const char* script;
        const char* named;
    } cases[] = {
        {"ab{Foo}", "{Foo}"},
        {"{}", "{}"},
        {"{F13}", "{F13}"},
        {"{wait}", "{wait}"},
        {"{wait x}", "{wait x}"},
        {"{wait -1}", "{wait -1}"},
        {"{wait 99999999999999999999999}", "{wait 99999999999999999999999}"},
        {"ab{Esc", "position 3"},
        {"\xc3\xa9", "C3h"},
        {"a\tb", "09h"},
    };
    for (const auto& c : cases) {
        std::vector<host::KeyItem> items;
        std::string error;
        EXPECT_FALSE(host::parse_key_script(c.script, items, error)) << c.script;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.script << " -> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A headless host on the fixture's machine, playing `script` as a program run would.
class KeyPlayerTest : public MachineTest {
  protected:
    void play(const char* script, std::vector<host::MouseEntry> mouse = {}, uint64_t frames = 0) {
        host::RunScript run;
        std::string error;
        ASSERT_TRUE(host::parse_key_script(script, run.keys, error)) << error;
        run.mouse = !mouse.empty();
        run.mouse_entries = std::move(mouse);
        run.frames = frames;
        headless = host::make_headless_host(machine, std::move(run));
        headless->start();
    }
    void TearDown() override {
        machine.set_host(nullptr);
        MachineTest::TearDown();
    }
    // 21h/0Bh: true when a key is waiting.
    static bool key_waiting() {
        platform::Regs r;
        r.ax = 0x0B00;
        platform::interrupt(0x21, r);
        return r.al() == 0xFF;
    }
    // 16h/00h: (character, scan) as AX holds them.
    static uint16_t read_key() {
        platform::Regs r;
        platform::interrupt(0x16, r);
        return r.ax;
    }
    // Key tests until one finds a key waiting (counting that one), or `most` without.
    static uint64_t tests_until_key(uint64_t most) {
        for (uint64_t n = 1; n <= most; ++n) {
            if (key_waiting()) return n;
        }
        return 0;
    }

    std::unique_ptr<host::ScriptedHost> headless;
};

TEST_F(KeyPlayerTest, KeysAreTypedOneAtATimeWhenTheProgramBlocksAndAWaitCountsKeyTests) {
    play("ab{wait 3}c");
    EXPECT_EQ(machine.keys_queued(), 0u);
    EXPECT_FALSE(key_waiting());  // a program that only polls is not typed into
    EXPECT_EQ(read_key(), 0x1E00 | 'a');
    EXPECT_FALSE(key_waiting());  // 'b' waits until the program asks again
    EXPECT_EQ(read_key(), 0x3000 | 'b');
    EXPECT_FALSE(key_waiting());  // the hold counts from the key before it
    EXPECT_FALSE(key_waiting());
    EXPECT_TRUE(key_waiting());  // the third test lets 'c' through
    EXPECT_EQ(read_key(), 0x2E00 | 'c');
}

// A command that computes between two key reads (a plot polls the keyboard every step and
// swallows what it finds) must not eat the keys meant for the next read.
TEST_F(KeyPlayerTest, PollingBetweenTwoReadsLeavesTheNextKeysAlone) {
    play("G H");
    EXPECT_EQ(read_key(), 0x2200 | 'G');
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(key_waiting());
    EXPECT_EQ(read_key(), 0x3900 | ' ');
    EXPECT_EQ(read_key(), 0x2300 | 'H');
}

// A frame loop polls and never blocks: each shown frame gets the keys up to the next hold.
TEST_F(KeyPlayerTest, AFrameTypesTheKeysUpToTheNextHold) {
    play("++{wait 1}-");
    EXPECT_FALSE(key_waiting());
    headless->on_frame(1);
    EXPECT_EQ(machine.keys_queued(), 2u);
    EXPECT_EQ(read_key(), 0x0D00 | '+');
    EXPECT_EQ(read_key(), 0x0D00 | '+');
    headless->on_frame(2);  // the hold is still pending: nothing more
    EXPECT_EQ(machine.keys_queued(), 0u);
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), 0x0C00 | '-');
}

TEST_F(KeyPlayerTest, ABlockedReadReleasesAPendingWaitAndAnEmptyScriptEndsTheRun) {
    play("{wait 1000}x");
    EXPECT_EQ(machine.keys_queued(), 0u);
    EXPECT_EQ(read_key(), 0x2D00 | 'x');
    try {
        read_key();
        FAIL() << "the run should have ended";
    } catch (const platform::ProgramExit& e) {
        EXPECT_TRUE(e.by_host);
        EXPECT_EQ(e.status, 0);
    }
}

// A computation polls for Esc and never reads: the key after the one that started it is
// typed after the patience, or after the script's own {wait N}, whichever the script gives.
TEST_F(KeyPlayerTest, AKeyTheProgramDoesNotAskForIsTypedAfterThePatienceOrItsWait) {
    const struct {
        const char* script;
        uint64_t tests;
    } cases[] = {
        {"ab", host::KEY_PATIENCE},
        {"a{wait 7}b", 7},
        {"a{wait 1500000}b", 1500000},
    };
    for (const auto& c : cases) {
        play(c.script);
        EXPECT_EQ(read_key(), 0x1E00 | 'a') << c.script;
        EXPECT_EQ(tests_until_key(2 * host::KEY_PATIENCE), c.tests) << c.script;
        EXPECT_EQ(read_key(), 0x3000 | 'b') << c.script;
    }
}

// The patience counts once for each stretch the program only tests: the keys behind the one
// it let through follow a test apart (40 keys after an endless plot took 40 patiences), and
// a blocking read ends the stretch, so the key after it waits the whole patience again.
TEST_F(KeyPlayerTest, ThePatienceCountsOnceForEachStretchOfTestsOnly) {
    play("abcdef");
    EXPECT_EQ(read_key(), 0x1E00 | 'a');
    const struct {
        int key;
        uint64_t tests;  // until it is there; 0: read by a blocking read
    } steps[] = {
        {0x3000 | 'b', host::KEY_PATIENCE}, {0x2E00 | 'c', 1}, {0x2000 | 'd', 1},
        {0x1200 | 'e', 0}, {0x2100 | 'f', host::KEY_PATIENCE},
    };
    for (const auto& step : steps) {
        if (step.tests != 0) {
            EXPECT_EQ(tests_until_key(2 * host::KEY_PATIENCE), step.tests) << char(step.key);
        }
        EXPECT_EQ(read_key(), step.key);
    }
}

// Headless nobody else types: a program that only tests for keys is stopped, silently after
// a trailing {wait N}, and marked as ended idle once a used-up script has waited its patience.
TEST_F(KeyPlayerTest, AUsedUpScriptEndsThePollingRunAfterThePatienceATrailingWaitAfterItsCount) {
    const struct {
        const char* script;
        bool reads_a;
        uint64_t tests;
        bool idle;
    } cases[] = {
        {"", false, host::KEY_PATIENCE, true},
        {"a", true, host::KEY_PATIENCE, true},
        {"a{wait 5}", true, 5, false},
        {"{wait 3}", false, 3, false},
    };
    for (const auto& c : cases) {
        play(c.script);
        if (c.reads_a) {
            EXPECT_EQ(read_key(), 0x1E00 | 'a') << c.script;
        }
        uint64_t tests = 0;
        try {
            while (tests < 2 * host::KEY_PATIENCE) {
                ++tests;
                key_waiting();
            }
            ADD_FAILURE() << c.script << ": the run did not end";
        } catch (const platform::ProgramExit& e) {
            EXPECT_TRUE(e.by_host);
        }
        EXPECT_EQ(tests, c.tests) << c.script;
        EXPECT_EQ(headless->ended_idle(), c.idle) << c.script;
    }
}

// A frame loop (a frame, then one key test, taking what is waiting) whose scripts have nothing
// left to give ends IDLE_FRAMES frames later, not after a million: a mouse entry still to come
// counts as something to give, a trailing {wait N} is the script's own end, not an idle one, and
// --frames, the user's own end, is never cut short.
TEST_F(KeyPlayerTest, AFrameLoopWithNothingLeftToGiveEndsAfterAMinuteOfFrames) {
    const uint64_t idle = host::IDLE_FRAMES;
    const struct {
        const char* script;
        uint64_t mouse_frame;  // 0: no mouse script
        uint64_t frames;       // --frames; 0: none
        uint64_t ending_frame;
        bool idle;
    } cases[] = {
        {"", 0, 0, 1 + idle, true},           {"++", 0, 0, 1 + idle, true},
        {"", 5000, 0, 5000 + idle, true},     {"+{wait 10}", 0, 0, 10, false},
        {"{wait 5000}", 0, 0, 5000, false},   {"", 0, 3 * idle, 3 * idle, false},
        {"++", 0, 2 * idle, 2 * idle, false},
        // A mouse entry past the key-test patience (one key test a frame) is still shown.
        {"", 2 * host::KEY_PATIENCE, 0, 2 * host::KEY_PATIENCE + idle, true},
    };
    for (const auto& c : cases) {
        std::vector<host::MouseEntry> mouse;
        if (c.mouse_frame != 0) mouse.push_back({c.mouse_frame, 0, 0, 0});
        play(c.script, mouse, c.frames);
        uint64_t frame = 0;
        try {
            while (frame < 4 * idle + c.mouse_frame) {
                headless->on_frame(++frame);
                if (key_waiting()) read_key();
            }
            ADD_FAILURE() << c.script << ": the run did not end";
        } catch (const platform::ProgramExit& e) {
            EXPECT_TRUE(e.by_host);
        }
        EXPECT_EQ(frame, c.ending_frame) << c.script << " " << c.mouse_frame;
        EXPECT_EQ(headless->ended_idle(), c.idle) << c.script << " " << c.mouse_frame;
        if (c.idle) {
            EXPECT_EQ(headless->ended_idle_after(), std::to_string(idle) + " frames");
        }
    }
}

// The buffer holds 15 keys; a script is a typist who waits for room rather than lose keys,
// whether room comes at a key test or at a read that found the buffer empty.
TEST_F(KeyPlayerTest, KeysBeyondTheBufferWaitForRoom) {
    const std::string script = "abcdefghijklmnopqrst";
    play(script.c_str());
    headless->on_frame(1);
    EXPECT_EQ(machine.keys_queued(), 15u);
    std::string got(1, char(read_key()));
    key_waiting();
    EXPECT_EQ(machine.keys_queued(), 15u);
    while (got.size() < script.size()) got += char(read_key());
    EXPECT_EQ(got, script);
    EXPECT_EQ(machine.keys_queued(), 0u);
}

int break_hook_calls = 0;
void break_hook() {
    ++break_hook_calls;
}

// The point of holding Ctrl-Break back: a program hooks 1Bh only while it waits for a key,
// and the break typed after "a" must meet that hook, not the default handler.
TEST_F(KeyPlayerTest, CtrlBreakIsPressedWhileTheProgramWaitsForTheKeyAfterIt) {
    break_hook_calls = 0;
    play("a{Ctrl-Break}b");
    EXPECT_EQ(machine.keys_queued(), 0u);
    uint32_t hook = platform::handler_address(break_hook);
    platform::Regs r;
    r.ax = 0x251B;
    r.ds = uint16_t(hook >> 16);
    r.dx = uint16_t(hook);
    platform::interrupt(0x21, r);

    EXPECT_EQ(read_key(), 0x1E00 | 'a');
    EXPECT_EQ(break_hook_calls, 0);
    EXPECT_EQ(read_key(), 0x0000);  // the empty key the BIOS queues for Ctrl-Break
    EXPECT_EQ(break_hook_calls, 1);
    EXPECT_EQ(machine.default_breaks(), 0u);
    EXPECT_EQ(read_key(), 0x3000 | 'b');
}

TEST_F(KeyPlayerTest, CtrlBreakReachesAPollingProgramOnceTheKeysBeforeItAreRead) {
    play("a{Ctrl-Break}");
    headless->on_frame(1);
    EXPECT_TRUE(key_waiting());
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(machine.default_breaks(), 0u);
    EXPECT_EQ(read_key(), 0x1E00 | 'a');
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(machine.default_breaks(), 1u);
    EXPECT_EQ(read_key(), 0x0000);
}

// A hold of zero key tests holds nothing: the keys on both sides of it are typed in the same
// frame, as if it were not there.
TEST_F(KeyPlayerTest, AWaitOfZeroIsSkipped) {
    play("+{wait 0}-{wait 0}{wait 0}.");
    headless->on_frame(1);
    EXPECT_EQ(machine.keys_queued(), 3u);
    EXPECT_EQ(read_key(), 0x0D00 | '+');
    EXPECT_EQ(read_key(), 0x0C00 | '-');
    EXPECT_EQ(read_key(), 0x3400 | '.');
}

}  // namespace
