// A browser's keys in the terms of the key translation: KeyboardEvent.code names the physical
// key by its US position, which is a USB HID usage (keyboard page) under another name.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// The HID usage of the key a KeyboardEvent.code names ("KeyA" is 04h, "Enter" 28h); 0 for a
// name the US keyboard does not have.
uint16_t dom_code_usage(std::string_view code);

}  // namespace host
