// The US PC keyboard as the BIOS reports it (INT 16h, function 00h), keyed by SDL's physical
// key codes, the host keys, and the UTF-8 to code page 437 conversion of typed text.
#include "host/window_keys.h"

#include <cstddef>

namespace host {

namespace {

// One key's BIOS words (scan << 8 | character) without modifiers, with Shift, Ctrl and Alt;
// 0 where that combination gives no code.
struct KeyRow {
    SDL_Scancode code;
    uint16_t normal, shift, ctrl, alt;
};

constexpr KeyRow KEY_ROWS[] = {
    // Top row. Ctrl gives a code only where ASCII has a control character for it.
    {SDL_SCANCODE_1, 0x0231, 0x0221, 0, 0x7800},
    {SDL_SCANCODE_2, 0x0332, 0x0340, 0x0300, 0x7900},
    {SDL_SCANCODE_3, 0x0433, 0x0423, 0, 0x7A00},
    {SDL_SCANCODE_4, 0x0534, 0x0524, 0, 0x7B00},
    {SDL_SCANCODE_5, 0x0635, 0x0625, 0, 0x7C00},
    {SDL_SCANCODE_6, 0x0736, 0x075E, 0x071E, 0x7D00},
    {SDL_SCANCODE_7, 0x0837, 0x0826, 0, 0x7E00},
    {SDL_SCANCODE_8, 0x0938, 0x092A, 0, 0x7F00},
    {SDL_SCANCODE_9, 0x0A39, 0x0A28, 0, 0x8000},
    {SDL_SCANCODE_0, 0x0B30, 0x0B29, 0, 0x8100},
    {SDL_SCANCODE_MINUS, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {SDL_SCANCODE_EQUALS, 0x0D3D, 0x0D2B, 0, 0x8300},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {SDL_SCANCODE_SEMICOLON, 0x273B, 0x273A, 0, 0x2700},
    {SDL_SCANCODE_APOSTROPHE, 0x2827, 0x2822, 0, 0x2800},
    {SDL_SCANCODE_GRAVE, 0x2960, 0x297E, 0, 0x2900},
    {SDL_SCANCODE_BACKSLASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {SDL_SCANCODE_NONUSHASH, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x565C, 0x567C, 0, 0},
    {SDL_SCANCODE_COMMA, 0x332C, 0x333C, 0, 0x3300},
    {SDL_SCANCODE_PERIOD, 0x342E, 0x343E, 0, 0x3400},
    {SDL_SCANCODE_SLASH, 0x352F, 0x353F, 0, 0x3500},
    {SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    // Control keys.
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {SDL_SCANCODE_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {SDL_SCANCODE_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {SDL_SCANCODE_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {SDL_SCANCODE_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {SDL_SCANCODE_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {SDL_SCANCODE_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {SDL_SCANCODE_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {SDL_SCANCODE_F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {SDL_SCANCODE_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {SDL_SCANCODE_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The grey cursor block: Shift changes nothing there.
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0x9700},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    // Keypad operators; function 00h reports the keypad's own Enter and "/" like the main ones.
    {SDL_SCANCODE_KP_DIVIDE, 0x352F, 0x352F, 0x9500, 0xA400},
    {SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700},
    {SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
};

// Keypad keys that are digits with Num Lock and cursor keys without it.
struct PadRow {
    SDL_Scancode code;
    uint8_t scan;
    char digit;
    uint16_t ctrl;  // the Ctrl code of its cursor function
};

constexpr PadRow PAD_ROWS[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7', 0x7700},      {SDL_SCANCODE_KP_8, 0x48, '8', 0x8D00},
    {SDL_SCANCODE_KP_9, 0x49, '9', 0x8400},      {SDL_SCANCODE_KP_4, 0x4B, '4', 0x7300},
    {SDL_SCANCODE_KP_5, 0x4C, '5', 0x8F00},      {SDL_SCANCODE_KP_6, 0x4D, '6', 0x7400},
    {SDL_SCANCODE_KP_1, 0x4F, '1', 0x7500},      {SDL_SCANCODE_KP_2, 0x50, '2', 0x9100},
    {SDL_SCANCODE_KP_3, 0x51, '3', 0x7600},      {SDL_SCANCODE_KP_0, 0x52, '0', 0x9200},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', 0x9300},
};

// Scan codes of the letters a to z.
constexpr uint8_t LETTER_SCANS[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

KeyAction code_of(uint16_t word) {
    if (word == 0) return {};
    return {KeyAction::CODE, uint8_t(word & 0xFF), uint8_t(word >> 8)};
}

KeyAction typing_key(uint8_t character, uint8_t scan) {
    return {KeyAction::TEXT, character, scan};
}

KeyAction letter_key(int letter, bool shift, bool ctrl, bool alt, bool caps) {
    uint8_t scan = LETTER_SCANS[letter];
    if (alt) return {KeyAction::CODE, 0, scan};
    if (ctrl) return {KeyAction::CODE, uint8_t(letter + 1), scan};
    bool upper = shift != caps;
    return typing_key(uint8_t((upper ? 'A' : 'a') + letter), scan);
}

}  // namespace

KeyAction translate_key(SDL_Scancode code, SDL_Keycode symbol, uint16_t mod) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;

    // The host's keys, taken before the program could see them.
    if (alt && !ctrl && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
        return {KeyAction::FULLSCREEN, 0, 0};
    }
    if (ctrl && !alt && !shift && code == SDL_SCANCODE_F5) return {KeyAction::SCREENSHOT, 0, 0};
    // Ctrl+Pause is Break on an enhanced keyboard, Ctrl+Scroll Lock on the older ones.
    if (ctrl && (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK)) {
        return {KeyAction::CTRL_BREAK, 0, 0};
    }

    // With Ctrl or Alt a letter is the layout's letter (Ctrl+A is 01h wherever A lies).
    if ((ctrl || alt) && symbol >= SDLK_a && symbol <= SDLK_z) {
        return letter_key(int(symbol - SDLK_a), shift, ctrl, alt, false);
    }
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        return letter_key(int(code - SDL_SCANCODE_A), shift, ctrl, alt, (mod & KMOD_CAPS) != 0);
    }

    for (const PadRow& pad : PAD_ROWS) {
        if (pad.code != code) continue;
        if (alt) return {};  // Alt with keypad digits composes a code on a PC; not modelled
        if (ctrl) return code_of(pad.ctrl);
        bool digits = ((mod & KMOD_NUM) != 0) != shift;
        if (digits) return typing_key(uint8_t(pad.digit), pad.scan);
        if (code == SDL_SCANCODE_KP_5) return {};  // the centre key has no cursor function
        return {KeyAction::CODE, 0, pad.scan};
    }

    for (const KeyRow& row : KEY_ROWS) {
        if (row.code != code) continue;
        uint16_t word = alt ? row.alt : ctrl ? row.ctrl : shift ? row.shift : row.normal;
        KeyAction action = code_of(word);
        // Plain and shifted printable keys type text: the layout says which character.
        if (!alt && !ctrl && action.character >= 0x20 && action.character < 0x7F) {
            action.kind = KeyAction::TEXT;
        }
        return action;
    }
    return {};
}

Cp437Encoder::Cp437Encoder() : cd_(iconv_open("CP437", "UTF-8")) {}

Cp437Encoder::~Cp437Encoder() {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
}

std::string Cp437Encoder::encode(const char* utf8) {
    std::string out;
    size_t left = 0;
    while (utf8[left] != '\0') ++left;
    char* in = const_cast<char*>(utf8);  // iconv's interface takes char**; it only reads
    while (left > 0) {
        auto lead = static_cast<unsigned char>(*in);
        // Length of the UTF-8 sequence that starts here (a stray byte counts as one).
        size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length > left) break;
        if (lead < 0x80) {
            if (lead >= 0x20 && lead < 0x7F) out.push_back(char(lead));
            ++in;
            --left;
            continue;
        }
        char byte = 0;
        char* outp = &byte;
        size_t room = 1;
        char* start = in;
        size_t in_left = length;
        bool converted = cd_ != iconv_t(-1) &&
                         iconv(cd_, &in, &in_left, &outp, &room) != size_t(-1) && room == 0;
        if (converted) out.push_back(byte);
        if (cd_ != iconv_t(-1)) iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset state
        in = start + length;
        left -= length;
    }
    return out;
}

}  // namespace host
