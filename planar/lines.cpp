// Lines and single pixels on the 640x480 16-colour planar screen: one Bresenham pass per
// plane, each pixel a read, modify and write of one display byte in the selected plane.
//
// Points off the screen are not drawn. A line is clipped to the index range of its pixels
// that lie on the screen before its pass starts, and the error term is brought forward to
// the first of them, so the pixels drawn are exactly the on-screen pixels of the whole line
// and the inner loops stay free of per-pixel bound tests.
#include <algorithm>
#include <cstdint>

#include "planar/planar.h"
#include "planar/plane_select.h"
#include "platform/platform.h"

namespace {

constexpr int32_t SCREEN_WIDTH = 640;
constexpr int32_t SCREEN_HEIGHT = 480;

// How a pixel byte is changed: new = (old AND NOT (mask AND clear)) XOR (mask AND set), with
// mask the pixel's bit. Replace clears the bit and puts the plane's bit in; XOR leaves it and
// flips it when the plane's bit is 1.
struct PixelOp {
    uint8_t clear;
    uint8_t set;
};

inline PixelOp pixel_op(int16_t bit, int16_t mode) {
    return PixelOp{uint8_t(mode == 1 ? 0x00 : 0xFF), uint8_t((bit & 1) ? 0xFF : 0x00)};
}

inline void change_pixel(uint16_t offset, uint8_t mask, PixelOp op) {
    uint8_t old = platform::mem_read8(display_segment, offset);
    platform::mem_write8(display_segment, offset,
                         uint8_t((old & ~(mask & op.clear)) ^ (mask & op.set)));
}

// The part of a line that is on the screen, in the line's own terms: the line runs along
// its major axis a = a0 + k for k = 0 .. major, and after k moves its minor coordinate has
// taken m(k) steps of sign `minor_sign`. The Bresenham error after k moves is
//   e(k) = -minor + 2 minor k - 2 major m(k),  with m(k) the least count giving e(k) <= 0,
// so m(k) = ceil((2 minor k - minor) / (2 major)), non-decreasing in k. The on-screen
// pixels are therefore one run of consecutive k.
struct Run {
    int32_t count = 0;  // pixels drawn; 0 when the line misses the screen
    int32_t a = 0;      // position of the first pixel drawn
    int32_t b = 0;
    int32_t error = 0;  // Bresenham error at that pixel
};

int64_t minor_steps(int64_t k, int64_t major, int64_t minor) {
    if (k == 0) return 0;
    return (2 * minor * k - minor + 2 * major - 1) / (2 * major);  // numerator >= 0
}

Run clip_run(int32_t a0, int32_t major, int32_t a_limit, int32_t b0, int32_t minor,
             int32_t minor_sign, int32_t b_limit) {
    // Pixel indices whose major coordinate is on the screen.
    int64_t lo = std::max<int64_t>(0, -int64_t(a0));
    int64_t hi = std::min<int64_t>(major, int64_t(a_limit) - 1 - a0);
    // Minor step counts whose minor coordinate is on the screen.
    int64_t m_lo = minor_sign > 0 ? -int64_t(b0) : int64_t(b0) - (b_limit - 1);
    int64_t m_hi = minor_sign > 0 ? int64_t(b_limit) - 1 - b0 : int64_t(b0);
    m_lo = std::max<int64_t>(m_lo, 0);
    Run run;
    if (lo > hi || m_lo > m_hi) return run;
    if (minor == 0) {
        if (m_lo > 0) return run;  // the line never leaves its row (or column)
    } else {
        // m(k) >= m_lo  <=>  k > (2 major (m_lo - 1) + minor) / (2 minor)
        if (m_lo > 0) lo = std::max(lo, (2 * major * (m_lo - 1) + minor) / (2 * minor) + 1);
        // m(k) <= m_hi  <=>  k <= (2 major m_hi + minor) / (2 minor)
        hi = std::min(hi, (2 * major * m_hi + minor) / (2 * minor));
        if (lo > hi) return run;
    }
    int64_t m = minor_steps(lo, major, minor);
    run.count = int32_t(hi - lo + 1);
    run.a = int32_t(a0 + lo);
    run.b = int32_t(b0 + minor_sign * m);
    run.error = int32_t(-minor + 2 * minor * lo - 2 * major * m);
    return run;
}

// Flat lines run rightward: the bit position moves right, wrapping into the next byte;
// a minor step moves a row down (ROW_SIGN +1) or up (-1).
template <int ROW_SIGN>
void flat_pass(uint16_t offset, uint8_t mask, int32_t count, int32_t error, int32_t minor_step,
               int32_t major_step, PixelOp op) {
    const uint16_t row_step = uint16_t(ROW_SIGN > 0 ? bytes_per_row : -bytes_per_row);
    for (; count > 0; --count) {
        change_pixel(offset, mask, op);
        mask = uint8_t(mask >> 1);
        if (mask == 0) {
            mask = 0x80;
            offset = uint16_t(offset + 1);
        }
        error += minor_step;
        if (error > 0) {
            offset = uint16_t(offset + row_step);
            error -= major_step;
        }
    }
}

// Steep lines run downward; a minor step moves the bit position right (COLUMN_SIGN +1) or
// left (-1), wrapping into the neighbouring byte.
template <int COLUMN_SIGN>
void steep_pass(uint16_t offset, uint8_t mask, int32_t count, int32_t error, int32_t minor_step,
                int32_t major_step, PixelOp op) {
    const uint16_t row_step = bytes_per_row;
    for (; count > 0; --count) {
        change_pixel(offset, mask, op);
        offset = uint16_t(offset + row_step);
        error += minor_step;
        if (error > 0) {
            if (COLUMN_SIGN > 0) {
                mask = uint8_t(mask >> 1);
                if (mask == 0) {
                    mask = 0x80;
                    offset = uint16_t(offset + 1);
                }
            } else {
                mask = uint8_t(mask << 1);
                if (mask == 0) {
                    mask = 0x01;
                    offset = uint16_t(offset - 1);
                }
            }
            error -= major_step;
        }
    }
}

inline uint16_t pixel_offset(int32_t x, int32_t y) {
    return uint16_t(uint32_t(y) * bytes_per_row + uint32_t(x) / 8);
}

inline uint8_t pixel_mask(int32_t x) {
    return uint8_t(0x80u >> (x & 7));
}

}  // namespace

