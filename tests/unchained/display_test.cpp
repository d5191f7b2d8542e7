// The unchained screen: start-up register values, the timing record, page showing, clearing,
// single pixels and the retrace wait.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_host.h"
#include "tests/unchained/unchained_fixture.h"

namespace {

struct RegisterValue {
    uint8_t index;
    uint8_t value;
};

// Snapshot of CRT controller registers 00h-18h.
std::array<uint8_t, 0x19> crtc_snapshot(const platform::Machine& m) {
    std::array<uint8_t, 0x19> regs{};
    for (int i = 0; i < 0x19; ++i) regs[i] = m.crtc_reg(uint8_t(i));
    return regs;
}

}  // namespace

TEST_F(UnchainedTest, StartUpLeavesThe480LineUnchainedRegisters) {
    const RegisterValue crtc[] = {// vertical timing for 480 lines
                                  {0x06, 0x0B},
                                  {0x07, 0x3E},
                                  {0x09, 0x41},
                                  {0x10, 0xEA},
                                  {0x11, 0x8C},
                                  {0x12, 0xDF},
                                  {0x15, 0xE7},
                                  {0x16, 0x04},
                                  // byte addressing, doubleword off
                                  {0x14, 0x00},
                                  {0x17, 0xE3},
                                  // horizontal timing and line compare as mode 13h left them
                                  {0x00, 0x5F},
                                  {0x01, 0x4F},
                                  {0x02, 0x50},
                                  {0x03, 0x82},
                                  {0x04, 0x54},
                                  {0x05, 0x80},
                                  {0x18, 0xFF}};
    for (const RegisterValue& r : crtc)
        EXPECT_EQ(machine.crtc_reg(r.index), r.value) << "CRTC " << std::hex << int(r.index);
    EXPECT_EQ(machine.misc_output(), 0xE3);
    EXPECT_EQ(machine.seq_reg(0x04), 0x06);  // chain 4 off
    EXPECT_EQ(machine.seq_reg(0x00), 0x03);  // out of reset
    EXPECT_TRUE(machine.interrupts_enabled());
}

TEST_F(UnchainedTest, VerticalModeSetsTheRowsShown) {
    struct Case {
        int16_t mode;
        int rows;
    };
    for (Case c : {Case{5, 240}, Case{2, 120}}) {
        SCOPED_TRACE(c.mode);
        set_vertical_mode(c.mode);
        clear_display_memory();
        // The last row shown is white; the row after it, where there is one, must stay hidden.
        for (int16_t x = 0; x < 320; ++x) {
            put_page_pixel(0, x, int16_t(c.rows - 1), 15);
            if (c.rows < 240) put_page_pixel(0, x, int16_t(c.rows), 14);
        }
        platform::Frame frame;
        machine.scan_out(frame);
        ASSERT_EQ(frame.width, 320);
        ASSERT_GT(frame.height, 0);
        // Column 0 from top to bottom: black, then the white row's band, nothing else.
        std::vector<uint32_t> runs;
        std::vector<int> lengths;
        for (int y = 0; y < frame.height; ++y) {
            uint32_t px = frame.pixels[size_t(y) * size_t(frame.width)];
            if (runs.empty() || runs.back() != px) {
                runs.push_back(px);
                lengths.push_back(0);
            }
            ++lengths.back();
        }
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(frame.height / lengths[1], c.rows);
        EXPECT_EQ(frame.height % lengths[1], 0);
    }
}

TEST_F(UnchainedTest, OutOfRangeVerticalModeChangesNothing) {
    auto before = crtc_snapshot(machine);
    for (int16_t n : {int16_t(-1), int16_t(6), int16_t(-32768), int16_t(300)}) {
        set_vertical_mode(n);
        EXPECT_EQ(crtc_snapshot(machine), before) << n;
        EXPECT_EQ(machine.misc_output(), 0xE3) << n;
    }
}

TEST_F(UnchainedTest, TimingReadThenWriteChangesNothing) {
    for (int16_t mode : {int16_t(0x03), int16_t(0x12), int16_t(0x13)}) {
        SCOPED_TRACE(mode);
        set_video_mode(mode);
        auto before = crtc_snapshot(machine);
        uint64_t frames = machine.frames();
        CrtcTiming t;
        read_crtc_timing(t);
        write_crtc_timing(t);
        EXPECT_EQ(crtc_snapshot(machine), before);
        // The retrace it waited for came with interrupts off, so no frame was counted.
        EXPECT_EQ(machine.frames(), frames);
        EXPECT_TRUE(machine.interrupts_enabled());
        EXPECT_EQ(machine.seq_reg(0x00), 0x03);
    }
}

