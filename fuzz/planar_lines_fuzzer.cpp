// Fuzz target: draw_line and put_pixel on the 640x480 16-colour screen with any 16-bit
// coordinates, colours and modes, 12 bytes an operation. Display memory starts filled with
// a pattern and every
// operation is repeated on a reference copy of the four planes: the whole line of the
// drawing rule (both ends included, the error starting at minus the minor delta), of which
// only the pixels on the screen change. All 64 KB of every plane must then agree, so a pixel
// drawn off the screen (wrapped into another row, or into memory that is not shown) is
// caught as surely as one left out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "planar/planar.h"
#include "platform/machine.h"

// The reference is the harness's own work: kept out of the coverage that guides the fuzzer.
#define HARNESS __attribute__((no_sanitize("coverage")))

namespace {

constexpr int64_t WIDTH = 640;
constexpr int64_t HEIGHT = 480;
constexpr size_t PLANE = 65536;

struct Reference {
    std::vector<uint8_t> planes = std::vector<uint8_t>(4 * PLANE);

    // One pixel as the primitives change it: replace puts the colour's plane bit in, XOR
    // flips the pixel where the colour's plane bit is 1.
    HARNESS void change(int64_t x, int64_t y, int colour, bool exclusive) {
        if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) return;
        const size_t offset = size_t(y * 80 + x / 8);
        const uint8_t mask = uint8_t(0x80 >> (x % 8));
        for (int p = 0; p < 4; ++p) {
            uint8_t& byte = planes[size_t(p) * PLANE + offset];
            const bool bit = (colour >> p) & 1;
            if (exclusive) {
                if (bit) byte ^= mask;
            } else {
                byte = uint8_t(bit ? byte | mask : byte & ~mask);
            }
        }
    }

    HARNESS void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour, bool exclusive) {
        const int64_t adx = x2 > x1 ? x2 - x1 : x1 - x2;
        const int64_t ady = y2 > y1 ? y2 - y1 : y1 - y2;
        if (adx < ady) {
            if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
            const int64_t sx = x2 >= x1 ? 1 : -1;
            int64_t e = -adx, x = x1, y = y1;
            for (int64_t n = 0; n <= ady; ++n) {
                change(x, y, colour, exclusive);
                ++y;
                e += 2 * adx;
                if (e > 0) x += sx, e -= 2 * ady;
            }
        } else {
            if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
            const int64_t sy = y2 >= y1 ? 1 : -1;
            int64_t e = -ady, x = x1, y = y1;
            for (int64_t n = 0; n <= adx; ++n) {
                change(x, y, colour, exclusive);
                ++x;
                e += 2 * ady;
                if (e > 0) y += sy, e -= 2 * adx;
            }
        }
    }

    HARNESS void pixel(int64_t x, int64_t y, int colour) {
        if (colour & 0x80) {
            change(x, y, colour & 0x0F, true);
        } else {
            change(x, y, colour & 0x0F, false);
        }
    }
};

int16_t read_i16(const uint8_t* at) {
    return int16_t(uint16_t(at[0] | at[1] << 8));
}

// Any 16-bit value, or one within 64 of the screen's extent on this axis.
int16_t coordinate(const uint8_t* at, bool near, int extent) {
    const int16_t raw = read_i16(at);
    return near ? int16_t(uint16_t(raw) % (extent + 128) - 64) : raw;
}

HARNESS void compare(const platform::Machine& machine, const Reference& reference, size_t op) {
    for (int p = 0; p < 4; ++p) {
        const uint8_t* got = machine.plane(p);
        const uint8_t* want = reference.planes.data() + size_t(p) * PLANE;
        if (std::memcmp(got, want, PLANE) == 0) continue;
        size_t at = 0;
        while (got[at] == want[at]) ++at;
        std::fprintf(stderr, "operation %zu: plane %d offset %zu (row %zu) is %02X, want %02X\n",
                     op, p, at, at / 80, got[at], want[at]);
        std::abort();
    }
    // Both primitives leave plane 0 selected for reading and writing.
    if (machine.seq_reg(2) != 0x01 || machine.gc_reg(4) != 0x00) {
        std::fprintf(stderr, "operation %zu: map mask %02X, read map %02X\n", op,
                     machine.seq_reg(2), machine.gc_reg(4));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t OP_BYTES = 12;
    // One machine for all cases: the mode set puts its registers back, and all of display
    // memory is then overwritten with a pattern, the part that is not shown included.
    static platform::Machine machine;
    static const std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> bytes(4 * PLANE);
        uint32_t seed = 1;
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 24);
        }
        return bytes;
    }();
    platform::set_current(&machine);
    set_video_mode(0x12);
    Reference reference;
    reference.planes = pattern;
    for (int p = 0; p < 4; ++p)
        std::memcpy(machine.plane(p), pattern.data() + size_t(p) * PLANE, PLANE);

    size_t op = 0;
    for (size_t at = 0; at + OP_BYTES <= size; at += OP_BYTES, ++op) {
        const uint8_t* o = data + at;
        // Bit 1 of the first byte brings the points near the screen, where its edges are.
        const bool near = o[0] & 2;
        const int16_t x1 = coordinate(o + 1, near, 640), y1 = coordinate(o + 3, near, 480);
        const int16_t x2 = coordinate(o + 5, near, 640), y2 = coordinate(o + 7, near, 480);
        const int16_t colour = read_i16(o + 9);
        if (o[0] & 1) {
            put_pixel(x1, y1, colour);
            reference.pixel(x1, y1, colour);
        } else {
            const int16_t mode = int16_t(o[11] % 3);  // 1 is XOR; 0 and 2 replace
            draw_line(x1, y1, x2, y2, colour, mode);
            reference.line(x1, y1, x2, y2, colour & 0x0F, mode == 1);
        }
        compare(machine, reference, op);
    }
    platform::set_current(nullptr);
    return 0;
}
