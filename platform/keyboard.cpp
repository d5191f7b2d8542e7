// Keyboard and DOS console: the BIOS keyboard buffer (INT 16h 00h/01h/02h), the DOS console
// input functions (INT 21h 07h/08h with the two-call extended keys, 0Bh status), character
// output 02h, vector functions 25h/35h and terminate 4Ch; and the host's keys into the buffer.
#include "platform/machine_state.h"

namespace platform {

namespace {

constexpr uint16_t ZERO_FLAG = 0x0040;

// The key-available test: counted, and the host's alarm rung when the count reaches it.
inline void key_test(Machine::State& s) {
    if (++s.hot.key_tests == s.hot.key_test_alarm && s.host)
        s.host->on_key_test_alarm(s.hot.key_tests);
}

void wait_for_key(Machine::State& s) {
    while (s.keyboard.keys.empty()) {
        if (!s.host) throw ProgramExit{0, true};  // nothing will ever arrive
        s.host->wait_for_key();
    }
}

std::pair<uint8_t, uint8_t> take_key(Machine::State& s) {
    wait_for_key(s);
    std::pair<uint8_t, uint8_t> key = s.keyboard.keys.front();
    s.keyboard.keys.pop_front();
    return key;
}

}  // namespace

void bios_keyboard(Machine::State& s, Regs& r) {
    switch (r.ah()) {
        case pc::KEYBOARD_READ:
        case pc::KEYBOARD_READ_EXTENDED: {
            auto [character, scan] = take_key(s);
            r.set_al(character);
            r.set_ah(scan);
            break;
        }
        case pc::KEYBOARD_STATUS:
        case pc::KEYBOARD_STATUS_EXTENDED:
            key_test(s);
            if (s.keyboard.keys.empty()) {
                r.flags |= ZERO_FLAG;
            } else {
                r.flags &= uint16_t(~ZERO_FLAG);
                r.ax =
                    uint16_t(s.keyboard.keys.front().second << 8 | s.keyboard.keys.front().first);
            }
            break;
        case pc::KEYBOARD_SHIFT_FLAGS:
            r.set_al(0);  // no shift keys held
            break;
        default:
            break;
    }
}

void dos_services(Machine::State& s, Regs& r) {
    switch (r.ah()) {
        case pc::DOS_CHARACTER_OUTPUT:
            teletype(s, r.dl(), CONSOLE_COLOUR);
            break;
        case pc::DOS_DIRECT_INPUT:
        case pc::DOS_INPUT:
            if (s.keyboard.scan_pending) {
                s.keyboard.scan_pending = false;
                r.set_al(s.keyboard.pending_scan);
                break;
            } else {
                auto [character, scan] = take_key(s);
                if (character == 0) {
                    s.keyboard.scan_pending = true;
                    s.keyboard.pending_scan = scan;
                }
                r.set_al(character);
            }
            break;
        case pc::DOS_INPUT_STATUS:
            key_test(s);
            r.set_al(console_status(s.hot));
            break;
        case pc::DOS_SET_VECTOR:
            set_vector(s, r.al(), uint32_t(r.ds) << 16 | r.dx);
            break;
        case pc::DOS_GET_VECTOR:
            r.es = uint16_t(s.interrupts.vectors[r.al()] >> 16);
            r.bx = uint16_t(s.interrupts.vectors[r.al()]);
            break;
        case pc::DOS_TERMINATE:
            exit_program(r.al());
        default:
            break;
    }
}

// ---- the host's side: keys into the BIOS buffer ----

bool Machine::push_key(uint8_t character, uint8_t scan) {
    if (state_->keyboard.keys.size() >= KEY_BUFFER_KEYS) return false;
    state_->keyboard.keys.emplace_back(character, scan);
    return true;
}

void Machine::push_key_over_newest(uint8_t character, uint8_t scan) {
    if (push_key(character, scan)) return;
    state_->keyboard.keys.back() = {character, scan};
}

void Machine::ctrl_break() {
    push_key(0, 0);
    call_vector_1b(*state_);
}

size_t Machine::keys_queued() const {
    return state_->keyboard.keys.size();
}

}  // namespace platform
