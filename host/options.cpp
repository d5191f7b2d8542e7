// Command-line options of the emulated PC: their table, the parser and the --help text made
// from it.
#include "host/options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace host {

namespace {

// A whole decimal number that fits T; no sign, no spaces, nothing after it.
template <typename T>
bool parse_count(std::string_view text, T& value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool bad_number(const char* name, std::string_view value, const std::string& what,
                std::string& error) {
    error =
        std::string("option ") + name + ": bad number '" + std::string(value) + "' (" + what + ")";
    return false;
}

const std::string THREADS_RANGE =
    "a whole number of threads from 1 to " + std::to_string(MAX_THREADS);
const std::string SPEED_RANGE =
    "max or a whole number of key tests a second from 1 to " + std::to_string(SPEED_LIMIT);

const OptionSpec OPTIONS[] = {
    {"--headless", nullptr, nullptr, OptionValue::NONE, "",
     "no window: virtual clock, scripted keys and mouse only", "",
     [](std::string_view, HostOptions& o, std::string&) { return o.headless = true; }},
    {"--keys", nullptr, "SCRIPT", OptionValue::TEXT, "", "keys typed in order",
     "(see the key script below)",
     [](std::string_view v, HostOptions& o, std::string& e) {
         return parse_key_script(v, o.script.keys, e);
     }},
    {"--frames", nullptr, "N", OptionValue::TEXT, "",
     "end the run when the N-th wait for the vertical retrace returns",
     "(not for a program that never waits for it)",
     [](std::string_view v, HostOptions& o, std::string& e) {
         if (parse_count(v, o.script.frames) && o.script.frames != 0) return true;
         return bad_number("--frames", v, "a whole number of frames, at least 1", e);
     }},
    {"--mouse", nullptr, "SCRIPT", OptionValue::TEXT, "", "scripted mouse, F:X,Y,B;F:X,Y,B;...",
     "(see the mouse script below)",
     [](std::string_view v, HostOptions& o, std::string& e) {
         return parse_mouse_script(v, o.script.mouse_entries, e);
     }},
    {"--no-mouse", nullptr, nullptr, OptionValue::NONE, "", "no mouse driver", "",
     [](std::string_view, HostOptions& o, std::string&) { return o.no_mouse = true; }},
    {"--far-heap", nullptr, "BYTES", OptionValue::TEXT, "", "free far heap at start", "",
     [](std::string_view v, HostOptions& o, std::string& e) {
         if (!parse_count(v, o.far_heap)) {
             return bad_number("--far-heap", v, "a whole number of bytes up to 4294967295", e);
         }
         return o.far_heap_given = true;
     }},
    {"--screenshot", nullptr, "FILE.png", OptionValue::FILE, "",
     "at the end of the run, write the displayed screen as a PNG",
     "(one pixel per displayed pixel, DAC colours scaled to 8 bits)",
     [](std::string_view v, HostOptions& o, std::string& e) {
         if (v.empty()) {
             e = "option --screenshot needs a file name";
             return false;
         }
         o.screenshot = v;
         return true;
     }},
    {"--print-screen", nullptr, nullptr, OptionValue::NONE, "",
     "at the end of the run, print the text screen as 25 lines of UTF-8", "",
     [](std::string_view, HostOptions& o, std::string&) { return o.print_screen = true; }},
    {"--threads", nullptr, "N", OptionValue::TEXT, "", "hardware threads a program may keep busy",
     "(1 to 1024; 1: only its own); by default the CPUs this process may run on",
     [](std::string_view v, HostOptions& o, std::string& e) {
         if (parse_count(v, o.threads) && o.threads != 0 && o.threads <= MAX_THREADS) {
             return true;
         }
         return bad_number("--threads", v, THREADS_RANGE, e);
     }},
    {"--speed", nullptr, "N", OptionValue::WORDS, "max",
     "in a window, hold a program that computes to N key tests a second at most",
     "(1 to 1000000000, or max: no limit, the default); a frame loop keeps the display's pace; "
     "headless runs ignore it",
     [](std::string_view v, HostOptions& o, std::string& e) {
         return parse_speed(v, o.speed) || bad_number("--speed", v, SPEED_RANGE, e);
     }},
    {"--scale", nullptr, "MODE", OptionValue::WORDS, "sharp nearest integer",
     "how the picture fills a window: sharp, nearest or integer",
     "(sharp, the default: whole multiples, one blended pixel where a picture pixel's edge falls "
     "inside one; nearest: nearest neighbour; integer: whole multiples only, black around)",
     [](std::string_view v, HostOptions& o, std::string& e) {
         if (v == "sharp") {
             o.scale = ScaleMode::SHARP;
         } else if (v == "nearest") {
             o.scale = ScaleMode::NEAREST;
         } else if (v == "integer") {
             o.scale = ScaleMode::INTEGER;
         } else {
             e = "option --scale: unknown mode '" + std::string(v) +
                 "' (sharp, nearest or integer)";
             return false;
         }
         return true;
     }},
    {"--help", "-h", nullptr, OptionValue::NONE, "", "show this help and exit", "",
     [](std::string_view, HostOptions& o, std::string&) { return o.help = true; }},
};

const OptionSpec& help_option() {
    return OPTIONS[std::size(OPTIONS) - 1];
}

const OptionSpec* option_named(std::string_view name) {
    for (const OptionSpec& option : OPTIONS) {
        if (name == option.name || (option.alias && name == option.alias)) return &option;
    }
    return nullptr;
}

// `text` broken into lines of at most `width` characters (a longer word stands alone) after
// `first` (which may itself end a line of its own), the lines after the first after `indent`.
std::string wrap(std::string_view text, size_t width, const std::string& first,
                 const std::string& indent) {
    std::string out = first;
    const size_t line_start = first.rfind('\n');
    size_t column = line_start == std::string::npos ? first.size() : first.size() - line_start - 1;
    bool fresh = true;  // nothing on this line yet but its lead
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!fresh && column + 1 + word.size() > width) {
            out += '\n';
            out += indent;
            column = indent.size();
        } else if (!fresh) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        fresh = false;
    }
    out += '\n';
    return out;
}

}  // namespace

