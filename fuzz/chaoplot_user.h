// A scripted user of chaoplot, for the key-script fuzz target, the soak and the robustness
// tests: a headless host that hands the program one key each time it blocks, presses keys
// while a plot runs, stops every run within a bound of key tests, and checks at every wait
// that the screen and the parameters are what the program's state requires:
// - at the menu, the text screen is exactly what draw_menu shows for the current parameters
//   (or one of the two help pages), with every row in its place whatever the values, the kept
//   screen's header is intact and every selection is in range;
// - in the field editor, the field text is terminated inside its buffer;
// - at the wait after a plot, the parameters are those of the menu the plot was started from
//   (a run's stand-in duration or force never outlives it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chaoplot/menu.h"
#include "chaoplot/params.h"
#include "chaoplot/program.h"
#include "dynamics/bit_cast.h"
#include "planar/planar.h"
#include "platform/machine.h"

namespace robustness {

struct Key {
    uint8_t character = 0;
    uint8_t scan = 0;
    bool ctrl_break = false;  // Ctrl-Break: the BIOS queues (0, 0) and calls interrupt 1Bh
};

constexpr Key ESC_KEY{27, 0x01, false};

// Where the program is when it takes keys.
enum class Moment { MENU, HELP, EDITOR, AFTER_PLOT, RUN };

// Any byte as a key. Printable and high bytes stand for their own character; the control
// bytes keep their codes where they are keys (Backspace 08h, Tab 09h, Enter 0Dh, Esc 1Bh)
// and otherwise stand for the keys that have no character: arrows, Home, the function keys
// whose scan codes the menu reads as commands, and Alt+N (scan 49, the digit "1").
inline Key key_of_byte(uint8_t b) {
    // 0: no key of this table; the byte itself is typed.
    static constexpr uint8_t EXTENDED_SCAN[32] = {
        0,    0x48, 0x50, 0x4B, 0x4D, 0x47, 0x41, 0x42,  // 00h Ctrl-Break, Up .. F8
        0,    0,    0x43, 0x44, 0x3B, 0,    0x53, 0x4F,  // 08h BS, Tab, F9, F10, F1, Enter
        0x49, 0x51, 0x52, 0x3C, 0x86, 0x31, 0x3F, 0x40,  // 10h PgUp .. Alt+N, F5, F6
        0x39, 0,    0,    0,    0,    0,    0,    0,     // 18h scan 39h without a character
    };
    if (b == 0) return Key{0, 0, true};
    if (b < 32 && EXTENDED_SCAN[b] != 0) return Key{0, EXTENDED_SCAN[b], false};
    if (b == 27) return ESC_KEY;
    return Key{b, 0, false};
}

// The text screen as the program shows it: 25 rows of character and attribute bytes, and
// the cursor.
struct TextScreen {
    std::vector<uint8_t> cells;
    int cursor_row = 0;
    int cursor_col = 0;

