// VGA register model: CRT controller write protection and the start-address latch, the
// attribute controller's flip-flop, miscellaneous output, the DAC ports and their one address
// register, and unknown ports.
#include <gtest/gtest.h>

#include <array>

#include "tests/support/machine_fixture.h"
#include "tests/support/pc_calls.h"
#include "tests/support/test_host.h"

using namespace platform;

namespace {

class RegistersTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        set_mode(0x13);
    }
};

TEST_F(RegistersTest, ProtectionBitOf11hLocksRegisters00hTo07h) {
    ASSERT_TRUE(machine.crtc_reg(0x11) & 0x80);  // mode 13h leaves it set
    uint8_t before[8];
    for (uint8_t i = 0; i < 8; ++i) before[i] = machine.crtc_reg(i);
    for (uint8_t i = 0; i < 7; ++i) {
        crtc(i, 0x5A);
        EXPECT_EQ(machine.crtc_reg(i), before[i]) << int(i);
    }
    // 07h keeps only its line compare bit 8 writable.
    crtc(0x07, 0x00);
    EXPECT_EQ(machine.crtc_reg(0x07), 0x0F);  // 1Fh with bit 4 cleared
    crtc(0x07, 0xFF);
    EXPECT_EQ(machine.crtc_reg(0x07), 0x1F);
    crtc(0x08, 0x05);  // not protected
    EXPECT_EQ(machine.crtc_reg(0x08), 0x05);

    crtc(0x11, 0x0E);
    crtc(0x06, 0x5A);
    crtc(0x07, 0xA5);
    EXPECT_EQ(machine.crtc_reg(0x06), 0x5A);
    EXPECT_EQ(machine.crtc_reg(0x07), 0xA5);
    port_out8(0x3D4, 0x06);
    EXPECT_EQ(port_in8(0x3D5), 0x5A);
}

TEST_F(RegistersTest, StartAddressTakesEffectAtTheNextRetraceStart) {
    TestHost host;
    machine.set_host(&host);
    crtc(0x0C, 0x80);
    crtc(0x0D, 0x10);
    EXPECT_EQ(machine.displayed_start(), 0x0000);
    wait_retrace();
    EXPECT_EQ(machine.displayed_start(), 0x8010);
    // Written during the retrace: still the old page until the next one starts.
    crtc(0x0C, 0x00);
    crtc(0x0D, 0x00);
    EXPECT_EQ(machine.displayed_start(), 0x8010);
    host.clock_ns += 5'000'000;  // into the display period of the same frame
    EXPECT_EQ(machine.displayed_start(), 0x8010);
    host.clock_ns += 10'000'000;  // a retrace start has gone by, unseen by any read
    EXPECT_EQ(machine.displayed_start(), 0x0000);
    machine.set_host(nullptr);
}

TEST_F(RegistersTest, ReadingInputStatusResetsTheAttributeFlipFlop) {
    // Colour addressing: 3DAh resets it.
    port_out8(0x3C0, 0x01);  // index 01h, flip-flop now on data
    port_in8(0x3DA);
    port_out8(0x3C0, 0x33);  // taken as an index again: 13h with the display enabled
    port_out8(0x3C0, 0x04);
    EXPECT_EQ(machine.attr_reg(0x13), 0x04);
    EXPECT_EQ(machine.attr_reg(0x01), 0x01);
    EXPECT_EQ(port_in8(0x3C0), 0x33);
    EXPECT_EQ(port_in8(0x3C1), 0x04);

    // Mono addressing (misc bit 0 clear): 3BAh is input status 1 and resets it.
    port_out8(0x3C2, 0x62);
    EXPECT_EQ(port_in8(0x3CC), 0x62);
    port_out8(0x3C0, 0x02);
    port_in8(0x3BA);
    port_out8(0x3C0, 0x05);
    port_out8(0x3C0, 0x2A);
    EXPECT_EQ(machine.attr_reg(0x05), 0x2A);
    EXPECT_EQ(machine.attr_reg(0x02), 0x02);
    // ... and the CRT controller moves to 3B4h/3B5h.
    port_out16(0x3B4, 0x3308);
    EXPECT_EQ(machine.crtc_reg(0x08), 0x33);
    EXPECT_EQ(port_in8(0x3D5), 0xFF);
}

