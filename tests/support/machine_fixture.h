// A fresh emulated PC per test, made current for the libraries under test, with helpers to
// read what its screen holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/machine.h"

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { platform::set_current(&machine); }
    void TearDown() override { platform::set_current(nullptr); }

    // Text row as 80 CP437 characters (attributes dropped).
    std::string text_row(int row) const;
    uint8_t text_attr(int column, int row) const;
    // Colour 0..15 of a pixel of the planar 640x480 screen (80 bytes a row in each plane).
    int planar_pixel(int x, int y) const;
    // Colour byte of a pixel of an unchained page: plane x mod 4, offset page + 80 y + x / 4.
    int page_pixel(uint16_t page, int x, int y) const;
    // Queue keys as typed: printable characters with their US scan codes.
    void type(const std::string& text);
    virtual void press(uint8_t character, uint8_t scan) { machine.push_key(character, scan); }

    platform::Machine machine;
};
