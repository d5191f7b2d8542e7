// Console streams: standard output through the teletype at the BIOS cursor (line breaks,
// wrap after column 79, scrolling), the cursor services, standard error and program exit.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_fixture.h"
#include "tests/support/test_host.h"

using namespace platform;

namespace {

void set_cursor(int row, int col) {
    Regs r;
    r.ax = 0x0200;
    r.set_dh(uint8_t(row));
    r.set_dl(uint8_t(col));
    interrupt(0x10, r);
}

class ConsoleTest : public MachineTest {};

TEST_F(ConsoleTest, OutputGoesToTheCursorAndALineBreakStartsTheNextRow) {
    set_cursor(3, 10);
    con_printf("x=%d\n%s", 42, "next");
    EXPECT_EQ(text_row(3).substr(10, 4), "x=42");
    EXPECT_EQ(text_row(4).substr(0, 4), "next");
    EXPECT_EQ(machine.cursor_row(), 4);
    EXPECT_EQ(machine.cursor_col(), 4);
    EXPECT_EQ(machine.crtc_reg(0x0E) << 8 | machine.crtc_reg(0x0F), 4 * 80 + 4);
    EXPECT_EQ(text_attr(10, 3), 0x07);  // the teletype keeps the cell's attribute
}

TEST_F(ConsoleTest, ControlCharactersAndColumn79Wrap) {
    set_cursor(0, 78);
    con_write("ab", 2);
    EXPECT_EQ(text_row(0).substr(78), "ab");
    EXPECT_EQ(machine.cursor_row(), 1);
    EXPECT_EQ(machine.cursor_col(), 0);
    con_write("xyz\b\bQ\a\rS", 9);
    EXPECT_EQ(text_row(1).substr(0, 3), "SQz");
    EXPECT_EQ(machine.cursor_col(), 1);
    set_cursor(1, 0);
    con_write("\b", 1);  // backspace stops at column 0
    EXPECT_EQ(machine.cursor_col(), 0);
}

TEST_F(ConsoleTest, OutputBelowRow24ScrollsTheScreen) {
    machine.text_memory()[0] = 'T';  // row 0, scrolled away
    machine.text_memory()[160] = 'U';
    set_cursor(24, 0);
    machine.text_memory()[24 * 160 + 1] = 0x1E;
    con_printf("last\nnew");
    EXPECT_EQ(text_row(0)[0], 'U');
    EXPECT_EQ(text_row(23).substr(0, 4), "last");
    EXPECT_EQ(text_attr(0, 23), 0x1E);
    EXPECT_EQ(text_row(24), "new" + std::string(77, ' '));
    EXPECT_EQ(text_attr(5, 24), 0x07);
    EXPECT_EQ(machine.cursor_row(), 24);
    // Wrapping in the last row scrolls too.
    set_cursor(24, 79);
    con_write("!", 1);
    EXPECT_EQ(text_row(23)[79], '!');
    EXPECT_EQ(machine.cursor_row(), 24);
    EXPECT_EQ(machine.cursor_col(), 0);
}

// The BIOS keeps any position it is given (a 480-line mode has 30 rows, and a program may park
// the cursor off the screen); another page's cursor is kept apart in the data area.
TEST_F(ConsoleTest, CursorServicesKeepAnyPositionAndEachPagesOwn) {
    set_cursor(5, 6);
    Regs r;
    r.ax = 0x0200;
    r.bx = 0x0100;  // page 1
    r.dx = 0x0101;
    interrupt(0x10, r);
    r = Regs{};
    r.ax = 0x0300;
    interrupt(0x10, r);
    EXPECT_EQ(r.dh(), 5);
    EXPECT_EQ(r.dl(), 6);
    EXPECT_EQ(r.cx, 0x0607);  // the cursor type the mode set leaves, in 8-line terms
    r = Regs{};
    r.ax = 0x0300;
    r.bx = 0x0100;
    interrupt(0x10, r);
    EXPECT_EQ(r.dx, 0x0101);

    set_cursor(26, 3);
    EXPECT_EQ(machine.cursor_row(), 26);
    EXPECT_EQ(mem_read8(0x40, 0x51), 26);  // the data area's row of page 0
    EXPECT_EQ(mem_read8(0x40, 0x50), 3);
    con_write("Q", 1);  // written where the cell falls, past the screen, which then scrolls
    EXPECT_EQ(mem_read8(0xB800, (26 * 80 + 3) * 2), 'Q');
    EXPECT_EQ(machine.cursor_row(), 24);
}

TEST_F(ConsoleTest, StandardErrorGoesToTheHostAndExitThrows) {
    TestHost host;
    machine.set_host(&host);
    err_printf("Unable: %li bytes\n%s\n", 153604L, "Not enough memory");
    EXPECT_EQ(host.stderr_text, "Unable: 153604 bytes\nNot enough memory\n");
    EXPECT_EQ(text_row(0), std::string(80, ' '));
    std::string long_text(1000, 'z');
    err_printf("%s", long_text.c_str());
    EXPECT_EQ(host.stderr_text.substr(host.stderr_text.size() - 1000), long_text);
    machine.set_host(nullptr);
    try {
        exit_program(3);
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 3);
        EXPECT_FALSE(e.by_host);
        return;
    }
    FAIL() << "exit_program returned";
}

}  // namespace