    bool operator==(const TextScreen& other) const = default;
};

inline TextScreen text_screen(const platform::Machine& machine) {
    TextScreen screen;
    const auto text = machine.text_memory();
    screen.cells.resize(25 * 160);
    for (size_t i = 0; i < screen.cells.size(); ++i) screen.cells[i] = text[i];
    screen.cursor_row = machine.cursor_row();
    screen.cursor_col = machine.cursor_col();
    return screen;
}

// Rows in which two screens differ, for a failure message.
inline std::string screen_difference(const TextScreen& got, const TextScreen& want) {
    std::string out;
    for (int row = 0; row < 25; ++row) {
        auto row_of = [row](const TextScreen& s) {
            std::string text;
            for (int c = 0; c < 80; ++c) text += char(s.cells[size_t(row * 160 + c * 2)]);
            return text;
        };
        if (!std::equal(got.cells.begin() + row * 160, got.cells.begin() + row * 160 + 160,
                        want.cells.begin() + row * 160))
            out += "row " + std::to_string(row) + ":\n  got  [" + row_of(got) + "]\n  want [" +
                   row_of(want) + "]\n";
    }
    if (got.cursor_row != want.cursor_row || got.cursor_col != want.cursor_col)
        out += "cursor got " + std::to_string(got.cursor_row) + "," +
               std::to_string(got.cursor_col) + " want " + std::to_string(want.cursor_row) + "," +
               std::to_string(want.cursor_col) + "\n";
    return out;
}

// What is out of place on a menu screen, or nothing: every command row begins with its key
// on its own row, the colour sample stands in its two cells, and the last row's text ends
// in row 23 with the cursor behind it, so no value has spilled onto the rows below its own.
inline std::string menu_layout_fault(const TextScreen& screen) {
    auto cell = [&](int row, int column) { return screen.cells[size_t(row * 160 + column * 2)]; };
    const char keys[] = "123456789ABCDEFGH";
    for (int i = 0; keys[i]; ++i)
        if (cell(5 + i, 0) != keys[i] || cell(5 + i, 1) != ')')
            return "row " + std::to_string(5 + i) + " is not the row of key " + keys[i];
    if (cell(16, 31) != 0xDB || cell(16, 32) != 0xDB) return "the colour sample is not in row 16";
    const char last[] = "Escape - Exit program";
    for (int c = 0; last[c]; ++c)
        if (cell(23, c) != uint8_t(last[c])) return "row 23 is not the last row";
    if (screen.cursor_row != 23 || screen.cursor_col != int(sizeof last - 1))
        return "the cursor is not behind the last row";
    return {};
}

// The screens the menu may show, drawn by the program's own routines on a machine of their
// own: the menu for the parameters of the moment, and the two help pages.
class ReferenceScreens {
  public:
    ReferenceScreens() {
        // show_help blocks twice; each wait photographs the page and lets it go on.
        struct PageCapture : platform::Host {
            platform::Machine& machine;
            std::vector<TextScreen>& pages;
            uint64_t clock = 0;
            PageCapture(platform::Machine& m, std::vector<TextScreen>& p) : machine(m), pages(p) {}
            uint64_t now_ns() override { return clock; }
            void wait_until(uint64_t ns) override { clock = ns > clock ? ns : clock; }
            void wait_for_key() override {
                pages.push_back(text_screen(machine));
                machine.push_key(' ', 0x39);
            }
            void on_frame(uint64_t) override {}
            void on_key_test_alarm(uint64_t) override {}
            void write_stderr(const char*, size_t) override {}
        } capture(machine_, help_pages_);
        Borrow borrow(machine_);
        machine_.set_host(&capture);
        show_help();
        machine_.set_host(nullptr);
    }

    TextScreen menu() {
        Borrow borrow(machine_);
        draw_menu(params, choices);
        return text_screen(machine_);
    }
    const std::vector<TextScreen>& help_pages() const { return help_pages_; }

  private:
    // Makes the reference machine current for a moment; the program's machine and display
    // state come back afterwards.
    struct Borrow {
        platform::Machine* previous = platform::current();
        uint16_t segment = display_segment, port = crtc_port, row_bytes = bytes_per_row;
        explicit Borrow(platform::Machine& m) { platform::set_current(&m); }
        ~Borrow() {
            platform::set_current(previous);
            display_segment = segment;
            crtc_port = port;
            bytes_per_row = row_bytes;
        }
    };

    platform::Machine machine_;
    std::vector<TextScreen> help_pages_;
};

// What the user does next. At a wait, returning false ends the program run (the script is
// used up); during a run it means "no key this time".
class KeySource {
  public:
    virtual ~KeySource() = default;
    virtual bool next(Moment moment, Key& key) = 0;
};

class ChaoplotUser : public platform::Host {
  public:
    struct Limits {
        uint64_t press_every = 64;      // key tests between two looks at the source in a run
        uint64_t run_key_tests = 5000;  // from here on a run gets Esc at every look
        uint64_t total_key_tests = UINT64_MAX;  // from here on every run gets Esc at once
    };
    using FailFn = std::function<void(const std::string&)>;

    ChaoplotUser(platform::Machine& machine, ReferenceScreens& references, KeySource& source,
                 Limits limits)
        : machine_(machine),
          references_(references),
          source_(source),
          limits_(limits),
          resting_break_vector_(machine.vector(0x1B)) {
        fail_ = [](const std::string& message) {
            std::fprintf(stderr, "chaoplot user: %s\n", message.c_str());
            std::abort();
        };
        machine_.set_key_test_alarm(machine_.key_tests() + limits_.press_every);
    }

    void set_failure_handler(FailFn fail) { fail_ = std::move(fail); }

    // After chaoplot_main has returned on its own.
    void check_end(int status) {
        if (status != 0) fail_("chaoplot_main returned " + std::to_string(status));
        if (machine_.video_mode() != 3) fail_("the program ended outside text mode");
    }

    uint64_t menu_visits() const { return menu_visits_; }
    uint64_t runs_stopped() const { return runs_stopped_; }

