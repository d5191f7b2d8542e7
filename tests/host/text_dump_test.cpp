// The --print-screen dump: the trimmed 25-line screen text in UTF-8 (code page 437 itself:
// cp437_test.cpp).
#include "host/text_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_fixture.h"

namespace {

class TextDumpTest : public MachineTest {};

TEST_F(TextDumpTest, TwentyFiveLinesWithTrailingSpacesTrimmed) {
    uint8_t* t = machine.text_memory();
    for (int i = 0; i < 80 * 25; ++i) t[2 * i] = ' ';
    const char row0[] = "  Hi \x01 there";
    for (int i = 0; row0[i]; ++i) t[2 * i] = uint8_t(row0[i]);
    t[2 * (80 + 79)] = 0xB0;      // last column of row 1: kept
    t[2 * (80 * 24 + 5)] = 0x00;  // a blank glyph trailing on row 24: trimmed
    std::string dump = host::text_screen_utf8(machine);
    std::string expected = "  Hi \xE2\x98\xBA there\n" + std::string(79, ' ') + "\xE2\x96\x91\n";
    for (int row = 2; row < 25; ++row) expected += "\n";
    EXPECT_EQ(dump, expected);
}

}  // namespace
