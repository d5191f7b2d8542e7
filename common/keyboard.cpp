// Key input: read_key through the BIOS with Ctrl-Break held off during the wait, and the two
// DOS console calls the programs poll and read with.
#include "common/console.h"
#include "platform/pc.h"
#include "platform/platform.h"

namespace {

// Stands in for the Ctrl-Break handler while read_key waits: returns at once, so the break
// reaches no other handler.
void ignore_break() {}

uint32_t get_vector(uint8_t number) {
    platform::Regs regs;
    regs.ax = uint16_t(0x3500 | number);
    platform::interrupt(pc::DOS_SERVICES, regs);
    return uint32_t(regs.es) << 16 | regs.bx;
}

void set_vector(uint8_t number, uint32_t address) {
    platform::Regs regs;
    regs.ax = uint16_t(0x2500 | number);
    regs.ds = uint16_t(address >> 16);
    regs.dx = uint16_t(address);
    platform::interrupt(pc::DOS_SERVICES, regs);
}

// Puts the saved vector back however the wait ends (the host may end the run inside it).
struct BreakHook {
    uint32_t saved;
    BreakHook() : saved(get_vector(pc::CTRL_BREAK_VECTOR)) {
        set_vector(pc::CTRL_BREAK_VECTOR, platform::handler_address(ignore_break));
    }
    ~BreakHook() { set_vector(pc::CTRL_BREAK_VECTOR, saved); }
    BreakHook(const BreakHook&) = delete;
    BreakHook& operator=(const BreakHook&) = delete;
};

}  // namespace

int16_t read_key() {
    platform::Regs regs;
    {
        BreakHook hook;
        regs.set_ah(0x00);
        platform::interrupt(pc::KEYBOARD_BIOS, regs);
    }
    if (regs.al() != 0) return regs.al();
    return int16_t(256 + regs.ah());
}

uint8_t read_char() {
    platform::Regs regs;
    regs.set_ah(0x07);
    platform::interrupt(pc::DOS_SERVICES, regs);
    return regs.al();
}
