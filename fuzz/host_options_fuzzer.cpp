// Fuzz target: the emulated PC's command line. The input, split at its zero bytes, is the
// argument list. It is parsed twice, by the host and by a small model of the documented
// syntax written apart from it (the options, the key script, the mouse script); both must
// accept or refuse alike, and what both accept must agree option by option and item by item.
// A refusal must say why. Whatever parses is then played headless: the key script typed into
// a stand-in program that tests for keys, reads them (blocking too), reads the scripted mouse
// and waits for retraces, until the script ends the run or a bound of steps is reached;
// nothing may crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "host/headless.h"
#include "host/options.h"
#include "platform/machine.h"
#include "unchained/display.h"
#include "unchained/mouse.h"

namespace {

// A program that does a little of everything the real ones do with the keyboard, the mouse
// and the display clock, chosen by the step number.
void stand_in_program(uint32_t steps) {
    reset_mouse();
    for (uint32_t step = 0; step < steps; ++step) {
        switch (step % 5) {
            case 0:
            case 1:
                if (key_available()) read_char();
                break;
            case 2:
                read_key();  // blocks: the host releases held keys or ends the run
                break;
            case 3:
                read_mouse();
                break;
            default:
                wait_vertical_retrace();
                break;
        }
    }
}

// ---- The model ----

// A whole decimal number, digits only, no greater than `max`.
bool whole(std::string_view text, uint64_t max, uint64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// A mouse coordinate: a whole number with an optional minus sign, in 32 bits.
bool coordinate(std::string_view text, int64_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    uint64_t magnitude = 0;
    if (!whole(text, uint64_t(1) << 31, magnitude)) return false;
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return value <= std::numeric_limits<int32_t>::max();
}

struct ModelKey {
    host::KeyItem::Kind kind = host::KeyItem::KEY;
    unsigned character = 0, scan = 0;
    uint64_t count = 0;
};

// The US keyboard by scan code: the unshifted and the shifted character of each key (DEL
// where a scan code has no printable character).
constexpr std::string_view US_PLAIN =
    "\x7f\x7f"
    "1234567890-=\x7f\x7fqwertyuiop[]\x7f\x7f"
    "asdfghjkl;'`\x7f\\zxcvbnm,./\x7f\x7f\x7f ";
constexpr std::string_view US_SHIFTED =
    "\x7f\x7f!@#$%^&*()_+\x7f\x7fQWERTYUIOP{}\x7f\x7f"
    "ASDFGHJKL:\"~\x7f|ZXCVBNM<>?\x7f\x7f\x7f\x7f";
static_assert(US_PLAIN.size() == 0x3A && US_SHIFTED.size() == 0x3A);

bool printable_key(char ch, ModelKey& key) {
    if (ch < 32 || ch > 126) return false;
    for (unsigned scan = 0; scan < US_PLAIN.size(); ++scan) {
        if (US_PLAIN[scan] == ch || US_SHIFTED[scan] == ch) {
            key.character = uint8_t(ch);
            key.scan = scan;
            return true;
        }
    }
    return false;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

bool named_key(std::string_view name, ModelKey& key) {
    struct Named {
        const char* name;
        unsigned character, scan;
    };
    static constexpr Named NAMED[] = {
        {"esc", 27, 0x01}, {"enter", 13, 0x1C}, {"backspace", 8, 0x0E}, {"tab", 9, 0x0F},
        {"up", 0, 0x48},   {"down", 0, 0x50},   {"left", 0, 0x4B},      {"right", 0, 0x4D},
        {"home", 0, 0x47}, {"end", 0, 0x4F},    {"pgup", 0, 0x49},      {"pgdn", 0, 0x51},
        {"ins", 0, 0x52},  {"del", 0, 0x53},    {"f11", 0, 0x85},       {"f12", 0, 0x86},
    };
    const std::string wanted = lower(name);
    for (const Named& n : NAMED) {
        if (wanted == n.name) {
            key.character = n.character;
            key.scan = n.scan;
            return true;
        }
    }
    for (unsigned f = 1; f <= 10; ++f) {  // F1..F10 are scan codes 3Bh..44h
        if (wanted == "f" + std::to_string(f)) {
            key.scan = 0x3A + f;
            return true;
        }
    }
    return false;
}

// "wait" (any case), at least one space, N; spaces may follow N.
bool wait_item(std::string_view name, ModelKey& key) {
    if (name.size() < 5 || lower(name.substr(0, 4)) != "wait" || name[4] != ' ') return false;
    std::string_view digits = name.substr(4);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    key.kind = host::KeyItem::WAIT;
    return whole(digits, std::numeric_limits<uint64_t>::max(), key.count);
}

bool key_script(std::string_view script, std::vector<ModelKey>& keys) {
    keys.clear();
    for (size_t i = 0; i < script.size();) {
        ModelKey key;
        if (script[i] != '{') {
            if (!printable_key(script[i], key)) return false;
            ++i;
        } else if (i + 1 < script.size() && script[i + 1] == '{') {
            printable_key('{', key);
            i += 2;
        } else {
            const size_t close = script.find('}', i + 1);
            if (close == std::string_view::npos) return false;
            const std::string_view name = script.substr(i + 1, close - i - 1);
            i = close + 1;
            if (lower(name) == "ctrl-break") {
                key.kind = host::KeyItem::CTRL_BREAK;
            } else if (!named_key(name, key) && !wait_item(name, key)) {
                return false;
            }
        }
        keys.push_back(key);
    }
    return true;
}

struct ModelMouse {
    uint64_t frame = 0;
    int64_t x = 0, y = 0;
    uint64_t buttons = 0;
};

// "F:X,Y,B;F:X,Y,B;..." with frames from 1 and increasing; one trailing ';' allowed.
bool mouse_script(std::string_view script, std::vector<ModelMouse>& entries) {
    entries.clear();
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        const size_t end = script.find(';', start);
        pieces.push_back(script.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    for (std::string_view piece : pieces) {
        const size_t colon = piece.find(':');
        const size_t comma1 = piece.find(',', colon == piece.npos ? piece.size() : colon);
        const size_t comma2 = piece.find(',', comma1 == piece.npos ? piece.size() : comma1 + 1);
        if (colon == piece.npos || comma1 == piece.npos || comma2 == piece.npos) return false;
        ModelMouse e;
        if (!whole(piece.substr(0, colon), std::numeric_limits<uint64_t>::max(), e.frame) ||
            !coordinate(piece.substr(colon + 1, comma1 - colon - 1), e.x) ||
            !coordinate(piece.substr(comma1 + 1, comma2 - comma1 - 1), e.y) ||
            !whole(piece.substr(comma2 + 1), 0xFFFF, e.buttons)) {
            return false;
        }
        if (e.frame == 0 || (!entries.empty() && e.frame <= entries.back().frame)) return false;
        entries.push_back(e);
    }
    return true;
}

struct ModelOptions {
    bool help = false, headless = false, no_mouse = false, print_screen = false;
    std::vector<ModelKey> keys;
    bool mouse_given = false;
    std::vector<ModelMouse> mouse;
    uint64_t frames = 0;
    bool far_heap_given = false;
    uint64_t far_heap = 0;
    uint64_t threads = 0;
    uint64_t speed = 0;  // 0: max
    int scale = 0;       // 0 sharp, 1 nearest, 2 integer
    std::string screenshot;
};

// One row per option: its name, whether it takes a value, and what it does with it.
struct OptionRow {
    const char* name;
    bool takes_value;
    bool (*apply)(ModelOptions&, std::string_view value);
};
constexpr OptionRow OPTIONS[] = {
    {"--headless", false, [](ModelOptions& m, std::string_view) { return m.headless = true; }},
    {"--no-mouse", false, [](ModelOptions& m, std::string_view) { return m.no_mouse = true; }},
    {"--print-screen", false,
     [](ModelOptions& m, std::string_view) { return m.print_screen = true; }},
    {"--keys", true, [](ModelOptions& m, std::string_view v) { return key_script(v, m.keys); }},
    {"--mouse", true,
     [](ModelOptions& m, std::string_view v) {
         m.mouse_given = true;
         return mouse_script(v, m.mouse);
     }},
    {"--frames", true,
     [](ModelOptions& m, std::string_view v) {
         return whole(v, std::numeric_limits<uint64_t>::max(), m.frames) && m.frames >= 1;
     }},
    {"--far-heap", true,
     [](ModelOptions& m, std::string_view v) {
         m.far_heap_given = true;
         return whole(v, 0xFFFFFFFF, m.far_heap);
     }},
    {"--threads", true,
     [](ModelOptions& m, std::string_view v) {
         return whole(v, 1024, m.threads) && m.threads >= 1;
     }},
    {"--speed", true,
     [](ModelOptions& m, std::string_view v) {
         if (v == "max") {
             m.speed = 0;
             return true;
         }
         return whole(v, 1000000000, m.speed) && m.speed >= 1;
     }},
    {"--scale", true,
     [](ModelOptions& m, std::string_view v) {
         const char* modes[] = {"sharp", "nearest", "integer"};
         for (int k = 0; k < 3; ++k) {
             if (v == modes[k]) {
                 m.scale = k;
                 return true;
             }
         }
         return false;
     }},
    {"--screenshot", true,
     [](ModelOptions& m, std::string_view v) {
         m.screenshot = v;
         return !v.empty();
     }},
};

// "--name VALUE" or "--name=VALUE"; -h or --help anywhere asks for the help alone.
bool parse_model(const std::vector<std::string>& args, ModelOptions& m) {
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") return m.help = true;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i], value;
        bool inline_value = false;
        if (name.starts_with("--") && name.find('=') != name.npos) {
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
            inline_value = true;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& r : OPTIONS) {
            if (name == r.name) row = &r;
        }
        if (!row || (inline_value && !row->takes_value)) return false;
        if (row->takes_value && !inline_value) {
            if (i + 1 >= args.size()) return false;
            value = args[++i];
        }
        if (!row->apply(m, value)) return false;
    }
    return !(m.mouse_given && m.no_mouse);
}

[[noreturn]] void mismatch(const std::string& what) {
    std::fprintf(stderr, "host options differ from the model: %s\n", what.c_str());
    __builtin_trap();
}

void compare(const host::HostOptions& got, const ModelOptions& want) {
    if (got.help != want.help) mismatch("--help");
    if (want.help) return;
    if (got.headless != want.headless) mismatch("--headless");
    if (got.no_mouse != want.no_mouse) mismatch("--no-mouse");
    if (got.print_screen != want.print_screen) mismatch("--print-screen");
    if (got.script.frames != want.frames) mismatch("--frames");
    if (got.far_heap_given != want.far_heap_given || got.far_heap != want.far_heap) {
        mismatch("--far-heap");
    }
    if (got.threads != want.threads) mismatch("--threads");
    if (got.speed != want.speed) mismatch("--speed");
    if (int(got.scale) != want.scale) mismatch("--scale");
    if (got.screenshot != want.screenshot) mismatch("--screenshot");
    if (got.script.keys.size() != want.keys.size()) mismatch("number of key script items");
    for (size_t k = 0; k < want.keys.size(); ++k) {
        const host::KeyItem& g = got.script.keys[k];
        const ModelKey& w = want.keys[k];
        if (g.kind != w.kind) mismatch("key script item kind");
        if (w.kind == host::KeyItem::KEY && (g.character != w.character || g.scan != w.scan)) {
            mismatch("key script key");
        }
        if (w.kind == host::KeyItem::WAIT && g.count != w.count) mismatch("{wait N} count");
    }
    if (got.script.mouse_entries.size() != want.mouse.size()) mismatch("number of mouse entries");
    for (size_t k = 0; k < want.mouse.size(); ++k) {
        const host::MouseEntry& g = got.script.mouse_entries[k];
        const ModelMouse& w = want.mouse[k];
        if (g.frame != w.frame || g.x != w.x || g.y != w.y || g.buttons != w.buttons) {
            mismatch("mouse entry");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1, "fuzzed");
    words.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += char(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    host::HostOptions options;
    std::string error;
    const bool parsed = host::parse_host_options(int(words.size()), argv.data(), options, error);
    ModelOptions model;
    const bool model_parsed =
        parse_model(std::vector<std::string>(words.begin() + 1, words.end()), model);
    if (parsed != model_parsed)
        mismatch(parsed ? "accepted, the model refuses"
                        : "refused (" + error + "), the model accepts");
    if (!parsed) {
        if (error.empty()) __builtin_trap();  // a refusal must say why
        return 0;
    }
    compare(options, model);
    if (options.help) return 0;

    platform::Machine machine;
    platform::set_current(&machine);
    options.script.mouse = !options.script.mouse_entries.empty();
    {
        std::unique_ptr<host::ScriptedHost> headless =
            host::make_headless_host(machine, std::move(options.script));
        headless->start();
        try {
            stand_in_program(2000);
        } catch (const platform::ProgramExit& exit) {
            if (!exit.by_host) __builtin_trap();
        }
        machine.set_host(nullptr);
    }
    platform::set_current(nullptr);
    return 0;
}
