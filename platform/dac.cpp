// DAC: 3C6h pixel mask, 3C7h read index (reads back the DAC state), 3C8h write index, 3C9h
// data, three 6-bit components an entry, each index stepping on after its third.
#include "platform/machine_state.h"

namespace platform {

using namespace vga;

void dac_port_write(Machine::State& s, uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C6:
            s.dac.pel_mask = value;
            break;
        case 0x3C7:
            s.dac.read_index = value;
            s.dac.read_step = 0;
            s.dac.reading = true;
            break;
        case 0x3C8:
            s.dac.write_index = value;
            s.dac.write_step = 0;
            s.dac.reading = false;
            break;
        case 0x3C9:
            // An entry changes only when all three components have arrived.
            s.dac.pending[s.dac.write_step] = value & DAC_COMPONENT;
            if (++s.dac.write_step == 3) {
                for (int c = 0; c < 3; ++c) s.dac.entries[s.dac.write_index][c] = s.dac.pending[c];
                s.dac.write_step = 0;
                ++s.dac.write_index;
            }
            s.dac.reading = false;
            break;
        default:
            break;
    }
}

uint8_t dac_port_read(Machine::State& s, uint16_t port) {
    switch (port) {
        case 0x3C6:
            return s.dac.pel_mask;
        case 0x3C7:
            return s.dac.reading ? DAC_STATE_READING : 0x00;
        case 0x3C8:
            return s.dac.write_index;
        case 0x3C9: {
            uint8_t v = s.dac.entries[s.dac.read_index][s.dac.read_step];
            if (++s.dac.read_step == 3) {
                s.dac.read_step = 0;
                ++s.dac.read_index;
            }
            return v;
        }
        default:
            return 0xFF;
    }
}

}  // namespace platform
