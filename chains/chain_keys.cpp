// The keys of the chain programs: stiffness and damping within their limits, and the two
// ways of taking keys from the keyboard buffer.
#include "chains/chains.h"
#include "common/console.h"

void apply_chain_key(int16_t key, ChainControls& controls) {
    switch (key) {
        case '+':
            if (controls.stiffness_shift < MAX_STIFFNESS_SHIFT) ++controls.stiffness_shift;
            break;
        case '-':
            if (controls.stiffness_shift > 0) --controls.stiffness_shift;
            break;
        case '<':
        case ',':
            if (controls.damping > 0) --controls.damping;
            break;
        case '>':
        case '.':
            if (controls.damping < MAX_DAMPING) ++controls.damping;
            break;
        default:
            break;
    }
}

void take_one_key(ChainControls& controls) {
    if (!key_available()) return;
    controls.key = read_key();
    apply_chain_key(controls.key, controls);
}

void take_waiting_keys(ChainControls& controls) {
    while (key_available()) {
        controls.key = read_key();
        apply_chain_key(controls.key, controls);
    }
}

bool mouse_reported(uint16_t reset_result) {
    return int16_t(reset_result) > 0;
}
