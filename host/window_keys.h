// Keyboard of the window host: SDL key events as the (character code, scan code) pairs a US PC
// keyboard's BIOS puts in its buffer, the host's own keys, and typed text (Unicode from the
// user's layout) as code page 437.
#pragma once

#include <SDL.h>
#include <iconv.h>

#include <cstdint>
#include <string>

namespace host {

struct KeyAction {
    enum Kind {
        NONE,        // no BIOS code (a modifier alone, an unknown key, a combination without one)
        CODE,        // queue (character, scan)
        TEXT,        // a typing key: its character comes with the text event that follows;
                     // `scan` is the key's scan code, `character` the US layout's character
        CTRL_BREAK,  // Machine::ctrl_break()
        FULLSCREEN,  // host key Alt+Enter
        SCREENSHOT,  // host key Ctrl+F5
    };
    Kind kind = NONE;
    uint8_t character = 0;
    uint8_t scan = 0;
};

// What a key press gives, from its physical key (`code`, the US position), the layout's symbol
// for it (`symbol`: Ctrl and Alt with a letter follow the layout's letter) and the modifier
// state (SDL KMOD_* bits). Alt is taken before Ctrl, Ctrl before Shift, as the BIOS does; the
// layout's AltGr (KMOD_MODE) is not Alt but a typing modifier.
KeyAction translate_key(SDL_Scancode code, SDL_Keycode symbol, uint16_t mod);

// Converts UTF-8 text to code page 437, dropping characters the code page does not have and
// control characters.
class Cp437Encoder {
  public:
    Cp437Encoder();
    ~Cp437Encoder();
    Cp437Encoder(const Cp437Encoder&) = delete;
    Cp437Encoder& operator=(const Cp437Encoder&) = delete;

    std::string encode(const char* utf8);

  private:
    iconv_t cd_;
};

}  // namespace host
