// Fuzz target: draw_clipped_line on the unchained 320x240 screen with any page offset, any
// 16-bit end points, either end order and any colour. Display memory starts filled with a
// value other than the colour; afterwards nothing outside the page's 19,200 bytes (offsets
// wrapping at 64 KB) may have changed in any plane, every pixel drawn must hold the colour
// and lie on the segment as given (within its bounding box and at most 3 pixels across it,
// the rounding of two clips and of the line), and no more pixels may be lit than the whole
// segment has.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "planar/planar.h"
#include "platform/machine.h"
#include "unchained/display.h"
#include "unchained/lines.h"

// The checks are the harness's own work: kept out of the coverage that guides the fuzzer.
#define HARNESS __attribute__((no_sanitize("coverage")))

namespace {

constexpr size_t PLANE = 65536;
constexpr uint32_t PAGE_BYTES = 240 * 80;

int16_t read_i16(const uint8_t* at) {
    return int16_t(uint16_t(at[0] | at[1] << 8));
}

// Any 16-bit value, or one within 64 of the screen's extent on this axis.
int16_t coordinate(const uint8_t* at, bool near, int extent) {
    const int16_t raw = read_i16(at);
    return near ? int16_t(uint16_t(raw) % (extent + 128) - 64) : raw;
}

[[noreturn]] void fail(const char* what, int x1, int y1, int x2, int y2, unsigned page, int x,
                       int y) {
    std::fprintf(stderr, "segment (%d,%d)-(%d,%d) page %04X: %s at (%d,%d)\n", x1, y1, x2, y2, page,
                 what, x, y);
    std::abort();
}

// Nothing outside the page changed; every changed byte is a pixel of the segment in its
// colour; no more pixels than the segment has.
HARNESS void check(const platform::Machine& machine, uint16_t page, int16_t x1, int16_t y1,
                   int16_t x2, int16_t y2, uint8_t ink, uint8_t paper) {
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const int64_t major = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    int64_t lit = 0;
    for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = machine.plane(p);
        // Outside the page: one run of offsets from page + 19200 round to page.
        const uint16_t rest = uint16_t(page + PAGE_BYTES);
        for (uint32_t k = 0; k < PLANE - PAGE_BYTES; ++k) {
            if (plane[uint16_t(rest + k)] != paper) {
                fail("a byte outside the page (plane, offset)", x1, y1, x2, y2, page, p,
                     int(uint16_t(rest + k)));
            }
        }
        for (uint32_t in_page = 0; in_page < PAGE_BYTES; ++in_page) {
            const uint8_t byte = plane[uint16_t(page + in_page)];
            if (byte == paper) continue;
            const int x = int(in_page % 80) * 4 + p, y = int(in_page / 80);
            if (byte != ink) fail("a pixel not in the colour", x1, y1, x2, y2, page, x, y);
            if (x < std::min(x1, x2) - 1 || x > std::max(x1, x2) + 1 || y < std::min(y1, y2) - 1 ||
                y > std::max(y1, y2) + 1)
                fail("a pixel outside the segment's box", x1, y1, x2, y2, page, x, y);
            const int64_t across = dy * (x - x1) - dx * (y - y1);
            if ((across < 0 ? -across : across) > 3 * major)
                fail("a pixel off the segment", x1, y1, x2, y2, page, x, y);
            ++lit;
        }
    }
    if (lit > major) fail("more pixels than the segment has", x1, y1, x2, y2, page, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t OP_BYTES = 13;
    static platform::Machine machine;  // the mode set below puts its registers back
    platform::set_current(&machine);
    for (int r = 0; r < 240; ++r) row_offset[r] = uint16_t(80 * r);
    set_video_mode(0x13);
    unchain_display();
    set_vertical_mode(5);

    for (size_t at = 0; at + OP_BYTES <= size; at += OP_BYTES) {
        const uint8_t* o = data + at;
        const LineOrder order = (o[0] & 1) ? LineOrder::REVERSED : LineOrder::FORWARD;
        const uint16_t page = uint16_t(o[1] | o[2] << 8);
        // Bit 1 of the first byte brings the points near the screen, where its edges are.
        const bool near = o[0] & 2;
        const int16_t x1 = coordinate(o + 3, near, 320), y1 = coordinate(o + 5, near, 240);
        const int16_t x2 = coordinate(o + 7, near, 320), y2 = coordinate(o + 9, near, 240);
        const int16_t colour = read_i16(o + 11);
        const uint8_t ink = uint8_t(colour);
        const uint8_t paper = uint8_t(~ink);
        for (int p = 0; p < 4; ++p) std::memset(machine.plane(p), paper, PLANE);

        draw_clipped_line(page, x1, y1, x2, y2, colour, order);

        check(machine, page, x1, y1, x2, y2, ink, paper);
    }
    platform::set_current(nullptr);
    return 0;
}
