// Helpers for driving the chain programs in tests: the shared test host (its frame limit ends
// the run as the headless launcher's --frames does), a hash of the page on screen, and a
// mouse driver with a scripted reset answer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/machine.h"
#include "tests/support/test_host.h"

// FNV-1a step over the 320x240 page displayed now, pixel by pixel in row order.
inline uint64_t hash_displayed_page(const platform::Machine& machine, uint64_t hash) {
    uint16_t start = machine.displayed_start();
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            hash ^= machine.plane(x % 4)[uint16_t(start + 80 * y + x / 4)];
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}
constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;

// Count of non-zero pixels of a 320x240 page.
// Runs a chain program mouseless for `frames` frames and hashes the page on screen at every
// frame: a whole run pinned down in one number.
inline uint64_t hash_mouseless_run(platform::Machine& machine, int (*entry)(), uint64_t frames) {
    machine.set_mouse_present(false);
    TestHost host;
    host.frame_limit = frames;
    uint64_t hash = FNV_OFFSET;
    host.each_frame = [&](uint64_t) { hash = hash_displayed_page(machine, hash); };
    machine.set_host(&host);
    try {
        entry();
        ADD_FAILURE() << "the run ended by itself";
    } catch (const platform::ProgramExit& e) {
        EXPECT_TRUE(e.by_host);
    }
    machine.set_host(nullptr);
    EXPECT_EQ(machine.frames(), frames);
    return hash;
}

inline int lit_pixels(const platform::Machine& machine, uint16_t page) {
    int lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            lit += machine.plane(x % 4)[uint16_t(page + 80 * y + x / 4)] != 0;
    return lit;
}

// A driver whose reset (function 0) answers with `status` and `buttons`; every other function
// returns with the registers as they were.
inline platform::MouseDriver reset_answering(uint16_t status, uint16_t buttons) {
    return [status, buttons](platform::Regs& r) {
        if (r.ax == 0) {
            r.ax = status;
            r.bx = buttons;
        }
    };
}
