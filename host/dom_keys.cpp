// KeyboardEvent.code names of the US keyboard's positions, by HID usage.
#include "host/dom_keys.h"

#include <array>
#include <utility>

namespace host {

namespace {

struct CodeUsage {
    std::string_view code;
    uint16_t usage;
};

// The named keys; letters, digits, F1-F12 and the keypad digits follow a pattern and are
// worked out below.
constexpr std::array NAMED{
    CodeUsage{"Enter", 0x28},          CodeUsage{"Escape", 0x29},
    CodeUsage{"Backspace", 0x2A},      CodeUsage{"Tab", 0x2B},
    CodeUsage{"Space", 0x2C},          CodeUsage{"Minus", 0x2D},
    CodeUsage{"Equal", 0x2E},          CodeUsage{"BracketLeft", 0x2F},
    CodeUsage{"BracketRight", 0x30},   CodeUsage{"Backslash", 0x31},
    CodeUsage{"IntlHash", 0x32},       CodeUsage{"Semicolon", 0x33},
    CodeUsage{"Quote", 0x34},          CodeUsage{"Backquote", 0x35},
    CodeUsage{"Comma", 0x36},          CodeUsage{"Period", 0x37},
    CodeUsage{"Slash", 0x38},          CodeUsage{"CapsLock", 0x39},
    CodeUsage{"PrintScreen", 0x46},    CodeUsage{"ScrollLock", 0x47},
    CodeUsage{"Pause", 0x48},          CodeUsage{"Insert", 0x49},
    CodeUsage{"Home", 0x4A},           CodeUsage{"PageUp", 0x4B},
    CodeUsage{"Delete", 0x4C},         CodeUsage{"End", 0x4D},
    CodeUsage{"PageDown", 0x4E},       CodeUsage{"ArrowRight", 0x4F},
    CodeUsage{"ArrowLeft", 0x50},      CodeUsage{"ArrowDown", 0x51},
    CodeUsage{"ArrowUp", 0x52},        CodeUsage{"NumLock", 0x53},
    CodeUsage{"NumpadDivide", 0x54},   CodeUsage{"NumpadMultiply", 0x55},
    CodeUsage{"NumpadSubtract", 0x56}, CodeUsage{"NumpadAdd", 0x57},
    CodeUsage{"NumpadEnter", 0x58},    CodeUsage{"NumpadDecimal", 0x63},
    CodeUsage{"IntlBackslash", 0x64},  CodeUsage{"ContextMenu", 0x65},
};

// "<prefix>N" for N in first..last, as usage base + (N - first).
uint16_t numbered(std::string_view code, std::string_view prefix, int first, int last,
                  uint16_t base) {
    if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix) return 0;
    std::string_view digits = code.substr(prefix.size());
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= first && n <= last ? uint16_t(base + (n - first)) : 0;
}

}  // namespace

uint16_t dom_code_usage(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return uint16_t(0x04 + (code[3] - 'A'));
    }
    // Digit1..Digit9 are 1Eh..26h and Digit0 follows them; the keypad likewise from 59h.
    if (code == "Digit0") return 0x27;
    if (code == "Numpad0") return 0x62;
    if (uint16_t u = numbered(code, "Digit", 1, 9, 0x1E)) return u;
    if (uint16_t u = numbered(code, "Numpad", 1, 9, 0x59)) return u;
    if (uint16_t u = numbered(code, "F", 1, 12, 0x3A)) return u;
    for (const CodeUsage& named : NAMED) {
        if (named.code == code) return named.usage;
    }
    return 0;
}

}  // namespace host
