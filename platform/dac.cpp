// DAC: 3C6h pixel mask, 3C7h read address (reads back the DAC state), 3C8h write address
// (reads back the address), 3C9h data, three 6-bit components an entry. Both address ports
// set the DAC's one address register, which steps on after the third component read or
// written; an entry changes only when its third component is written.
#include "platform/machine_state.h"

namespace platform {

using namespace vga;

void dac_port_write(Machine::State& s, uint16_t port, uint8_t value) {
    switch (port) {
        case pc::DAC_PEL_MASK:
            s.dac.pel_mask = value;
            break;
        case pc::DAC_READ_INDEX:
        case pc::DAC_WRITE_INDEX:
            s.dac.address = value;
            s.dac.step = 0;
            s.dac.reading = port == pc::DAC_READ_INDEX;
            break;
        case pc::DAC_DATA:
            s.dac.pending[s.dac.step] = value & DAC_COMPONENT;
            if (++s.dac.step == 3) {
                for (int c = 0; c < 3; ++c) s.dac.entries[s.dac.address][c] = s.dac.pending[c];
                s.dac.step = 0;
                ++s.dac.address;
            }
            s.dac.reading = false;
            break;
        default:
            break;
    }
}

uint8_t dac_port_read(Machine::State& s, uint16_t port) {
    switch (port) {
        case pc::DAC_PEL_MASK:
            return s.dac.pel_mask;
        case pc::DAC_READ_INDEX:
            return s.dac.reading ? DAC_STATE_READING : 0x00;
        case pc::DAC_WRITE_INDEX:
            return s.dac.address;
        case pc::DAC_DATA: {
            uint8_t v = s.dac.entries[s.dac.address][s.dac.step];
            if (++s.dac.step == 3) {
                s.dac.step = 0;
                ++s.dac.address;
            }
            return v;
        }
        default:
            return 0xFF;
    }
}

}  // namespace platform