TEST_F(UnchainedTest, WrittenTimingLandsInItsRegistersAndReadsBack) {
    // Each vertical field gets a different combination of bits 8 and 9, and junk above its
    // width that must be ignored.
    CrtcTiming t{};
    t.horizontal_display_end = 0xFF4F;
    t.horizontal_blank_start = 0x0150;
    t.horizontal_retrace_start = 0x0054;
    t.horizontal_retrace_end = 0xFFF5;  // 5 bits: 15h
    t.horizontal_blank_end = 0xFFEA;    // 6 bits: 2Ah, bit 5 to 05h bit 7
    t.horizontal_total = 0x005F;
    t.line_compare = 0xFEAA;            // 2AAh: bit 9 only
    t.vertical_display_end = 0x0155;    // bit 8 only
    t.vertical_blank_start = 0x03C3;    // bits 8 and 9
    t.vertical_retrace_start = 0x023C;  // bit 9 only
    t.vertical_retrace_end = 0xFFF9;    // 4 bits: 9
    t.vertical_blank_end = 0x0177;
    t.vertical_total = 0x01F0;  // bit 8 only
    uint8_t r03 = machine.crtc_reg(0x03), r05 = machine.crtc_reg(0x05);
    uint8_t r09 = machine.crtc_reg(0x09), r11 = machine.crtc_reg(0x11);
    write_crtc_timing(t);

    const RegisterValue expected[] = {{0x00, 0x5F},
                                      {0x01, 0x4F},
                                      {0x02, 0x50},
                                      {0x04, 0x54},
                                      {0x03, uint8_t((r03 & 0xE0) | 0x0A)},
                                      {0x05, uint8_t((r05 & 0x60) | 0x80 | 0x15)},
                                      {0x06, 0xF0},
                                      {0x07, 0x8B},
                                      {0x09, uint8_t((r09 & 0x9F) | 0x60)},
                                      {0x10, 0x3C},
                                      {0x11, uint8_t((r11 & 0xF0) | 0x80 | 0x09)},
                                      {0x12, 0x55},
                                      {0x15, 0xC3},
                                      {0x16, 0x77},
                                      {0x18, 0xAA}};
    for (const RegisterValue& r : expected)
        EXPECT_EQ(machine.crtc_reg(r.index), r.value) << "CRTC " << std::hex << int(r.index);

    CrtcTiming back;
    read_crtc_timing(back);
    EXPECT_EQ(back.horizontal_display_end, 0x4F);
    EXPECT_EQ(back.horizontal_blank_start, 0x50);
    EXPECT_EQ(back.horizontal_retrace_start, 0x54);
    EXPECT_EQ(back.horizontal_retrace_end, 0x15);
    EXPECT_EQ(back.horizontal_blank_end, 0x2A);
    EXPECT_EQ(back.horizontal_total, 0x5F);
    EXPECT_EQ(back.line_compare, 0x2AA);
    EXPECT_EQ(back.vertical_display_end, 0x155);
    EXPECT_EQ(back.vertical_blank_start, 0x3C3);
    EXPECT_EQ(back.vertical_retrace_start, 0x23C);
    EXPECT_EQ(back.vertical_retrace_end, 0x9);
    EXPECT_EQ(back.vertical_blank_end, 0x77);
    EXPECT_EQ(back.vertical_total, 0x1F0);
}