void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, int16_t mode) {
    for (int p = 3; p >= 0; --p) {
        planar_detail::select_read_plane(p);
        planar_detail::select_write_plane(p);
        draw_plane_line(x1, y1, x2, y2, int16_t((colour >> p) & 1), mode);
    }
}

void draw_plane_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t bit, int16_t mode) {
    // Deltas are taken in 32 bits: two 16-bit points can lie more than 32767 apart, and the
    // line between them is still the line the caller meant.
    int32_t ax = x1, ay = y1, bx = x2, by = y2;
    const int32_t adx = ax > bx ? ax - bx : bx - ax;
    const int32_t ady = ay > by ? ay - by : by - ay;
    const PixelOp op = pixel_op(bit, mode);
    if (adx < ady) {
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const int32_t sx = bx >= ax ? 1 : -1;
        const Run run = clip_run(ay, ady, SCREEN_HEIGHT, ax, adx, sx, SCREEN_WIDTH);
        if (run.count == 0) return;
        const uint16_t offset = pixel_offset(run.b, run.a);
        if (sx > 0)
            steep_pass<1>(offset, pixel_mask(run.b), run.count, run.error, 2 * adx, 2 * ady, op);
        else
            steep_pass<-1>(offset, pixel_mask(run.b), run.count, run.error, 2 * adx, 2 * ady, op);
    } else {
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const int32_t sy = by >= ay ? 1 : -1;
        const Run run = clip_run(ax, adx, SCREEN_WIDTH, ay, ady, sy, SCREEN_HEIGHT);
        if (run.count == 0) return;
        const uint16_t offset = pixel_offset(run.a, run.b);
        if (sy > 0)
            flat_pass<1>(offset, pixel_mask(run.a), run.count, run.error, 2 * ady, 2 * adx, op);
        else
            flat_pass<-1>(offset, pixel_mask(run.a), run.count, run.error, 2 * ady, 2 * adx, op);
    }
}

void put_pixel(int16_t x, int16_t y, int16_t colour) {
    // The planes are selected even for a point off the screen, so the register state left
    // behind does not depend on where the point was.
    const bool on_screen = x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
    const uint16_t offset = on_screen ? pixel_offset(x, y) : 0;
    const int16_t mode = (colour & 0x80) ? 1 : 0;
    for (int p = 3; p >= 0; --p) {
        planar_detail::select_read_plane(p);
        planar_detail::select_write_plane(p);
        if (on_screen)
            change_pixel(offset, pixel_mask(x), pixel_op(int16_t((colour >> p) & 1), mode));
    }
}
