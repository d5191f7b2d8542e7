// Attribute controller (3C0h index and data through one flip-flop, 3C1h read): 00h-0Fh
// palette, 10h mode control, 11h overscan, 12h colour plane enable, 13h horizontal pixel
// panning (latched at the next vertical retrace), 14h colour select. The palette registers
// take a write only while the index written last has the palette address source (bit 5)
// clear, which is also what blanks the display (scan_out.cpp). Reading input status 1
// resets the flip-flop (io_ports.cpp).
#include "platform/machine_state.h"

namespace platform {

using namespace vga;

void attr_port_write(Machine::State& s, uint8_t value) {
    if (!s.attr.data) {
        s.attr.index = value & ATTR_INDEX_WRITABLE;
        s.attr.data = true;
        return;
    }
    s.attr.data = false;
    uint8_t index = s.attr.index & ATTR_INDEX_MASK;
    if (index > ATTR_LAST) return;
    // While the display reads the palette the CPU cannot write it.
    if (index < ATTR_PALETTE_COUNT && (s.attr.index & ATTR_PALETTE_SOURCE)) return;
    if (index == ATTR_PANNING) sync_clock(s);  // the panning is latched like the start address
    s.attr.reg[index] = value;
    if (index == ATTR_MODE_CONTROL) recompute_display(s);  // 16 or 256 colours
}

void attr_reset_flip_flop(Machine::State& s) {
    s.attr.data = false;
}

uint8_t attr_data_read(const Machine::State& s) {
    uint8_t index = s.attr.index & ATTR_INDEX_MASK;
    return index <= ATTR_LAST ? s.attr.reg[index] : 0;
}

}  // namespace platform
