// Copies of a screen rectangle, all four planes, into a ScreenImage and back. Each row of a
// plane moves with one block copy; display offsets wrap within the segment as on the card.
#include "planar/planar.h"
#include "planar/plane_select.h"
#include "platform/platform.h"

namespace {

constexpr size_t HEADER_BYTES = 4;

// The byte that holds pixel x starts the rectangle; x / 8 rounds down, also left of 0.
inline uint16_t rectangle_start(int16_t x, int16_t y) {
    return uint16_t(uint32_t(int32_t(y)) * bytes_per_row + uint32_t(int32_t(x) >> 3));
}

inline void put_u16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

inline uint16_t get_u16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

}  // namespace

void save_screen(int16_t x, int16_t y, ScreenImage* image, int16_t width, int16_t height) {
    // A rectangle of no width or no rows is saved as an empty image rather than as a header
    // that would make restore_screen copy tens of thousands of rows.
    const uint16_t width_bytes = width > 0 ? uint16_t(width / 8) : 0;
    const uint16_t row_count = height > 0 ? uint16_t(height) : 0;
    put_u16(image, width_bytes);
    put_u16(image + 2, row_count);

    const uint16_t start = rectangle_start(x, y);
    uint8_t* out = image + HEADER_BYTES;
    for (int p = 3; p >= 0; --p) {
        planar_detail::select_read_plane(p);
        for (uint32_t r = 0; r < row_count; ++r) {
            platform::mem_read_block(display_segment, uint16_t(start + r * bytes_per_row), out,
                                     width_bytes);
            out += width_bytes;
        }
    }
}

void restore_screen(int16_t x, int16_t y, const ScreenImage* image) {
    const uint16_t width_bytes = get_u16(image);
    const uint16_t row_count = get_u16(image + 2);

    const uint16_t start = rectangle_start(x, y);
    const uint8_t* in = image + HEADER_BYTES;
    for (int p = 3; p >= 0; --p) {
        planar_detail::select_write_plane(p);
        for (uint32_t r = 0; r < row_count; ++r) {
            platform::mem_write_block(display_segment, uint16_t(start + r * bytes_per_row), in,
                                      width_bytes);
            in += width_bytes;
        }
    }
}
