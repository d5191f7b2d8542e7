// The I/O bus: port_in8/port_out8 (and port_out16 beyond its inline plane switches) route
// each VGA port to its unit. The CRT
// controller and input status 1 answer at 3Dxh or 3Bxh as misc output bit 0 selects; other
// ports read FFh and ignore writes.
#include "platform/machine_state.h"

namespace platform {

namespace {

// Offset of a port within the active CRT block (3B4h or 3D4h), or -1 if inactive.
int crtc_block_port(const Machine::State& s, uint16_t port) {
    uint16_t base = colour_io(s) ? 0x3D0 : 0x3B0;
    if ((port & 0xFFF0) != base) return -1;
    return port & 0x0F;
}

}  // namespace

uint8_t port_in8(uint16_t port) {
    Machine::State& s = current_state();
    switch (port) {
        case 0x3C0:
            return s.attr.index;
        case 0x3C1:
            return attr_data_read(s);
        case 0x3C2:
            return 0x00;  // input status 0: no switch sense, no vertical interrupt
        case 0x3C4:
            return s.hot.seq_index;
        case 0x3C5:
            return s.seq.reg[s.hot.seq_index & vga::SEQ_INDEX_MASK];
        case 0x3C6:
        case 0x3C7:
        case 0x3C8:
        case 0x3C9:
            return dac_port_read(s, port);
        case 0x3CA:
            return 0x00;  // feature control
        case 0x3CC:
            return s.misc;
        case 0x3CE:
            return s.hot.gc_index;
        case 0x3CF:
            return s.gc.reg[s.hot.gc_index & vga::GC_INDEX_MASK];
        default:
            break;
    }
    switch (crtc_block_port(s, port)) {
        case 0x04:
            return s.crtc.index;
        case 0x05:
            return s.crtc.reg[s.crtc.index & vga::CRTC_INDEX_MASK];
        case 0x0A:
            attr_reset_flip_flop(s);
            return read_input_status(s);
        default:
            return 0xFF;
    }
}

void port_out8(uint16_t port, uint8_t value) {
    Machine::State& s = current_state();
    switch (port) {
        case 0x3C0:
            attr_port_write(s, value);
            return;
        case 0x3C2:
            misc_write(s, value);
            return;
        case 0x3C4:
            s.hot.seq_index = value;
            return;
        case 0x3C5:
            seq_write(s, s.hot.seq_index, value);
            return;
        case 0x3C6:
        case 0x3C7:
        case 0x3C8:
        case 0x3C9:
            dac_port_write(s, port, value);
            return;
        case 0x3CE:
            s.hot.gc_index = value;
            return;
        case 0x3CF:
            gc_write(s, s.hot.gc_index, value);
            return;
        default:
            break;
    }
    switch (crtc_block_port(s, port)) {
        case 0x04:
            s.crtc.index = value;
            return;
        case 0x05:
            crtc_write(s, s.crtc.index, value);
            return;
        default:
            return;  // feature control (3xAh) and unknown ports
    }
}

void HotPathFallback::port_out16_general(uint16_t port, uint16_t value) {
    port_out8(port, uint8_t(value));
    port_out8(uint16_t(port + 1), uint8_t(value >> 8));
}

}  // namespace platform