    uint64_t now_ns() override { return clock_ns_; }
    void wait_until(uint64_t ns) override { clock_ns_ = ns > clock_ns_ ? ns : clock_ns_; }
    void on_frame(uint64_t) override {}
    void write_stderr(const char* text, size_t length) override {
        fail_("the program wrote to standard error: " + std::string(text, length));
    }

    void wait_for_key() override {
        Moment moment = classify();
        tests_at_wait_ = machine_.key_tests();
        Key key;
        if (!source_.next(moment, key)) throw platform::ProgramExit{0, true};
        press(key);
    }

    void on_key_test_alarm(uint64_t count) override {
        machine_.set_key_test_alarm(count + limits_.press_every);
        if (count - tests_at_wait_ >= limits_.run_key_tests || count >= limits_.total_key_tests) {
            ++runs_stopped_;
            press(ESC_KEY);
            return;
        }
        Key key;
        if (source_.next(Moment::RUN, key)) press(key);
    }

  private:
    void press(const Key& key) {
        if (key.ctrl_break) {
            machine_.ctrl_break();
        } else {
            machine_.push_key(key.character, key.scan);
        }
    }

    // read_key hooks Ctrl-Break for exactly as long as it waits, and only the field editor
    // reads keys with it; every other wait is a DOS read, in graphics mode only after a plot.
    Moment classify() {
        if (machine_.vector(0x1B) != resting_break_vector_) {
            check_editor();
            return Moment::EDITOR;
        }
        if (machine_.video_mode() == 0x12) {
            check_after_plot();
            return Moment::AFTER_PLOT;
        }
        TextScreen shown = text_screen(machine_);
        for (const TextScreen& page : references_.help_pages())
            if (shown == page) return Moment::HELP;
        TextScreen menu = references_.menu();
        if (!(shown == menu))
            fail_("the screen at a wait in text mode is neither the menu nor a help page:\n" +
                  screen_difference(shown, menu));
        if (std::string fault = menu_layout_fault(shown); !fault.empty())
            fail_("the menu is out of place: " + fault);
        check_menu();
        return Moment::MENU;
    }

    void check_menu() {
        ++menu_visits_;
        if (params.graph_colour < 0 || params.graph_colour > 15)
            fail_("graph_colour out of range: " + std::to_string(params.graph_colour));
        if (choices.graph_type < 0 || choices.graph_type > 4)
            fail_("graph_type out of range: " + std::to_string(choices.graph_type));
        static constexpr uint8_t KEPT_HEADER[4] = {80, 0, 480 & 0xFF, 480 >> 8};
        if (!screen_copy || std::memcmp(screen_copy, KEPT_HEADER, 4) != 0)
            fail_("the kept graphics screen lost its header");
        menu_params_ = params;
        menu_choices_ = choices;
    }

    void check_editor() {
        if (!std::memchr(field_text, 0, sizeof field_text))
            fail_("the field text is not terminated inside its buffer");
        if (machine_.video_mode() != 3) fail_("the field editor runs outside text mode");
    }

    void check_after_plot() {
        const double SimParams::*fields[] = {
            &SimParams::start_displacement, &SimParams::start_velocity,
            &SimParams::friction,           &SimParams::drive_force,
            &SimParams::drive_frequency,    &SimParams::start_time,
            &SimParams::duration,           &SimParams::horizontal_scale,
            &SimParams::vertical_scale,     &SimParams::accuracy};
        for (auto field : fields)
            if (dynamics::bit_cast<uint64_t>(params.*field) !=
                dynamics::bit_cast<uint64_t>(menu_params_.*field))
                fail_("a parameter changed by a plot run: " + std::to_string(params.*field) +
                      " was " + std::to_string(menu_params_.*field));
        if (params.graph_colour != menu_params_.graph_colour ||
            choices.graph_type != menu_choices_.graph_type ||
            choices.quartic_basin != menu_choices_.quartic_basin ||
            choices.adaptive_method != menu_choices_.adaptive_method)
            fail_("a selection changed by a plot run");
    }

    platform::Machine& machine_;
    ReferenceScreens& references_;
    KeySource& source_;
    Limits limits_;
    uint32_t resting_break_vector_;  // interrupt 1Bh as the program found it
    FailFn fail_;
    uint64_t clock_ns_ = 0;
    uint64_t tests_at_wait_ = 0;
    uint64_t menu_visits_ = 0;
    uint64_t runs_stopped_ = 0;
    SimParams menu_params_{};
    MenuChoices menu_choices_{};
};

}  // namespace robustness
