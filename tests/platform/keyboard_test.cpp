// Keyboard and DOS console input: INT 16h reads and status, INT 21h 07h with extended keys,
// 0Bh status and the host's key-test alarm, vectors 25h/35h, and Ctrl-Break.
#include <gtest/gtest.h>

#include "tests/support/test_host.h"

using namespace platform;

namespace {

constexpr uint16_t ZF = 0x0040;

Regs call(uint8_t number, uint16_t ax) {
    Regs r;
    r.ax = ax;
    interrupt(number, r);
    return r;
}

class KeyboardTest : public HostedMachineTest {};

TEST_F(KeyboardTest, BiosReadReturnsCharacterAndScanInQueueOrder) {
    press('a', 0x1E);
    press(0, 0x48);  // Up arrow
    press(0x1B, 0x01);
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x1E61);
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x4800);
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x011B);
    EXPECT_EQ(host.key_waits, 0);
}

TEST_F(KeyboardTest, BiosReadWaitsThroughTheHostUntilAKeyArrives) {
    host.keys = {{'\r', 0x1C}};
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x1C0D);
    EXPECT_EQ(host.key_waits, 1);
    EXPECT_THROW(call(0x16, 0x0000), ProgramExit);  // the script is exhausted
}

TEST_F(KeyboardTest, WithoutAHostAWaitForAKeyEndsTheRun) {
    machine.set_host(nullptr);
    try {
        call(0x21, 0x0700);
        FAIL() << "returned without a key";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_TRUE(e.by_host);
    }
}

TEST_F(KeyboardTest, BiosStatusPeeksWithoutRemoving) {
    Regs r = call(0x16, 0x0100);
    EXPECT_TRUE(r.flags & ZF);
    press('x', 0x2D);
    r = call(0x16, 0x0100);
    EXPECT_FALSE(r.flags & ZF);
    EXPECT_EQ(r.ax, 0x2D78);
    EXPECT_EQ(machine.keys_queued(), 1u);
    EXPECT_EQ(machine.key_tests(), 2u);
}

// A storm of keys must not queue up ahead of the next key for longer than the buffer lasts:
// what arrives at a full buffer is dropped, and reading a key makes room for one more.
TEST_F(KeyboardTest, BufferHoldsFifteenKeysAndDropsWhatArrivesWhenFull) {
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(machine.push_key(uint8_t('a' + i), 0)) << i;
    EXPECT_FALSE(machine.push_key('+', 0x0D));
    EXPECT_FALSE(machine.push_key(0x1B, 0x01));
    EXPECT_EQ(machine.keys_queued(), 15u);
    EXPECT_EQ(call(0x16, 0x0000).al(), 'a');
    EXPECT_TRUE(machine.push_key(0x1B, 0x01));
    EXPECT_FALSE(machine.push_key('+', 0x0D));
    for (int i = 1; i < 15; ++i) EXPECT_EQ(call(0x16, 0x0000).al(), 'a' + i) << i;
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x011B);
    EXPECT_EQ(machine.keys_queued(), 0u);
    EXPECT_EQ(host.key_waits, 0);

    // Ctrl-Break at a full buffer still reaches its handler; only its empty key has no room.
    for (int i = 0; i < 15; ++i) machine.push_key('x', 0x2D);
    machine.ctrl_break();
    EXPECT_EQ(machine.default_breaks(), 1u);
    EXPECT_EQ(machine.keys_queued(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(call(0x16, 0x0000).ax, 0x2D78) << i;
}

TEST_F(KeyboardTest, ConsoleInputGivesExtendedKeysAsZeroThenScanCode) {
    press(0, 0x3B);  // F1
    press('q', 0x10);
    press(0, 0x4D);  // Right arrow
    const uint8_t expected[] = {0x00, 0x3B, 'q', 0x00, 0x4D};
    for (uint8_t e : expected) EXPECT_EQ(call(0x21, 0x0700).al(), e);
    EXPECT_EQ(machine.keys_queued(), 0u);
}

TEST_F(KeyboardTest, ConsoleStatusNeverWaitsAndCountsAPendingScanCode) {
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0x00);
    press(0, 0x50);
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0xFF);
    EXPECT_EQ(call(0x21, 0x0700).al(), 0x00);
    EXPECT_EQ(machine.keys_queued(), 0u);
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0xFF);  // the scan code is still owed
    EXPECT_EQ(call(0x21, 0x0700).al(), 0x50);
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0x00);
    EXPECT_EQ(host.key_waits, 0);
    EXPECT_EQ(call(0x21, 0x0B00).ah(), 0x0B);  // AH untouched
}