TEST_F(UnchainedTest, ShowPageSetsStartAndPanning) {
    struct Case {
        int16_t mode;  // 13h has 8-dot characters, 3 has 9-dot ones
        uint16_t start;
        int16_t pan;
        uint8_t start_high, start_low, byte_pan, pixel_pan;
    };
    const Case cases[] = {
        {0x13, 0x8000, 0, 0x80, 0x00, 0, 0},
        {0x13, 0x1234, 9, 0x12, 0x34, 1, 1},
        {0x13, 0x00FF, 31, 0x00, 0xFF, 3, 7},
        {0x03, 0x0000, 10, 0x00, 0x00, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        set_video_mode(c.mode);
        set_preset_row_scan(0x15);  // row scan bits must survive the byte panning
        show_page(c.start, c.pan);
        EXPECT_EQ(machine.crtc_reg(0x0C), c.start_high);
        EXPECT_EQ(machine.crtc_reg(0x0D), c.start_low);
        EXPECT_EQ(machine.crtc_reg(0x08), 0x15 | c.byte_pan << 5);
        EXPECT_EQ(machine.attr_reg(0x13), c.pixel_pan);
        // The monitor takes the new start at the next retrace.
        wait_vertical_retrace();
        EXPECT_EQ(machine.displayed_start(), c.start);
    }
}

TEST_F(UnchainedTest, PresetRowScanKeepsTheTopBits) {
    show_page(0, 31);  // byte panning 3: bits 5-6 of 08h
    set_preset_row_scan(0x3F);
    EXPECT_EQ(machine.crtc_reg(0x08), 0x7F);
    set_preset_row_scan(0);
    EXPECT_EQ(machine.crtc_reg(0x08), 0x60);
}

TEST_F(UnchainedTest, ClearPageZeroesExactlyThePage) {
    // Page 8000h is the chain programs' second page; F000h wraps past the end of the segment.
    for (uint16_t page : {uint16_t(0x8000), uint16_t(0xF000)}) {
        SCOPED_TRACE(page);
        fill_memory(0x5A);
        platform::port_out16(0x3C4, 0x0102);  // a single plane, which clear_page must widen
        clear_page(page);
        EXPECT_EQ(machine.seq_reg(0x02) & 0x0F, 0x0F);
        int wrong = 0;
        for (int p = 0; p < 4; ++p) {
            for (int o = 0; o < 65536; ++o) {
                bool in_page = uint16_t(o - page) < 19200;
                if (machine.plane(p)[o] != (in_page ? 0 : 0x5A)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(UnchainedTest, ClearDisplayMemoryZeroesAllPlanes) {
    fill_memory(0x5A);
    platform::port_out16(0x3C4, 0x0402);
    clear_display_memory();
    EXPECT_EQ(machine.seq_reg(0x02) & 0x0F, 0x0F);
    int non_zero = 0;
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 65536; ++o) non_zero += machine.plane(p)[o] != 0;
    EXPECT_EQ(non_zero, 0);
}

TEST_F(UnchainedTest, PutPagePixelWritesOneByteOfOnePlane) {
    struct Case {
        uint16_t page;
        int16_t x, y;
        int plane;
        uint16_t offset;
    };
    const Case cases[] = {{0, 5, 1, 1, 81}, {0x8000, 319, 239, 3, 0x8000 + 239 * 80 + 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        clear_display_memory();
        put_page_pixel(c.page, c.x, c.y, 0x1C7);  // only the low byte is a colour
        EXPECT_EQ(machine.seq_reg(0x02) & 0x0F, 1 << c.plane);
        for (int p = 0; p < 4; ++p) {
            for (int o = 0; o < 65536; ++o) {
                bool target = p == c.plane && o == c.offset;
                ASSERT_EQ(machine.plane(p)[o], target ? 0xC7 : 0) << p << " " << o;
            }
        }
    }
}

TEST_F(UnchainedTest, PutPagePixelOffTheScreenWritesNothing) {
    const int16_t points[][2] = {{-1, 0}, {320, 0}, {0, -1}, {0, 240}, {-32768, 32767}};
    for (auto& pt : points) put_page_pixel(0x8000, pt[0], pt[1], 15);
    int non_zero = 0;
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 65536; ++o) non_zero += machine.plane(p)[o] != 0;
    EXPECT_EQ(non_zero, 0);
}

TEST_F(UnchainedTest, RetraceWaitInsideARetraceWaitsForTheNextOne) {
    TestHost host;
    machine.set_host(&host);
    wait_vertical_retrace();  // now just inside a retrace
    uint64_t start = host.clock_ns;
    uint64_t frames = machine.frames();
    wait_vertical_retrace();
    // One whole frame of the 480-line timing (525 lines of 800 dots at 25.175 MHz).
    EXPECT_NEAR(double(host.clock_ns - start), 16683217.0, 1000.0);
    EXPECT_EQ(machine.frames(), frames + 1);
    machine.set_host(nullptr);
}
