// The I/O bus: port_in8/port_out8 (and port_out16 beyond its inline plane switches) route
// each VGA port to its unit. The index registers of the sequencer, the graphics controller
// and the CRT controller are latched here, a plain store, rather than in their units. The CRT
// controller and input status 1 answer at 3Dxh or 3Bxh as misc output bit 0 selects; other
// ports read FFh and ignore writes.
#include "platform/machine_state.h"

namespace platform {

namespace {

// What a port is in the active CRT block (3Dxh or 3Bxh, as misc output bit 0 selects).
enum class CrtBlockPort { NONE, INDEX, DATA, STATUS };
CrtBlockPort crtc_block_port(const Machine::State& s, uint16_t port) {
    uint16_t index = colour_io(s) ? pc::CRTC_INDEX_COLOUR : pc::CRTC_INDEX_MONO;
    if (port == index) return CrtBlockPort::INDEX;
    if (port == index + pc::CRTC_DATA_OFFSET) return CrtBlockPort::DATA;
    if (port == index + pc::INPUT_STATUS_OFFSET) return CrtBlockPort::STATUS;
    return CrtBlockPort::NONE;
}

}  // namespace

uint8_t port_in8(uint16_t port) {
    Machine::State& s = current_state();
    switch (port) {
        case pc::ATTRIBUTE_PORT:
            return s.attr.index;
        case pc::ATTRIBUTE_READ:
            return attr_data_read(s);
        case pc::INPUT_STATUS_0:
            return 0x00;  // input status 0: no switch sense, no vertical interrupt
        case pc::SEQUENCER_INDEX:
            return s.hot.seq_index;
        case pc::SEQUENCER_DATA:
            return s.seq.reg[s.hot.seq_index & vga::SEQ_INDEX_MASK];
        case pc::DAC_PEL_MASK:
        case pc::DAC_READ_INDEX:
        case pc::DAC_WRITE_INDEX:
        case pc::DAC_DATA:
            return dac_port_read(s, port);
        case pc::FEATURE_CONTROL_READ:
            return 0x00;  // feature control
        case pc::MISC_OUTPUT_READ:
            return s.misc.value;
        case pc::GRAPHICS_INDEX:
            return s.hot.gc_index;
        case pc::GRAPHICS_DATA:
            return s.gc.reg[s.hot.gc_index & vga::GC_INDEX_MASK];
        default:
            break;
    }
    switch (crtc_block_port(s, port)) {
        case CrtBlockPort::INDEX:
            return s.crtc.index;
        case CrtBlockPort::DATA:
            return s.crtc.reg[s.crtc.index & vga::CRTC_INDEX_MASK];
        case CrtBlockPort::STATUS:
            attr_reset_flip_flop(s);
            return read_input_status(s);
        default:
            return 0xFF;  // feature control (3xAh), the other blocks' ports, unknown ports
    }
}

void port_out8(uint16_t port, uint8_t value) {
    Machine::State& s = current_state();
    switch (port) {
        case pc::ATTRIBUTE_PORT:
            attr_port_write(s, value);
            return;
        case pc::MISC_OUTPUT_WRITE:
            misc_write(s, value);
            return;
        case pc::SEQUENCER_INDEX:
            s.hot.seq_index = value;
            return;
        case pc::SEQUENCER_DATA:
            seq_write(s, s.hot.seq_index, value);
            return;
        case pc::DAC_PEL_MASK:
        case pc::DAC_READ_INDEX:
        case pc::DAC_WRITE_INDEX:
        case pc::DAC_DATA:
            dac_port_write(s, port, value);
            return;
        case pc::GRAPHICS_INDEX:
            s.hot.gc_index = value;
            return;
        case pc::GRAPHICS_DATA:
            gc_write(s, s.hot.gc_index, value);
            return;
        default:
            break;
    }
    switch (crtc_block_port(s, port)) {
        case CrtBlockPort::INDEX:
            s.crtc.index = value;
            return;
        case CrtBlockPort::DATA:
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