TEST_F(KeyboardTest, KeyTestAlarmRingsOnceAtTheCount) {
    machine.set_key_test_alarm(3);
    for (int i = 0; i < 5; ++i) call(0x21, 0x0B00);
    EXPECT_EQ(host.alarms, (std::vector<uint64_t>{3}));
    machine.set_key_test_alarm(7);
    call(0x16, 0x0100);
    call(0x21, 0x0B00);
    EXPECT_EQ(host.alarms, (std::vector<uint64_t>{3, 7}));
    EXPECT_EQ(machine.key_tests(), 7u);
}

// The host's answer to an alarm is part of the test that rang it: a key it pushes there is
// reported by that very call, and by every status call after it until it is read.
TEST_F(KeyboardTest, KeyPushedAtTheAlarmIsSeenByTheTestThatRangIt) {
    host.at_alarm = [this](uint64_t) { press(0x1B, 0x01); };
    machine.set_key_test_alarm(2);
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0x00);
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0xFF);
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0xFF);
    EXPECT_EQ(call(0x21, 0x0700).al(), 0x1B);
    EXPECT_EQ(call(0x21, 0x0B00).al(), 0x00);
    EXPECT_EQ(host.alarms, (std::vector<uint64_t>{2}));
    EXPECT_EQ(machine.key_tests(), 4u);
}

// console_status_tests(n) is n status calls in a row: the same count, the alarm rung at the
// same test (a key pushed there found by it), and an end at the first test that finds a key.
TEST_F(KeyboardTest, StatusTestsInARowAreSingleCallsCountedAtOnce) {
    const struct {
        uint64_t alarm;     // 0: none
        bool key_at_alarm;  // the host pushes a key when the alarm rings
        bool key_waiting;   // a key is queued before the tests
        uint64_t n;
        uint64_t quiet;      // tests that found no key
        uint64_t key_tests;  // counted afterwards
    } cases[] = {
        {0, false, false, 1000, 1000, 1000},  // none rings: counted at once
        {1, false, false, 1000, 1000, 1000},  // the alarm at the first test
        {600, false, false, 1000, 1000, 1000},
        {1000, false, false, 1000, 1000, 1000},  // at the last test
        {600, true, false, 1000, 599, 600},      // the test that rang it finds the key
        {1, true, false, 1000, 0, 1},
        {1001, true, false, 1000, 1000, 1000},  // after the last: not rung
        {0, false, true, 1000, 0, 1},           // a key already waiting: the first finds it
        {0, false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alarm " << c.alarm << ", key at it " << c.key_at_alarm
                                        << ", key waiting " << c.key_waiting);
        Machine fresh;
        set_current(&fresh);
        fresh.set_host(&host);
        host.alarms.clear();
        host.at_alarm = [&](uint64_t) {
            if (c.key_at_alarm) fresh.push_key(0x1B, 0x01);
        };
        if (c.key_waiting) fresh.push_key('a', 0x1E);
        fresh.set_key_test_alarm(c.alarm);
        EXPECT_EQ(console_status_tests(c.n), c.quiet);
        EXPECT_EQ(fresh.key_tests(), c.key_tests);
        const bool rang = c.alarm >= 1 && c.alarm <= c.key_tests;
        EXPECT_EQ(host.alarms, rang ? std::vector<uint64_t>{c.alarm} : std::vector<uint64_t>{});
        fresh.set_host(nullptr);
        set_current(&machine);
    }
    host.at_alarm = nullptr;
}

TEST_F(KeyboardTest, VectorsAreReadAndSetAndStartDistinct) {
    EXPECT_NE(machine.vector(0x1B), machine.vector(0x23));
    EXPECT_NE(machine.vector(0x00), machine.vector(0xFF));
    Regs r;
    r.ax = 0x351B;
    interrupt(0x21, r);
    EXPECT_EQ(uint32_t(r.es) << 16 | r.bx, machine.vector(0x1B));
    r.ax = 0x251B;
    r.ds = 0x1234;
    r.dx = 0x5678;
    interrupt(0x21, r);
    EXPECT_EQ(machine.vector(0x1B), 0x12345678u);
    r = Regs{};
    r.ax = 0x351B;
    interrupt(0x21, r);
    EXPECT_EQ(r.es, 0x1234);
    EXPECT_EQ(r.bx, 0x5678);
}

