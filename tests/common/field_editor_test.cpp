// The field editor on chaoplot's field geometry (prompt " " in column 30), its keys, the
// screen it leaves, the limit of the text, and the char_writer hook it draws through.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "planar/planar.h"
#include "tests/support/test_host.h"

namespace {

constexpr int COLUMN = 30;
constexpr int ROW = 5;

// Keys by name in a case table; printable characters stand for themselves.
enum : uint8_t { UP = 0x48, LEFT = 0x4B, RIGHT = 0x4D, DOWN = 0x50 };

class FieldEditor : public HostedMachineTest {
  protected:
    void SetUp() override {
        HostedMachineTest::SetUp();
        set_video_mode(3);
    }

    // A string of keys: '<' Left, '>' Right, '^' Up, 'v' Down, '\b' Backspace, '\r' Enter,
    // '\x1b' Esc, '\x7f' Delete; anything else is typed.
    void keys(const std::string& script) {
        for (char ch : script) {
            switch (ch) {
                case '<':
                    press(0, LEFT);
                    break;
                case '>':
                    press(0, RIGHT);
                    break;
                case '^':
                    press(0, UP);
                    break;
                case 'v':
                    press(0, DOWN);
                    break;
                case '\b':
                    press(8, 0x0E);
                    break;
                case '\r':
                    press(13, 0x1C);
                    break;
                case '\x1b':
                    press(27, 0x01);
                    break;
                case '\x7f':
                    press(0, 0x53);
                    break;
                default:
                    type(std::string(1, ch));
            }
        }
    }
};

TEST_F(FieldEditor, KeysOnAValue) {
    struct Case {
        const char* keys;
        const char* result;  // the buffer afterwards
        const char* shown;   // columns 30 to 40 of the field's row
        int cursor;          // cursor column afterwards
    } cases[] = {
        {"7\r", "7", " 7         ", 32},
        {"<9\r", "1.000009", " 1.000009  ", 39},
        {"^2\r", "2.000000", " 2.000000  ", 32},
        {"v5\r", "1.0000005", " 1.0000005 ", 40},
        {">3\r", "3", " 3         ", 32},
        {"\b\b\r", "1.0000", " 1.0000    ", 37},
        {"<<<\b\r", "1.00000", " 1.00000   ", 38},
        {"42\x1b", "1.000000", " 42        ", 33},
        // Esc after a text longer than the value: the value comes back exactly, with its
        // own terminator (nothing of the longer text after it).
        {"^1234567890123\x1b", "1.000000", " 1234567890", 44},
        {"v45678\x1b", "1.000000", " 1.00000045", 44},
        {"\r", "1.000000", " 1.000000  ", 39},
        {"<<\t\x07\x7f"
         "5\r",
         "1.000050", " 1.000050  ", 38},               // Tab, ^G, Delete swallowed
        {"^\b\b<9\r", "9.000000", " 9.000000  ", 32},  // nothing to remove at position 0
        {">>>v<<^>6\r", "16000000", " 16000000  ", 33},
    };
    for (const Case& c : cases) {
        set_video_mode(3);
        press(0, 0x3B);  // F1 before anything else: swallowed, and not a move
        keys(c.keys);
        char text[80] = "1.000000";
        edit_field(COLUMN, ROW, " ", text);
        EXPECT_STREQ(text, c.result) << "keys " << c.keys;
        EXPECT_EQ(text_row(ROW).substr(COLUMN, 11), c.shown) << "keys " << c.keys;
        EXPECT_EQ(machine.cursor_row(), ROW) << "keys " << c.keys;
        EXPECT_EQ(machine.cursor_col(), c.cursor) << "keys " << c.keys;
        EXPECT_EQ(machine.keys_queued(), 0u);
    }
}

TEST_F(FieldEditor, TypingStopsAtTheLimitOfTheLine) {
    // Prompt of one character: the text may hold 79, in a buffer of 80. Positions from 49 on
    // fall into the next row's cells; the key typed at the limit is shown in the cell of
    // position 79 and kept out of the text.
    std::vector<char> buffer(80 + 8, '#');
    std::strcpy(buffer.data(), "0");
    keys(std::string(79, 'a') + "bc\r");
    edit_field(COLUMN, ROW, " ", buffer.data());
    EXPECT_EQ(std::string(buffer.data()), std::string(79, 'a'));
    for (size_t i = 80; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << i;
    EXPECT_EQ(text_row(ROW).substr(31), std::string(49, 'a'));
    EXPECT_EQ(text_row(ROW + 1).substr(0, 31), std::string(30, 'a') + "c");

    // A full text edited at its end keeps its terminator; inside, a key still overwrites.
    std::strcpy(buffer.data(), std::string(79, 'x').c_str());
    keys("vz<<y\r");
    edit_field(0, 10, " ", buffer.data());
    EXPECT_EQ(std::string(buffer.data()), std::string(77, 'x') + "yx");
    for (size_t i = 80; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << i;
}

TEST_F(FieldEditor, EscRestoresATextLongerThanTheLine) {
    std::string longer(300, 'k');
    std::vector<char> buffer(longer.begin(), longer.end());
    buffer.push_back('\0');
    keys("^zz\x1b");
    edit_field(0, 0, " ", buffer.data());
    EXPECT_EQ(std::string(buffer.data()), longer);
}

std::vector<std::vector<int>> drawn;
void record_cell(int16_t column, int16_t row, int16_t character) {
    drawn.push_back({column, row, character});
}

TEST_F(FieldEditor, DrawsThroughTheHook) {
    EXPECT_EQ(char_writer, &put_char_at);
    drawn.clear();
    char_writer = record_cell;
    keys("\xe9\r");  // a character code above 127 is printable too
    char text[80] = "ab";
    edit_field(3, 2, ">:", text);
    char_writer = put_char_at;

    const std::vector<std::vector<int>> expected = {
        {3, 2, '>'},  {4, 2, ':'}, {5, 2, 'a'}, {6, 2, 'b'},  // prompt and text
        {5, 2, ' '},  {6, 2, ' '}, {4, 2, ':'},               // the first key clears the field
        {5, 2, 0xE9},
    };
    EXPECT_EQ(drawn, expected);
    EXPECT_STREQ(text, "\xe9");
    EXPECT_EQ(text_row(2), std::string(80, ' '));  // nothing reached the screen directly
}

// Left and Backspace act down to position 0 itself: from position 1 they still move or
// remove the first character. "1.000000" has 8 characters, so eight Lefts reach position 0.
TEST_F(FieldEditor, LeftAndBackspaceReachTheFirstPosition) {
    struct Case {
        const char* keys;
        const char* result;
    } cases[] = {
        {"<<<<<<<<9\r", "9.000000"},
        {"<<<<<<<<<9\r", "9.000000"},  // a ninth Left at 0 does nothing
        {"^>\b\r", ".000000"},         // Backspace at position 1 removes the 1
        {"\b\b\b\b\b\b\b\b\r", ""},    // the whole text, one character at a time
        {"\b\b\b\b\b\b\b\b\b7\r", "7"},
    };
    for (const Case& c : cases) {
        set_video_mode(3);
        keys(c.keys);
        char text[80] = "1.000000";
        edit_field(COLUMN, ROW, " ", text);
        EXPECT_STREQ(text, c.result) << "keys " << c.keys;
        EXPECT_EQ(text_row(ROW).substr(COLUMN + 1, 8),
                  (c.result + std::string(8, ' ')).substr(0, 8))
            << "keys " << c.keys;
    }
}

}  // namespace