TEST_F(RegistersTest, DacPortsWriteAndReadEntriesAsTriples) {
    port_out8(0x3C8, 0xFE);
    for (uint8_t v : {0x01, 0x02, 0x43, 0x04, 0x05, 0x06}) port_out8(0x3C9, v);
    uint8_t r, g, b;
    machine.dac_entry(0xFE, r, g, b);
    EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{0x01, 0x02, 0x03}));
    machine.dac_entry(0xFF, r, g, b);
    EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{0x04, 0x05, 0x06}));
    port_out8(0x3C7, 0xFF);
    EXPECT_EQ(port_in8(0x3C9), 0x04);
    EXPECT_EQ(port_in8(0x3C9), 0x05);
    EXPECT_EQ(port_in8(0x3C9), 0x06);
    EXPECT_EQ(port_in8(0x3C9), 0x00);  // wrapped on to entry 0, black
}

TEST_F(RegistersTest, IndexPortsReadBackAndUnknownPortsReadFF) {
    port_out8(0x3C4, 0x02);
    EXPECT_EQ(port_in8(0x3C4), 0x02);
    EXPECT_EQ(port_in8(0x3C5), 0x0F);
    port_out16(0x3CE, 0x0305);
    EXPECT_EQ(port_in8(0x3CE), 0x05);
    EXPECT_EQ(port_in8(0x3CF), 0x03);
    for (uint16_t port : {0x0060, 0x03B5, 0x03BA, 0x03D0, 0x03FF}) EXPECT_EQ(port_in8(port), 0xFF);
    port_out8(0x0060, 0x12);  // ignored without effect
}

// The DAC has one address register behind 3C7h and 3C8h: reading entries moves the address
// 3C8h reads back, and a write address set after a read address starts writing there.
// The DAC reads ahead: 3C7h = n puts entry n in its holding register and the address at
// n + 1; each whole entry read reads the next ahead and steps the address again.
TEST_F(RegistersTest, DacReadAndWriteShareOneAddressRegister) {
    port_out8(0x3C7, 0x10);
    EXPECT_EQ(port_in8(0x3C7), 0x03);  // reading
    EXPECT_EQ(port_in8(0x3C8), 0x11);
    for (int c = 0; c < 3; ++c) port_in8(0x3C9);
    EXPECT_EQ(port_in8(0x3C8), 0x12);
    port_in8(0x3C9);  // one component into entry 11h, read ahead already
    EXPECT_EQ(port_in8(0x3C8), 0x12);
    port_out8(0x3C8, 0x20);
    EXPECT_EQ(port_in8(0x3C7), 0x00);  // writing
    for (uint8_t v : {0x11, 0x22, 0x33}) port_out8(0x3C9, v);
    EXPECT_EQ(port_in8(0x3C8), 0x21);
    // A partial triplet changes nothing; the next address write starts a new one.
    uint8_t r, g, b;
    machine.dac_entry(0x21, r, g, b);
    const std::array<uint8_t, 3> before{r, g, b};
    port_out8(0x3C9, 0x3F);
    port_out8(0x3C9, 0x3F);
    port_out8(0x3C8, 0x22);
    machine.dac_entry(0x21, r, g, b);
    EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), before);
    port_out8(0x3C7, 0x20);
    EXPECT_EQ(port_in8(0x3C9), 0x11);
    EXPECT_EQ(port_in8(0x3C9), 0x22);
    EXPECT_EQ(port_in8(0x3C9), 0x33);
    EXPECT_EQ(port_in8(0x3C8), 0x22);
    // A data read while writing reads the entry at the address, counted with the writes.
    port_out8(0x3C8, 0x20);
    EXPECT_EQ(port_in8(0x3C9), 0x11);
    EXPECT_EQ(port_in8(0x3C9), 0x22);
    EXPECT_EQ(port_in8(0x3C9), 0x33);
    EXPECT_EQ(port_in8(0x3C8), 0x21);
}

}  // namespace