std::span<const OptionSpec> option_table() {
    return OPTIONS;
}

bool parse_host_options(int argc, char** argv, HostOptions& options, std::string& error) {
    options = HostOptions();
    const OptionSpec& help = help_option();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], help.name) == 0 || std::strcmp(argv[i], help.alias) == 0) {
            options.help = true;
            return true;
        }
    }
    bool mouse_script = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // "--name value" or "--name=value".
        std::string_view name = arg;
        std::string_view value;
        bool inline_value = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const OptionSpec* option = option_named(name);
        if (!option || (inline_value && option == &help)) {
            if (arg.rfind("-", 0) == 0) {
                error = "unknown option '" + std::string(arg) + "'";
            } else {
                error = "unexpected argument '" + std::string(arg) +
                        "' (the program takes none; host options start with --)";
            }
            return false;
        }
        if (!option->argument && inline_value) {
            error = "option " + std::string(name) + " takes no value";
            return false;
        }
        if (option->argument && !inline_value) {
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!option->apply(value, options, error)) return false;
        if (std::strcmp(option->name, "--mouse") == 0) mouse_script = true;
    }
    if (mouse_script && options.no_mouse) {
        error = "options --mouse and --no-mouse cannot be used together";
        return false;
    }
    return true;
}

std::vector<std::string> help_introduction(const char* name) {
    const std::string n = name;
    return {"Runs " + n +
            " on the emulated DOS PC, in a window or headless. The options belong to the "
            "emulated PC; the program itself takes no arguments."};
}