int g_break_calls = 0;
void on_break() {
    ++g_break_calls;
}

TEST_F(KeyboardTest, CtrlBreakQueuesTheEmptyKeyAndCallsVector1B) {
    // The default vector: DOS's own handler takes the break.
    machine.ctrl_break();
    EXPECT_EQ(machine.default_breaks(), 1u);
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x0000);

    // A program hook gets it instead, and the key still arrives.
    g_break_calls = 0;
    uint32_t saved = machine.vector(0x1B);
    uint32_t hook = handler_address(on_break);
    EXPECT_EQ(handler_address(on_break), hook);
    EXPECT_NE(hook, saved);
    Regs r;
    r.ax = 0x251B;
    r.ds = uint16_t(hook >> 16);
    r.dx = uint16_t(hook);
    interrupt(0x21, r);
    machine.ctrl_break();
    EXPECT_EQ(g_break_calls, 1);
    EXPECT_EQ(machine.default_breaks(), 1u);
    EXPECT_EQ(call(0x21, 0x0700).al(), 0x00);
    EXPECT_EQ(call(0x21, 0x0700).al(), 0x00);

    r.ds = uint16_t(saved >> 16);
    r.dx = uint16_t(saved);
    interrupt(0x21, r);
    machine.ctrl_break();
    EXPECT_EQ(g_break_calls, 1);
    EXPECT_EQ(machine.default_breaks(), 2u);
}

}  // namespace

namespace {

// Keys as the 101-key keyboard's BIOS stores them, read by the old services (00h/01h) and the
// new (10h/11h): 0 where the old services pass the key over.
TEST_F(KeyboardTest, OldServicesGiveTheCodesTheyKnowAndPassOverTheRest) {
    struct Case {
        uint16_t stored, old_code, new_code;
    } cases[] = {
        {0x1E61, 0x1E61, 0x1E61},  // a
        {0x48E0, 0x4800, 0x48E0},  // grey Up: its keypad twin for the old services
        {0xE00D, 0x1C0D, 0xE00D},  // keypad Enter
        {0xE02F, 0x352F, 0xE02F},  // keypad /
        {0x8500, 0, 0x8500},       // F11
        {0x8C00, 0, 0x8C00},       // Alt+F12
        {0x8D00, 0, 0x8D00},       // Ctrl+Up
        {0x1AF0, 0, 0x1A00},       // Alt+[ (the F0h mark taken off)
        {0x00F0, 0x00F0, 0x00F0},  // character F0h typed with Alt and the keypad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Regs store;
        store.ax = 0x0500;
        store.cx = c.stored;
        interrupt(0x16, store);
        EXPECT_EQ(store.al(), 0);
        Regs status = call(0x16, 0x1100);
        EXPECT_FALSE(status.flags & ZF);
        EXPECT_EQ(status.ax, c.new_code);
        status = call(0x16, 0x0100);
        EXPECT_EQ((status.flags & ZF) != 0, c.old_code == 0);
        if (c.old_code != 0) {
            EXPECT_EQ(status.ax, c.old_code);
            EXPECT_EQ(call(0x16, 0x0000).ax, c.old_code);
        }
        EXPECT_EQ(machine.keys_queued(), 0u);  // the old status took a key it passes over
    }
    // The old read waits past the keys it does not know for one it does.
    for (uint16_t stored : {0x8500, 0x1AF0, 0x2062}) {
        Regs store;
        store.ax = 0x0500;
        store.cx = stored;
        interrupt(0x16, store);
    }
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x2062);
}

// A host pushes a key as 10h gives it; the Alt combinations only the 101-key keyboard has get
// the F0h mark, so chaoplot's 00h reads never see them and 21h's reads still do.
TEST_F(KeyboardTest, HostKeysOfThe101KeyKeyboardReachOnlyItsServices) {
    press(0, 0x1A);  // Alt+[
    press(0, 0x86);  // F12
    press(0, 0x48);  // Up, which every keyboard has
    EXPECT_EQ(call(0x16, 0x0000).ax, 0x4800);
    press(0, 0x1A);
    EXPECT_EQ(call(0x16, 0x1000).ax, 0x1A00);
    press(0, 0x1A);
    EXPECT_EQ(call(0x21, 0x0700).al(), 0x00);
    EXPECT_EQ(call(0x21, 0x0700).al(), 0x1A);
}

}  // namespace
