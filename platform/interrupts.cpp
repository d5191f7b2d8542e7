// Software interrupts and the CPU's interrupt flag: the dispatch of INT 10h, 16h, 1Bh, 21h
// and 33h to their services, CLI/STI, the vector table and program handlers registered for
// it, and the Ctrl-Break interrupt 1Bh.
#include "platform/machine_state.h"

namespace platform {

namespace {

// Program handlers live at addresses of their own, one segment each from 7000h on, well
// apart from the BIOS defaults at F000h.
constexpr uint32_t HANDLER_SEGMENT = 0x7000;
constexpr size_t MAX_HANDLERS = 0x8000;

uint32_t default_vector(uint8_t number) {
    return 0xF000E000u + uint32_t(number) * 4;
}

Handler handler_at(const Machine::State& s, uint32_t address) {
    if ((address & 0xFFFF) != 0) return nullptr;
    uint32_t segment = address >> 16;
    if (segment < HANDLER_SEGMENT || segment - HANDLER_SEGMENT >= s.handlers.size()) return nullptr;
    return s.handlers[segment - HANDLER_SEGMENT];
}

}  // namespace

void HotPathFallback::interrupt_general(uint8_t number, Regs& r) {
    Machine::State& s = current_state();
    switch (number) {
        case 0x10:
            bios_video(s, r);
            break;
        case 0x16:
            bios_keyboard(s, r);
            break;
        case 0x1B:
            call_vector_1b(s);
            break;
        case 0x21:
            dos_services(s, r);
            break;
        case 0x33:
            if (s.mouse.driver) {
                MouseDriver driver = s.mouse.driver;  // a driver may replace itself
                driver(r);
            }
            break;
        default:
            break;
    }
}

void disable_interrupts() {
    current_state().interrupts_enabled = false;
}
void enable_interrupts() {
    current_state().interrupts_enabled = true;
}

uint32_t handler_address(Handler fn) {
    Machine::State& s = current_state();
    for (size_t i = 0; i < s.handlers.size(); ++i)
        if (s.handlers[i] == fn) return uint32_t(HANDLER_SEGMENT + i) << 16;
    if (s.handlers.size() >= MAX_HANDLERS) return 0;
    s.handlers.push_back(fn);
    return uint32_t(HANDLER_SEGMENT + s.handlers.size() - 1) << 16;
}

void call_vector_1b(Machine::State& s) {
    uint32_t v = s.vectors[0x1B];
    if (v == default_vector(0x1B)) {
        ++s.default_breaks;  // DOS's own handler takes it
        return;
    }
    // A program handler runs; any other address is taken as a bare IRET.
    if (Handler fn = handler_at(s, v)) fn();
}

}  // namespace platform