std::vector<HelpSection> help_sections() {
    const std::string patience = std::to_string(KEY_PATIENCE);
    const std::string idle_frames = std::to_string(IDLE_FRAMES);
    return {
        {"Key script",
         {"Printable ASCII characters stand for themselves as typed on a US keyboard; {{ is a "
          "literal brace; named keys: {Esc} {Enter} {Backspace} {Tab} {Up} {Down} {Left} "
          "{Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F12} {Ctrl-Break}.",
          "Keys are typed when the program is ready: one key each time it waits for a key with "
          "an empty buffer, the keys up to the next hold each time a frame loop shows a frame. "
          "{wait N} holds the rest of the script back until the program has tested for a key N "
          "more times, then types the keys up to the next hold; {Ctrl-Break} is pressed once "
          "the keys before it have been read and the program looks for a key again. If the "
          "program blocks reading a key while the script is held back, the hold is released at "
          "once. A key still waiting while the program only tests for keys is typed after " +
              patience + " tests, as if {wait " + patience +
              "} stood before it. A {wait N} that ends the script ends the run. Keys wait for "
              "room in the 15-key buffer."}},
        {"Mouse script",
         {"From frame F on, the driver reports position X,Y (clamped to the driver's ranges) "
          "and button bits B (1 left, 2 right, 4 middle). Frame 1 lasts until the first wait "
          "for the vertical retrace returns; frame F begins when the (F-1)-th returns. Frames "
          "must increase from entry to entry. Headless without --mouse there is no mouse."}},
        {"End of a run",
         {"A headless run ends when the program exits, when it waits for a key and the script "
          "has none left, after a trailing {wait N}, or after --frames; without --frames, once "
          "the script is used up and the program only tests for keys, after " +
          patience + " more tests (a frame loop: after " + idle_frames +
          " more frames), with one line on stderr. In a window the scripts run the same "
          "way, and once the key script is used up the real keyboard takes over."}},
        {"Window keys",
         {"Alt+Enter toggles fullscreen, Ctrl+F5 saves a screenshot (a PNG in the current "
          "folder), Ctrl+F11 and Ctrl+F12 make a computation slower and faster (100, 200, 500, "
          "1000, ... 1000000 key tests a second, then max), Alt+Pause pauses the machine and "
          "lets it go on. The title says the program, what it does (running, waiting for a "
          "key, paused) and the speed when it is not max. Closing the window ends the run."}},
        {"Exit status",
         {"The program's own status; 0 when the host ended the run; 2 for a bad option, a "
          "--screenshot path that cannot take a file, or when no window can be opened "
          "(nothing is run); 3 when the screenshot or standard output cannot be written (a "
          "full disk, a file size limit), --print-screen finds a graphics screen, the X "
          "connection fails, the computer refuses memory, or the run failed inside the "
          "emulator. A signal ends the run by the signal."}},
    };
}

std::string help_text(const char* name) {
    constexpr size_t WIDTH = 79;
    const std::string column(23, ' ');
    std::string text = "Usage: " + std::string(name) + " [OPTION]...\n";
    for (const std::string& paragraph : help_introduction(name))
        text += wrap(paragraph, WIDTH, "", "");
    text += "\nOptions:\n";
    for (const OptionSpec& option : OPTIONS) {
        std::string left = "  ";
        if (option.alias) left += std::string(option.alias) + ", ";
        left += option.name;
        if (option.argument) left += std::string(" ") + option.argument;
        // The description starts in its column, or on the next line after a long name.
        left = left.size() + 1 < column.size()
                   ? left + std::string(column.size() - left.size(), ' ')
                   : left + "\n" + column;
        std::string description = option.summary;
        if (*option.more) description += std::string(" ") + option.more;
        text += wrap(description, WIDTH, left, column);
    }
    for (const HelpSection& section : help_sections()) {
        text += "\n" + section.title + ":\n";
        for (const std::string& paragraph : section.paragraphs)
            text += wrap(paragraph, WIDTH, "", "");
    }
    return text;
}

// The length of the well-formed UTF-8 sequence at `text[at]` (2 to 4 bytes, no overlong
// form, no surrogate, nothing past U+10FFFF), or 0 when none starts there.
static size_t utf8_length(std::string_view text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

std::string visible_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [&](unsigned char byte) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        out += escape;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            hex(c);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // A byte past ASCII is copied only as part of a well-formed UTF-8 sequence that is
            // no control: a terminal set for 8-bit controls would take a lone 0x9B as CSI, and
            // U+0080..U+009F are the C1 controls (CSI among them) in any encoding.
            const size_t length = utf8_length(text, i);
            const bool c1 =
                c == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
            if (length == 0 || c1) {
                for (size_t k = 0; k < (c1 ? 2u : 1u); ++k)
                    hex(static_cast<unsigned char>(text[i + k]));
                i += c1 ? 1 : 0;
            } else {
                out.append(text.substr(i, length));
                i += length - 1;
            }
        }
    }
    return out;
}

}  // namespace host
