// BIOS video service INT 10h function 10h, the palette: the attribute controller's palette
// registers, overscan and blink bit (00h-03h, read back by 07h-09h), DAC entries one at a
// time or in blocks (10h, 12h, 15h, 17h), colour paging (13h, 1Ah), grey summing (1Bh) and
// the pel mask (18h, 19h). Everything goes through the ports as the BIOS programs them, so
// the DAC's address register and the attribute flip-flop are left as the hardware's would
// be; tables are read from and written to ES:DX.
#include "platform/machine_state.h"

namespace platform {

namespace {

using namespace vga;

constexpr uint8_t SET_PALETTE_REGISTER = 0x00;
constexpr uint8_t SET_OVERSCAN = 0x01;
constexpr uint8_t SET_ALL_PALETTE = 0x02;
constexpr uint8_t SET_BLINK = 0x03;
constexpr uint8_t READ_PALETTE_REGISTER = 0x07;
constexpr uint8_t READ_OVERSCAN = 0x08;
constexpr uint8_t READ_ALL_PALETTE = 0x09;
constexpr uint8_t SET_DAC_REGISTER = 0x10;
constexpr uint8_t SET_DAC_BLOCK = 0x12;
constexpr uint8_t SELECT_COLOUR_PAGE = 0x13;
constexpr uint8_t READ_DAC_REGISTER = 0x15;
constexpr uint8_t READ_DAC_BLOCK = 0x17;
constexpr uint8_t SET_PEL_MASK = 0x18;
constexpr uint8_t READ_PEL_MASK = 0x19;
constexpr uint8_t READ_COLOUR_PAGE = 0x1A;
constexpr uint8_t SUM_TO_GREY = 0x1B;

// Colour select bits 2-3 are the page of four 64-entry pages, bits 0-3 the page of sixteen
// 16-entry ones (mode control bit 7 picks which).
constexpr uint8_t PAGE_OF_64_SHIFT = 2;
constexpr uint8_t PAGE_OF_64_BITS = 0x03;
constexpr uint8_t PAGE_OF_16_BITS = 0x0F;

// One attribute register written as the BIOS writes it: the flip-flop reset, the index with
// the palette address source clear (so that the palette registers take it), the value, and
// the display turned back on.
void attr_set(Machine::State& s, uint8_t index, uint8_t value) {
    attr_reset_flip_flop(s);
    attr_port_write(s, index);
    attr_port_write(s, value);
    attr_port_write(s, ATTR_PALETTE_SOURCE);
}

uint8_t attr_get(Machine::State& s, uint8_t index) {
    attr_reset_flip_flop(s);
    attr_port_write(s, uint8_t(index | ATTR_PALETTE_SOURCE));
    const uint8_t v = attr_data_read(s);
    attr_reset_flip_flop(s);
    return v;
}

void dac_set(Machine::State& s, uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    dac_port_write(s, pc::DAC_WRITE_INDEX, index);
    dac_port_write(s, pc::DAC_DATA, red);
    dac_port_write(s, pc::DAC_DATA, green);
    dac_port_write(s, pc::DAC_DATA, blue);
}

void dac_get(Machine::State& s, uint8_t index, uint8_t rgb[3]) {
    dac_port_write(s, pc::DAC_READ_INDEX, index);
    for (int c = 0; c < 3; ++c) rgb[c] = dac_port_read(s, pc::DAC_DATA);
}

// The grey of an entry as the BIOS sums it: 30 % red, 59 % green, 11 % blue, rounded.
uint8_t grey(const uint8_t rgb[3]) {
    const unsigned v = (77u * rgb[0] + 151u * rgb[1] + 28u * rgb[2] + 0x80u) >> 8;
    return uint8_t(v > DAC_COMPONENT ? DAC_COMPONENT : v);
}

}  // namespace

void bios_palette(Machine::State& s, Regs& r) {
    switch (r.al()) {
        case SET_PALETTE_REGISTER:
            if (r.bl() < ATTR_PALETTE_COUNT) attr_set(s, r.bl(), r.bh());
            break;
        case SET_OVERSCAN:
            attr_set(s, ATTR_OVERSCAN, r.bh());
            break;
        case SET_ALL_PALETTE:
            for (uint8_t i = 0; i < ATTR_PALETTE_COUNT; ++i)
                attr_set(s, i, mem_read8(r.es, uint16_t(r.dx + i)));
            attr_set(s, ATTR_OVERSCAN, mem_read8(r.es, uint16_t(r.dx + ATTR_PALETTE_COUNT)));
            break;
        case SET_BLINK: {
            const uint8_t mode = attr_get(s, ATTR_MODE_CONTROL);
            attr_set(s, ATTR_MODE_CONTROL,
                     r.bl() ? uint8_t(mode | ATTR_MODE_BLINK) : uint8_t(mode & ~ATTR_MODE_BLINK));
            break;
        }
        case READ_PALETTE_REGISTER:
            if (r.bl() < ATTR_PALETTE_COUNT) r.set_bh(attr_get(s, r.bl()));
            break;
        case READ_OVERSCAN:
            r.set_bh(attr_get(s, ATTR_OVERSCAN));
            break;
        case READ_ALL_PALETTE:
            for (uint8_t i = 0; i <= ATTR_PALETTE_COUNT; ++i)
                mem_write8(r.es, uint16_t(r.dx + i),
                           attr_get(s, i < ATTR_PALETTE_COUNT ? i : ATTR_OVERSCAN));
            break;
        case SET_DAC_REGISTER:
            dac_set(s, r.bl(), r.dh(), r.ch(), r.cl());
            break;
        case SET_DAC_BLOCK:
            for (uint16_t i = 0; i < r.cx; ++i) {
                const uint16_t at = uint16_t(r.dx + 3 * i);
                dac_set(s, uint8_t(r.bx + i), mem_read8(r.es, at),
                        mem_read8(r.es, uint16_t(at + 1)), mem_read8(r.es, uint16_t(at + 2)));
            }
            break;
        case SELECT_COLOUR_PAGE: {
            const uint8_t mode = attr_get(s, ATTR_MODE_CONTROL);
            if (r.bl() == 0) {
                attr_set(s, ATTR_MODE_CONTROL,
                         (r.bh() & 1) ? uint8_t(mode | ATTR_MODE_P54_SELECT)
                                      : uint8_t(mode & ~ATTR_MODE_P54_SELECT));
            } else {
                const bool sixteen_pages = (mode & ATTR_MODE_P54_SELECT) != 0;
                attr_set(s, ATTR_COLOUR_SELECT,
                         sixteen_pages ? uint8_t(r.bh() & PAGE_OF_16_BITS)
                                       : uint8_t((r.bh() & PAGE_OF_64_BITS) << PAGE_OF_64_SHIFT));
            }
            break;
        }
        case READ_DAC_REGISTER: {
            uint8_t rgb[3];
            dac_get(s, r.bl(), rgb);
            r.set_dh(rgb[0]);
            r.set_ch(rgb[1]);
            r.set_cl(rgb[2]);
            break;
        }
        case READ_DAC_BLOCK:
            for (uint16_t i = 0; i < r.cx; ++i) {
                uint8_t rgb[3];
                dac_get(s, uint8_t(r.bx + i), rgb);
                for (int c = 0; c < 3; ++c) mem_write8(r.es, uint16_t(r.dx + 3 * i + c), rgb[c]);
            }
            break;
        case SET_PEL_MASK:
            dac_port_write(s, pc::DAC_PEL_MASK, r.bl());
            break;
        case READ_PEL_MASK:
            r.set_bl(dac_port_read(s, pc::DAC_PEL_MASK));
            break;
        case READ_COLOUR_PAGE: {
            const uint8_t mode = attr_get(s, ATTR_MODE_CONTROL);
            const uint8_t select = attr_get(s, ATTR_COLOUR_SELECT);
            const bool sixteen_pages = (mode & ATTR_MODE_P54_SELECT) != 0;
            r.set_bl(sixteen_pages ? 1 : 0);
            r.set_bh(sixteen_pages ? uint8_t(select & PAGE_OF_16_BITS)
                                   : uint8_t((select >> PAGE_OF_64_SHIFT) & PAGE_OF_64_BITS));
            break;
        }
        case SUM_TO_GREY:
            for (uint16_t i = 0; i < r.cx; ++i) {
                uint8_t rgb[3];
                dac_get(s, uint8_t(r.bx + i), rgb);
                const uint8_t g = grey(rgb);
                dac_set(s, uint8_t(r.bx + i), g, g, g);
            }
            break;
        default:
            refuse(s, "int 10h function 10h subfunction " + hex_byte(r.al()));
            break;
    }
}

}  // namespace platform
