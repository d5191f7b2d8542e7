// The mass-spring update rule of both chain programs, in wrapping 32-bit fixed point.
#include "chains/chains.h"

// Every sum and product below is formed in uint32_t, so it wraps modulo 2^32 as the
// 32-bit registers did, and is read back as signed by the (modular) conversion to Fix8.

Fix8 fix8_half(Fix8 pos) {
    return pos >> 1;
}

int16_t screen_coord(Fix8 pos) {
    return int16_t(pos >> 8);
}

Fix8 spring_force(Fix8 lap, uint16_t stiffness_shift) {
    uint32_t shifted = uint32_t(lap) << (stiffness_shift & 31u);
    return Fix8(int16_t(uint16_t(shifted >> 16)));
}

Fix8 damping_drag(Fix8 vel, uint16_t damping) {
    return Fix8(uint32_t(vel) * uint32_t(damping)) >> 10;
}

void advance_axis(Fix8* pos, Fix8* vel, const Fix8* half, uint16_t stiffness_shift,
                  uint16_t damping) {
    for (int i = 1; i < NODE_COUNT - 1; ++i) {
        Fix8 lap = Fix8(uint32_t(half[i - 1]) + uint32_t(half[i + 1]) - uint32_t(pos[i]));
        Fix8 force = spring_force(lap, stiffness_shift);
        Fix8 drag = damping_drag(vel[i], damping);
        vel[i] = Fix8(uint32_t(vel[i]) + (uint32_t(force) - uint32_t(drag)));
        pos[i] = Fix8(uint32_t(pos[i]) + uint32_t(vel[i]));
    }
}
