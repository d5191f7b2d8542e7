// Command-line options of the emulated PC, and the --help text.
#include "host/options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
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

}  // namespace

bool parse_host_options(int argc, char** argv, HostOptions& options, std::string& error) {
    options = HostOptions();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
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
        auto flag = [&](bool& field) {
            if (inline_value) {
                error = "option " + std::string(name) + " takes no value";
                return false;
            }
            field = true;
            return true;
        };
        auto take_value = [&]() {
            if (inline_value) return true;
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto bad_number = [&](const char* what) {
            error = "option " + std::string(name) + ": bad number '" + std::string(value) + "' (" +
                    what + ")";
            return false;
        };

        if (name == "--headless") {
            if (!flag(options.headless)) return false;
        } else if (name == "--no-mouse") {
            if (!flag(options.no_mouse)) return false;
        } else if (name == "--print-screen") {
            if (!flag(options.print_screen)) return false;
        } else if (name == "--keys") {
            if (!take_value()) return false;
            if (!parse_key_script(value, options.script.keys, error)) return false;
        } else if (name == "--mouse") {
            if (!take_value()) return false;
            if (!parse_mouse_script(value, options.script.mouse_entries, error)) return false;
            mouse_script = true;
        } else if (name == "--frames") {
            if (!take_value()) return false;
            if (!parse_count(value, options.script.frames) || options.script.frames == 0) {
                return bad_number("a whole number of frames, at least 1");
            }
        } else if (name == "--far-heap") {
            if (!take_value()) return false;
            if (!parse_count(value, options.far_heap)) {
                return bad_number("a whole number of bytes up to 4294967295");
            }
            options.far_heap_given = true;
        } else if (name == "--threads") {
            if (!take_value()) return false;
            if (!parse_count(value, options.threads) || options.threads == 0 ||
                options.threads > MAX_THREADS) {
                return bad_number(
                    ("a whole number of threads from 1 to " + std::to_string(MAX_THREADS)).c_str());
            }
        } else if (name == "--speed") {
            if (!take_value()) return false;
            if (!parse_speed(value, options.speed)) {
                return bad_number(("max or a whole number of key tests a second from 1 to " +
                                   std::to_string(SPEED_LIMIT))
                                      .c_str());
            }
        } else if (name == "--scale") {
            if (!take_value()) return false;
            if (value == "sharp") {
                options.scale = ScaleMode::SHARP;
            } else if (value == "nearest") {
                options.scale = ScaleMode::NEAREST;
            } else if (value == "integer") {
                options.scale = ScaleMode::INTEGER;
            } else {
                error = "option --scale: unknown mode '" + std::string(value) +
                        "' (sharp, nearest or integer)";
                return false;
            }
        } else if (name == "--screenshot") {
            if (!take_value()) return false;
            if (value.empty()) {
                error = "option --screenshot needs a file name";
                return false;
            }
            options.screenshot = value;
        } else if (arg.rfind("-", 0) == 0) {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        } else {
            error = "unexpected argument '" + std::string(arg) +
                    "' (the program takes none; host options start with --)";
            return false;
        }
    }
    if (mouse_script && options.no_mouse) {
        error = "options --mouse and --no-mouse cannot be used together";
        return false;
    }
    return true;
}

std::string help_text(const char* name) {
    std::string n = name;
    std::string patience = std::to_string(KEY_PATIENCE);
    std::string idle_frames = std::to_string(IDLE_FRAMES);
    return "Usage: " + n + R"( [OPTION]...
Runs )" + n +
           R"( on the emulated DOS PC, in a window or headless. The options belong to
the emulated PC; the program itself takes no arguments.

Options:
  --headless           no window: virtual clock, scripted keys and mouse only
  --keys SCRIPT        keys typed in order (see below)
  --frames N           end the run when the N-th wait for the vertical retrace returns
                       (not for a program that never waits for it)
  --mouse SCRIPT       scripted mouse, F:X,Y,B;F:X,Y,B;... (see below)
  --no-mouse           no mouse driver
  --far-heap BYTES     free far heap at start
  --screenshot FILE.png  at the end of the run, write the displayed screen as a PNG
                       (one pixel per displayed pixel, DAC colours scaled to 8 bits)
  --print-screen       at the end of the run, print the text screen as 25 lines of UTF-8
  --threads N          hardware threads a program may keep busy (1 to 1024; 1: only its
                       own); by default the CPUs this process may run on
  --speed N            in a window, hold a program that computes to N key tests a second
                       at most (1 to 1000000000, or max: no limit, the default); a frame
                       loop keeps the display's pace; headless runs ignore it
  --scale MODE         how the picture fills a window: sharp (the default: whole multiples,
                       one blended pixel where a picture pixel's edge falls inside one),
                       nearest (nearest neighbour) or integer (whole multiples only,
                       black around)
  -h, --help           show this help and exit

Key script: printable ASCII characters stand for themselves as typed on a US keyboard;
{{ is a literal brace; named keys: {Esc} {Enter} {Backspace} {Tab} {Up} {Down} {Left}
{Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F12} {Ctrl-Break}.
Keys are typed when the program is ready: one key each time it waits for a key with an
empty buffer, the keys up to the next hold each time a frame loop shows a frame. {wait N}
holds the rest of the script back until the program has tested for a key N more times, then
types the keys up to the next hold; {Ctrl-Break} is pressed once the keys before it have been
read and the program looks for a key again. If the program blocks reading a key while the
script is held back, the hold is released at once. A key still waiting while the program
only tests for keys is typed after )" +
           patience + " tests, as if {wait " + patience + R"(} stood before it. A
{wait N} that ends the script ends the run. Keys wait for room in the 15-key buffer.

Mouse script: from frame F on, the driver reports position X,Y (clamped to the driver's
ranges) and button bits B (1 left, 2 right, 4 middle). Frame 1 lasts until the first wait
for the vertical retrace returns; frame F begins when the (F-1)-th returns. Frames must
increase from entry to entry. Headless without --mouse there is no mouse.

A headless run ends when the program exits, when it waits for a key and the script has
none left, after a trailing {wait N}, or after --frames; without --frames, once the script
is used up and the program only tests for keys, after )" +
           patience + R"( more tests (a frame loop:
after )" + idle_frames +
           R"( more frames), with one line on stderr. In a window the scripts run the same
way, and once the key script is used up the real keyboard takes over.

Window keys: Alt+Enter toggles fullscreen, Ctrl+F5 saves a screenshot (a PNG in the
current folder), Ctrl+F11 and Ctrl+F12 make a computation slower and faster (100, 200, 500,
1000, ... 1000000 key tests a second, then max), Alt+Pause pauses the machine and lets it go
on. The title says the program, what it does (running, waiting for a key, paused) and the
speed when it is not max. Closing the window ends the run.

Exit status: the program's own status; 0 when the host ended the run; 2 for a bad option,
a --screenshot path that cannot take a file, or when no window can be opened (nothing is
run); 3 when the screenshot or standard output cannot be written (a full disk, a file
size limit), --print-screen finds a graphics screen, the X connection fails, the computer
refuses memory, or the run failed inside the emulator. A signal ends the run by the
signal.
)";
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
            const bool c1 = c == 0xC2 && length == 2 &&
                            static_cast<unsigned char>(text[i + 1]) < 0xA0;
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
