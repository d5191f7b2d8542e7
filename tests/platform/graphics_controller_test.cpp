// The graphics controller's data path at A000h, with expected plane bytes worked out by hand
// from the VGA's documented behaviour: write modes 0-3 with set/reset, rotation, the logical
// functions and the bit mask; the latches a read loads and write mode 1 copies; read modes 0
// and 1; chain-4 addressing; and the block moves, which take the same path byte by byte
// whenever the controller is away from its defaults.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tests/support/machine_fixture.h"
#include "tests/support/pc_calls.h"

using namespace platform;

namespace {

using Planes = std::array<uint8_t, 4>;

void gc(uint8_t index, uint8_t value) {
    port_out16(0x3CE, uint16_t(value << 8 | index));
}

void map_mask(uint8_t planes) {
    port_out16(0x3C4, uint16_t(planes << 8 | 0x02));
}

class GraphicsControllerTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        set_mode(0x12);
    }
    void put(uint16_t offset, Planes bytes) {
        for (int p = 0; p < 4; ++p) machine.plane(p)[offset] = bytes[size_t(p)];
    }
    Planes get(uint16_t offset) const {
        Planes bytes{};
        for (int p = 0; p < 4; ++p) bytes[size_t(p)] = machine.plane(p)[offset];
        return bytes;
    }
};

// One write at offset 0 after a read there has loaded the latches from `before`.
struct WriteCase {
    const char* name;
    Planes before;
    uint8_t set_reset, enable, rotate, mode, bit_mask, planes;
    uint8_t value;
    Planes after;
};

