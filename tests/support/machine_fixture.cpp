#include "tests/support/machine_fixture.h"

std::string MachineTest::text_row(int row) const {
    std::string s(80, ' ');
    const uint8_t* t = machine.text_memory();
    for (int c = 0; c < 80; ++c) s[c] = char(t[row * 160 + c * 2]);
    return s;
}

uint8_t MachineTest::text_attr(int column, int row) const {
    return machine.text_memory()[row * 160 + column * 2 + 1];
}

int MachineTest::planar_pixel(int x, int y) const {
    int colour = 0;
    for (int p = 0; p < 4; ++p) {
        uint8_t byte = machine.plane(p)[y * 80 + x / 8];
        if (byte & (0x80 >> (x % 8))) colour |= 1 << p;
    }
    return colour;
}

int MachineTest::page_pixel(uint16_t page, int x, int y) const {
    return machine.plane(x % 4)[uint16_t(page + 80 * y + x / 4)];
}

void MachineTest::type(const std::string& text) {
    // US keyboard scan codes of the printable characters (unshifted and shifted share one).
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
    for (char ch : text) {
        uint8_t scan = 0;
        if (ch == ' ') scan = 0x39;
        if (ch == '\\' || ch == '|') scan = 0x2B;
        for (int r = 0; r < 4 && !scan; ++r) {
            for (int i = 0; rows[r][i]; ++i) {
                if (rows[r][i] == ch || shifted[r][i] == ch) {
                    scan = uint8_t(first[r] + i);
                    break;
                }
            }
        }
        press(uint8_t(ch), scan);
    }
}
