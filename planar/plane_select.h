// Plane selection through the sequencer map mask and the graphics controller read map, shared
// by the line, pixel and screen-copy routines of this library (not part of its interface).
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/platform.h"

namespace planar_detail {

constexpr uint8_t MAP_MASK = 0x02;
constexpr uint8_t READ_MAP_SELECT = 0x04;

// Index in the low byte, value in the high byte: one OUT sets both halves of the pair.
inline void select_read_plane(int plane) {
    platform::port_out16(pc::GRAPHICS_INDEX, uint16_t(READ_MAP_SELECT | (plane & 3) << 8));
}

inline void select_write_plane(int plane) {
    platform::port_out16(pc::SEQUENCER_INDEX, uint16_t(MAP_MASK | (1u << (plane & 3)) << 8));
}

}  // namespace planar_detail