TEST_F(GraphicsControllerTest, EachWriteModeCombinesTheDataTheLatchesAndTheBitMask) {
    const Planes Z{0x00, 0x00, 0x00, 0x00};
    const Planes L{0xAA, 0x55, 0xF0, 0x0F};  // four different latch bytes
    const Planes H{0xFF, 0x0F, 0xF0, 0x00};
    const WriteCase cases[] = {
        // Write mode 0: set/reset on every plane fills with its colour whatever the data.
        {"mode 0 set/reset 05h on all planes",
         Z,
         0x05,
         0x0F,
         0x00,
         0x00,
         0xFF,
         0x0F,
         0x00,
         {0xFF, 0x00, 0xFF, 0x00}},
        {"mode 0 set/reset on planes 0-1 only",
         Z,
         0x0A,
         0x03,
         0x00,
         0x00,
         0xFF,
         0x0F,
         0x3C,
         {0x00, 0xFF, 0x3C, 0x3C}},
        {"mode 0 set/reset under map mask 06h",
         {0x11, 0x22, 0x33, 0x44},
         0x05,
         0x0F,
         0x00,
         0x00,
         0xFF,
         0x06,
         0x00,
         {0x11, 0x00, 0xFF, 0x44}},
        {"mode 0 rotate right 3",
         Z,
         0x00,
         0x00,
         0x03,
         0x00,
         0xFF,
         0x0F,
         0x81,
         {0x30, 0x30, 0x30, 0x30}},
        {"mode 0 bit mask 0Fh keeps the latches' high bits",
         L,
         0x00,
         0x00,
         0x00,
         0x00,
         0x0F,
         0x0F,
         0x00,
         {0xA0, 0x50, 0xF0, 0x00}},
        {"mode 0 AND", H, 0x00, 0x00, 0x08, 0x00, 0xFF, 0x0F, 0x3C, {0x3C, 0x0C, 0x30, 0x00}},
        {"mode 0 OR", H, 0x00, 0x00, 0x10, 0x00, 0xFF, 0x0F, 0x3C, {0xFF, 0x3F, 0xFC, 0x3C}},
        {"mode 0 XOR", H, 0x00, 0x00, 0x18, 0x00, 0xFF, 0x0F, 0x3C, {0xC3, 0x33, 0xCC, 0x3C}},
        {"mode 0 XOR after rotate 1",
         H,
         0x00,
         0x00,
         0x19,
         0x00,
         0xFF,
         0x0F,
         0x3C,
         {0xE1, 0x11, 0xEE, 0x1E}},
        // Write mode 1: the latches, bit mask and data ignored.
        {"mode 1 writes the latches", L, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0F, 0x99, L},
        // Write mode 2: the low four data bits are a colour, one bit per plane.
        {"mode 2 colour 0Ah under bit mask 81h",
         L,
         0x00,
         0x00,
         0x00,
         0x02,
         0x81,
         0x0F,
         0xFA,
         {0x2A, 0xD5, 0x70, 0x8F}},
        {"mode 2 XOR, rotation ignored",
         L,
         0x00,
         0x00,
         0x1D,
         0x02,
         0xFF,
         0x0F,
         0x0F,
         {0x55, 0xAA, 0x0F, 0xF0}},
        // Write mode 3: the set/reset colour where rotated data AND bit mask are set.
        {"mode 3 data 3Ch under bit mask F0h",
         L,
         0x0C,
         0x00,
         0x00,
         0x03,
         0xF0,
         0x0F,
         0x3C,
         {0x8A, 0x45, 0xF0, 0x3F}},
        {"mode 3 rotate 4, enable set/reset ignored",
         Z,
         0x05,
         0x0F,
         0x04,
         0x03,
         0xFF,
         0x0F,
         0x0F,
         {0xF0, 0x00, 0xF0, 0x00}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_mode(0x12);
        put(0, c.before);
        mem_read8(0xA000, 0);  // loads the latches
        gc(0x00, c.set_reset);
        gc(0x01, c.enable);
        gc(0x03, c.rotate);
        gc(0x05, c.mode);
        gc(0x08, c.bit_mask);
        map_mask(c.planes);
        mem_write8(0xA000, 0, c.value);
        EXPECT_EQ(get(0), c.after);
    }
}

TEST_F(GraphicsControllerTest, ReadThenWriteModeOneCopiesAllFourPlanes) {
    put(100, {0x12, 0x34, 0x56, 0x78});
    put(101, {0x9A, 0xBC, 0xDE, 0xF0});
    gc(0x05, 0x01);
    for (uint16_t i = 0; i < 2; ++i) {
        mem_read8(0xA000, uint16_t(100 + i));
        mem_write8(0xA000, uint16_t(200 + i), 0x00);
    }
    EXPECT_EQ(get(200), (Planes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(get(201), (Planes{0x9A, 0xBC, 0xDE, 0xF0}));
    // The latches keep what was read, not what is there now: a write between the read and
    // the copy does not reach them, in whatever write path it takes.
    gc(0x05, 0x00);
    mem_read8(0xA000, 100);
    mem_write8(0xA000, 100, 0xEE);
    gc(0x05, 0x01);
    mem_write8(0xA000, 300, 0x00);
    EXPECT_EQ(get(300), (Planes{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(GraphicsControllerTest, ReadModeZeroAnswersTheReadMapPlane) {
    put(7, {0x11, 0x22, 0x33, 0x44});
    for (uint8_t p = 0; p < 4; ++p) {
        gc(0x04, p);
        EXPECT_EQ(mem_read8(0xA000, 7), 0x11 * (p + 1)) << int(p);
    }
}

TEST_F(GraphicsControllerTest, ReadModeOneSetsTheBitsWhosePixelMatchesTheColourCompare) {
    // Pixel colours, bit 7 (leftmost) to bit 0: F, B, D, 9, E, A, C, 8.
    put(5, {0xF0, 0xCC, 0xAA, 0xFF});
    struct Case {
        uint8_t compare, dont_care, expected;
    };
    const Case cases[] = {
        {0x0F, 0x0F, 0x80}, {0x08, 0x0F, 0x01}, {0x09, 0x0F, 0x10},
        {0x0A, 0x0F, 0x04}, {0x07, 0x0F, 0x00},  // no pixel has colour 7
        {0x08, 0x08, 0xFF},                      // only plane 3 compared, and it is all ones
        {0x00, 0x00, 0xFF},                      // no plane compared
        {0x01, 0x01, 0xF0},                      // plane 0 alone
        {0x02, 0x03, 0x0C},                      // planes 0-1 equal to 0 and 1: colours A and E
    };
    gc(0x05, 0x08);
    for (const Case& c : cases) {
        gc(0x02, c.compare);
        gc(0x07, c.dont_care);
        EXPECT_EQ(mem_read8(0xA000, 5), c.expected)
            << std::hex << int(c.compare) << " " << int(c.dont_care);
    }
    // A read-mode-1 read loads the latches as well.
    gc(0x05, 0x09);  // write mode 1, read mode 1
    mem_write8(0xA000, 6, 0);
    EXPECT_EQ(get(6), (Planes{0xF0, 0xCC, 0xAA, 0xFF}));
}

TEST_F(GraphicsControllerTest, BackAtItsDefaultsTheControllerWritesTheDataAgain) {
    put(0, {0xAA, 0x55, 0xF0, 0x0F});
    mem_read8(0xA000, 0);
    gc(0x08, 0x0F);
    gc(0x03, 0x18);
    gc(0x08, 0xFF);
    gc(0x03, 0x00);
    mem_write8(0xA000, 0, 0x3C);
    EXPECT_EQ(get(0), (Planes{0x3C, 0x3C, 0x3C, 0x3C}));
}

TEST_F(GraphicsControllerTest, BlockMovesTakeTheDataPathOffItsDefaults) {
    // A set/reset fill: the words' value does not matter, the colour does.
    gc(0x00, 0x09);
    gc(0x01, 0x0F);
    mem_fill16(0xA000, 10, 0x1234, 4);
    for (uint16_t o = 10; o < 18; ++o) EXPECT_EQ(get(o), (Planes{0xFF, 0x00, 0x00, 0xFF})) << o;
    EXPECT_EQ(get(18), (Planes{0, 0, 0, 0}));
    gc(0x01, 0x00);
    // A block read leaves the latches at its last byte, which a mode 1 block write copies.
    put(40, {1, 2, 3, 4});
    put(41, {5, 6, 7, 8});
    uint8_t row[2];
    mem_read_block(0xA000, 40, row, 2);
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 5);
    gc(0x05, 0x01);
    const uint8_t any[3] = {0, 0, 0};
    mem_write_block(0xA000, 60, any, 3);
    for (uint16_t o = 60; o < 63; ++o) EXPECT_EQ(get(o), (Planes{5, 6, 7, 8})) << o;
    // Under a bit mask a block write keeps the bits it masks.
    gc(0x05, 0x00);
    gc(0x08, 0xF0);
    mem_read8(0xA000, 63);  // zero latches
    const uint8_t ones[1] = {0xFF};
    mem_write_block(0xA000, 63, ones, 1);
    EXPECT_EQ(get(63), (Planes{0xF0, 0xF0, 0xF0, 0xF0}));
}

TEST_F(GraphicsControllerTest, ChainFourReadsLoadTheLatchesAtTheAddressMultipleOfFour) {
    set_mode(0x13);
    for (uint16_t o = 4; o < 8; ++o) mem_write8(0xA000, o, uint8_t(o - 3));
    EXPECT_EQ(get(4), (Planes{1, 2, 3, 4}));
    EXPECT_EQ(mem_read8(0xA000, 6), 3);
    EXPECT_EQ(machine.latches(), 0x04030201u);
    // Unchained, the picture's bytes stay where chain-4 put them; write mode 1 copies the
    // latches the chained read loaded.
    port_out16(0x3C4, 0x0604);
    gc(0x05, 0x41);
    map_mask(0x0F);
    mem_write8(0xA000, 100, 0);
    EXPECT_EQ(get(100), (Planes{1, 2, 3, 4}));
    // Chained again, the data path applies to the one plane the offset picks.
    port_out16(0x3C4, 0x0E04);
    gc(0x05, 0x40);
    gc(0x00, 0x0F);
    gc(0x01, 0x0F);
    mem_write8(0xA000, 9, 0x00);
    EXPECT_EQ(get(8), (Planes{0, 0xFF, 0, 0}));
}

}  // namespace
