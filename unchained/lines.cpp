// Lines on the unchained 320x240 screen: the integer line between two on-screen points and the
// clipper that cuts a segment with 16-bit end points down to the screen.
#include "unchained/lines.h"

#include <algorithm>
#include <cstdint>

#include "platform/pc.h"
#include "platform/platform.h"
#include "unchained/display.h"

namespace {

constexpr int32_t LAST_COLUMN = 319;
constexpr int32_t LAST_ROW = 239;

bool on_screen(int32_t x, int32_t y) {
    return x >= 0 && x <= LAST_COLUMN && y >= 0 && y <= LAST_ROW;
}

// a * b / c truncated toward zero. The clipper works in 32-bit coordinates with 64-bit
// products: the programs hand it the low 16 bits of unbounded positions, whose differences
// and intersection offsets need not fit 16 bits, and wrapped values could land on the screen
// at points that are not on the segment. Where everything fits this is exactly mul_div.
int32_t scale(int32_t a, int32_t b, int32_t c) {
    return int32_t(int64_t(a) * b / c);
}

}  // namespace

void draw_page_line(uint16_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    // Only points on the screen have a row in the table.
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return;
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    int dy = y2 - y1;
    const uint8_t value = uint8_t(colour);

    int plane = x1 % 4;
    uint16_t offset = uint16_t(page + row_offset[y1] + x1 / 4);
    uint16_t row_step = 80;
    if (dy < 0) {
        row_step = uint16_t(-80);  // wraps to one row upward
        dy = -dy;
    }
    auto next_plane = [&] {
        if (++plane == 4) {
            plane = 0;
            ++offset;
        }
        platform::port_out16(pc::SEQUENCER_INDEX, plane_masks[plane]);
    };

    // The walk stops just before the far end point: a flat line takes dx pixels, a steep one
    // dy. Counting them, rather than watching for the end's plane and offset, gives the same
    // pixels and cannot run on if the row table is not the one the row step assumes.
    platform::port_out16(pc::SEQUENCER_INDEX, plane_masks[plane]);
    int error = 0;
    if (dy < dx) {
        // Flat: one pixel per column, the row steps when the error passes half a pixel.
        for (int n = dx; n > 0; --n) {
            platform::mem_write8(pc::GRAPHICS_SEGMENT, offset, value);
            next_plane();
            error += 2 * dy;
            if (error > dx) {
                offset = uint16_t(offset + row_step);
                error -= 2 * dx;
            }
        }
    } else {
        // Steep: one pixel per row; the write plane changes only at column steps.
        for (int n = dy; n > 0; --n) {
            platform::mem_write8(pc::GRAPHICS_SEGMENT, offset, value);
            offset = uint16_t(offset + row_step);
            error += 2 * dx;
            if (error > dy) {
                error -= 2 * dy;
                next_plane();
            }
        }
    }
}

void draw_clipped_line(uint16_t page, int16_t x1_in, int16_t y1_in, int16_t x2_in, int16_t y2_in,
                       int16_t colour, LineOrder order) {
    int32_t x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;
    // Both differences come from the end points as given and serve every clip below.
    const int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;

    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 > LAST_COLUMN && x2 > LAST_COLUMN) ||
        (y1 > LAST_ROW && y2 > LAST_ROW)) {
        return;
    }
    // Vertical and horizontal segments are clamped, so no clip below divides by zero: a clip
    // at a left or right edge needs the two x to differ, at the top or bottom the two y.
    if (dx == 0) {
        y1 = std::clamp(y1, 0, LAST_ROW);
        y2 = std::clamp(y2, 0, LAST_ROW);
    }
    if (dy == 0) {
        x1 = std::clamp(x1, 0, LAST_COLUMN);
        x2 = std::clamp(x2, 0, LAST_COLUMN);
    }

    // Each end is clipped once per edge, in this order, measured from the other end; the
    // offsets truncate toward that reference end.
    if (x1 < 0) {
        y1 = y2 - scale(dy, x2, dx);
        x1 = 0;
    }
    if (y1 < 0) {
        x1 = x2 - scale(dx, y2, dy);
        y1 = 0;
    }
    if (x1 > LAST_COLUMN) {
        y1 = y2 + scale(dy, LAST_COLUMN - x2, dx);
        x1 = LAST_COLUMN;
    }
    if (y1 > LAST_ROW) {
        x1 = x2 + scale(dx, LAST_ROW - y2, dy);
        y1 = LAST_ROW;
    }

    if (x2 < 0) {
        y2 = y1 - scale(dy, x1, dx);
        x2 = 0;
    }
    if (y2 < 0) {
        x2 = x1 - scale(dx, y1, dy);
        y2 = 0;
    }
    if (x2 > LAST_COLUMN) {
        y2 = y1 + scale(dy, LAST_COLUMN - x1, dx);
        x2 = LAST_COLUMN;
    }
    if (y2 > LAST_ROW) {
        x2 = x1 + scale(dx, LAST_ROW - y1, dy);
        y2 = LAST_ROW;
    }

    // A segment passing outside a corner ends with a point still off the screen.
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return;
    if (order == LineOrder::FORWARD) {
        draw_page_line(page, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), colour);
    } else {
        draw_page_line(page, int16_t(x2), int16_t(y2), int16_t(x1), int16_t(y1), colour);
    }
}
