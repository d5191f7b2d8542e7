// DAC: 3C6h pixel mask, 3C7h read address (reads back the DAC state), 3C8h write address
// (reads back the address), 3C9h data, three 6-bit components an entry. Both address ports
// set the DAC's one address register; 3C8h reads it back. Writing: 3C8h sets it, and after
// the third component written the entry at it takes all three and it steps on, so an entry
// changes only whole. Reading: the DAC reads ahead, so 3C7h sets the register, the entry
// there goes into a holding register and the address steps on at once (3C8h reads n + 1
// right after 3C7h = n); the data port answers from the holding register, and after its
// third component the next entry is read ahead and the address steps on again. A data read
// while writing (3C8h set last) reads the entry at the address, its components counted with
// the writes' own.
#include "platform/machine_state.h"

namespace platform {

using namespace vga;

namespace {

// The entry at `index` into the holding register, the address stepping past it.
void read_ahead(Machine::State& s, uint8_t index) {
    for (int c = 0; c < 3; ++c) s.dac.holding[c] = s.dac.entries[index][c];
    s.dac.address = uint8_t(index + 1);
}

}  // namespace

void dac_port_write(Machine::State& s, uint16_t port, uint8_t value) {
    switch (port) {
        case pc::DAC_PEL_MASK:
            s.dac.pel_mask = value;
            break;
        case pc::DAC_READ_INDEX:
            read_ahead(s, value);
            s.dac.step = 0;
            s.dac.reading = true;
            break;
        case pc::DAC_WRITE_INDEX:
            s.dac.address = value;
            s.dac.step = 0;
            s.dac.reading = false;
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
            if (s.dac.reading) {
                const uint8_t v = s.dac.holding[s.dac.step];
                if (++s.dac.step == 3) {
                    s.dac.step = 0;
                    read_ahead(s, s.dac.address);
                }
                return v;
            }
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
