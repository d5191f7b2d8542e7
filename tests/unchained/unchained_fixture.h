// A machine switched to the chain programs' 320x240 unchained screen, and a look at which
// pixels of a page are lit.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "planar/planar.h"
#include "tests/support/machine_fixture.h"
#include "unchained/display.h"

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

class UnchainedTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        for (int r = 0; r < 240; ++r) row_offset[r] = uint16_t(80 * r);
        set_video_mode(0x13);
        unchain_display();
        set_vertical_mode(5);
        clear_display_memory();
    }

    // Every pixel of the page with a colour other than 0.
    PixelSet lit_pixels(uint16_t page) const {
        PixelSet lit;
        for (int p = 0; p < 4; ++p) {
            const uint8_t* plane = machine.plane(p);
            for (int y = 0; y < 240; ++y)
                for (int column = 0; column < 80; ++column)
                    if (plane[uint16_t(page + 80 * y + column)] != 0)
                        lit.insert({4 * column + p, y});
        }
        return lit;
    }

    // Every plane byte set to `value`, bypassing the VGA.
    void fill_memory(uint8_t value) {
        for (int p = 0; p < 4; ++p)
            for (int o = 0; o < 65536; ++o) machine.plane(p)[o] = value;
    }
};
