// Console utilities shared by the programs: key reading, direct character output and the
// one-line field editor.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/platform.h"

// Key codes: 1..255 a character code; 256 + scan code for a key without one.
int16_t read_key();

// Character byte into text memory at (column, row); cursor behind it when on screen.
void put_char_at(int16_t column, int16_t row, int16_t character);

// The hook through which edit_field draws; starts as put_char_at.
using CharWriter = void (*)(int16_t column, int16_t row, int16_t character);
extern CharWriter char_writer;

// Edits the zero-terminated text in place, prompt at (column, row); returns on Enter or Esc.
void edit_field(int16_t column, int16_t row, const char* prompt, char* text);

// DOS console input status (21h/0Bh): true when a character is waiting. Never waits. Inline:
// the integration drivers ask once a step.
inline bool key_available() {
    platform::Regs regs;
    regs.set_ah(0x0B);
    platform::interrupt(pc::DOS_SERVICES, regs);
    return regs.al() != 0;
}
// DOS console input without echo (21h/07h): one character code; a key without one gives 0,
// then its scan code at the next call. Waits for a key.
uint8_t read_char();
