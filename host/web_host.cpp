// The browser page's live host. The program runs on the page's main thread; at its waits the
// module suspends (Asyncify) and the browser runs: a key wait awaits input or the next blink
// of the cursor, a retrace wait sleeps to the retrace when more than half a millisecond
// remains, and a computation that tests for keys presents its picture and yields about every
// 16 ms. The page queues DOM events and the host takes them at those points, so the module is
// never entered while it is suspended. The threaded module builds this same host with
// VORTREL_PAGE_ON_WORKER: the program runs on a worker, the page's calls are proxied
// (web_worker_page.h) and its waits block there.
#include "host/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/dom_keys.h"
#include "host/live_controls.h"
#include "host/live_pacing.h"
#include "host/scripted_host.h"
#include "host/text_dump.h"
#include "host/window_keys.h"
#include "host/window_view.h"
#include "platform/pc.h"

// ---- the page's side (web/page.js), as the module calls it ----

#ifdef VORTREL_PAGE_ON_WORKER
#include "host/web_worker_page.h"
#else

// Milliseconds since the page's clock began.
EM_JS(double, web_now_ms, (), { return performance.now(); });

// Shows rows [first, last) of the `width` x `height` RGBA pixels at `pixels`; the canvas takes
// the picture's size.
EM_JS(void, web_present, (const uint8_t* pixels, int width, int height, int first, int last), {
    Module.page.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, first,
                        last);
});

// Sleeps up to `ms` milliseconds; returns early when the page has input for the module.
EM_ASYNC_JS(void, web_sleep, (double ms), { await Module.page.sleep(ms); });

// Lets the browser run its tasks (events, drawing) and comes back at once.
EM_ASYNC_JS(void, web_yield, (), { await Module.page.yieldToBrowser(); });

// Takes the page's next queued event: its kind (0: none left) with up to 6 numbers in
// `fields`, and for a key its KeyboardEvent.code and .key as UTF-8 in `code` and `key`
// (each `room` bytes, NUL-terminated).
EM_JS(int, web_next_event, (int32_t * fields, char* code, char* key, int room),
      { return Module.page.nextEvent(fields, code, key, room); });

// The run's state for the canvas's data-state: 0 running, 1 waiting for a key, 2 ended (with
// `status`), 3 paused; the screen's text as --print-screen writes it (empty for a graphics
// screen), so that the page never has to call into the module for it; and the page's title.
EM_JS(void, web_set_state, (int state, int status, const char* text, const char* title),
      { Module.page.setState(state, status, UTF8ToString(text), UTF8ToString(title)); });

EM_JS(void, web_set_pointer_hidden, (int hidden), { Module.page.setPointerHidden(!!hidden); });
EM_JS(void, web_toggle_fullscreen, (), { Module.page.toggleFullscreen(); });
EM_JS(void, web_download_screen, (const char* name),
      { Module.page.downloadScreen(UTF8ToString(name)); });
EM_JS(void, web_write_stderr, (const char* text, int length),
      { Module.page.writeStderr(UTF8ToString(text, length)); });
#endif

namespace host {

namespace {

constexpr uint64_t MS = 1000000;
// A computation's picture, and the page's turn, come about this often.
constexpr uint64_t YIELD_NS = 16 * MS;
#ifndef VORTREL_PAGE_ON_WORKER
// A retrace wait sleeps only when more than this is left; less is yielded away.
constexpr uint64_t SLEEP_AT_LEAST_NS = MS / 2;
#endif
constexpr double LONGEST_SLEEP_MS = 1000;

// The kinds of event the page queues (web/page.js says the same).
enum WebEvent : int {
    EVENT_NONE = 0,
    EVENT_KEY = 1,      // fields: modifiers (KeyModifier bits), repeat
    EVENT_POINTER = 2,  // fields: x, y, width, height (canvas box, 1/16 CSS pixels), buttons
    EVENT_LEAVE = 3,    // the pointer left the canvas
    EVENT_BLUR = 4,     // the page lost the focus: every button is up
    EVENT_STOP = 5,     // the page ends the run (another program, a reload)
};

constexpr int KEY_TEXT_ROOM = 64;

struct MouseWatch {
    bool driver_found = false;
};

// The file name part of the program's name.
std::string file_name_part(const char* program) {
    std::string out;
    for (const char* p = program; *p; ++p) {
        char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        if (plain) out.push_back(c);
    }
    return out.empty() ? "screen" : out;
}

// A scanned-out frame (0x00RRGGBB) as the canvas's words: RGBA bytes in memory order, so a
// word on this little-endian target reads 0xAABBGGRR.
uint32_t canvas_word(uint32_t p) {
    return 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// Converts `frame` into `words` and tells which band of rows changed from what they held
// (none: an empty band); one pass does both, so that an unchanged screen costs a read of each
// pixel and nothing more, and the canvas is given only the band of rows that changed (a moving
// chain is a small part of it).
// Words of another size (none yet, another mode) are started afresh as zeros, which no canvas
// word is (its alpha is opaque): every row then counts as changed.
RowBand convert_frame(const platform::Frame& frame, std::vector<uint32_t>& words) {
    const size_t width = size_t(frame.width);
    const int height = frame.height;
    if (words.size() != frame.pixels.size()) words.assign(frame.pixels.size(), 0);
    RowBand band{height, 0};
    const uint32_t* in = frame.pixels.data();
    uint32_t* out = words.data();
    for (int y = 0; y < height; ++y, in += width, out += width) {
        uint32_t changed = 0;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t w = canvas_word(in[x]);
            changed |= w ^ out[x];
            out[x] = w;
        }
        if (changed == 0) continue;
        band.top = std::min(band.top, y);
        band.bottom = y + 1;
    }
    return band.top < band.bottom ? band : RowBand{};
}

void present_words(const std::vector<uint32_t>& words, int width, int height, RowBand rows) {
    web_present(reinterpret_cast<const uint8_t*>(words.data()), width, height, rows.top,
                rows.bottom);
}

std::string screen_text(const platform::Machine& machine) {
    return machine.graphics_shown() ? std::string() : text_screen_utf8(machine);
}

uint64_t page_clock_ns() {
    return uint64_t(web_now_ms() * 1e6);
}

class WebHost final : public PageHost {
  public:
    WebHost(platform::Machine& machine, const WebOptions& options);

    uint64_t now_ns() override { return paused_ ? paused_at_ns_ : page_clock_ns() - origin_ns_; }
    void wait_until(uint64_t ns) override;
    void wait_for_key() override;
    bool has_keyboard() const override { return true; }
    void on_frame(uint64_t count) override;
    void on_key_test(uint64_t count) override;
    uint64_t next_key_test() const override { return pace_.next_key_test(); }
    void write_stderr(const char* text, size_t length) override {
        web_write_stderr(text, int(length));
    }
    void run_ended(int status) override;

  private:
    // Feeds every queued event to the machine.
    void take_events();
    void on_key(const char* code, const char* key, uint16_t modifiers, bool repeat);
    void on_pointer(const int32_t* fields);
    void update_pointer();
    // Scans the machine's display out and presents it when it differs from what is shown.
    void present();
    // The state the canvas and the title show: running, waiting, paused (over either).
    void show_state(RunState state);
    void update_state();
    // A host key of the run (speed, pause): true when `usage` with `modifiers` was one.
    bool on_run_key(uint16_t usage, uint16_t modifiers);
    void set_speed(uint64_t speed);
    // Holds key test `count` until its time at the run's speed; input ends the hold.
    void hold_key_test(uint64_t count);
    // Holds the machine until the pause key comes again; its clock stands still meanwhile.
    void hold_paused();

    platform::Machine& machine_;
    bool mouse_;
    std::string program_name_;
    std::string program_;  // as it may stand in a file name
    uint64_t origin_ns_;
    uint64_t last_present_ns_ = 0;
    platform::Frame frame_;
    std::vector<uint32_t> shown_;  // the canvas words last presented
    int shown_w_ = 0, shown_h_ = 0;
    std::shared_ptr<MouseWatch> mouse_watch_ = std::make_shared<MouseWatch>();
    uint16_t buttons_ = 0;
    int mouse_x_ = 0, mouse_y_ = 0;  // the pointer's last place, in driver units
    bool pointer_over_ = false;
    bool pointer_hidden_ = false;
    RunState state_ = RunState::RUNNING;
    bool state_shown_ = false;
    RunState shown_state_ = RunState::RUNNING;
    uint64_t shown_speed_ = SPEED_MAX;
    LivePace pace_;
    bool paused_ = false;
    uint64_t paused_at_ns_ = 0;
    // The pointer's last event while paused, for the driver once the machine goes on.
    bool pointer_waiting_ = false;
    int32_t pointer_fields_[6] = {};
};

WebHost::WebHost(platform::Machine& machine, const WebOptions& options)
    : machine_(machine),
      mouse_(options.mouse),
      program_name_(options.program),
      program_(file_name_part(options.program)),
      origin_ns_(page_clock_ns()),
      pace_(options.speed, machine.key_tests()) {
    if (!mouse_) machine_.set_mouse_present(false);
    platform::MouseDriver standard = machine_.standard_mouse_driver();
    machine_.set_mouse_driver([watch = mouse_watch_, standard](platform::Regs& r) {
        bool reset = r.ax == 0x0000;
        standard(r);
        if (reset) watch->driver_found = r.ax != 0;
    });
    update_state();
    present();
}

void WebHost::show_state(RunState state) {
    if (state == state_ && state_shown_) return;
    state_ = state;
    update_state();
}

void WebHost::update_state() {
    const RunState state = paused_ ? RunState::PAUSED : state_;
    if (state_shown_ && state == shown_state_ && pace_.schedule().speed() == shown_speed_) return;
    state_shown_ = true;
    shown_state_ = state;
    shown_speed_ = pace_.schedule().speed();
    const int code = state == RunState::WAITING ? 1 : state == RunState::PAUSED ? 3 : 0;
    const std::string text = code == 0 ? std::string() : screen_text(machine_);
    web_set_state(code, 0, text.c_str(), run_title(program_name_, state, shown_speed_).c_str());
}

bool WebHost::on_run_key(uint16_t usage, uint16_t modifiers) {
    switch (run_key(usage, modifiers)) {
        case RunKey::NONE:
            return false;
        case RunKey::SLOWER:
            set_speed(slower_speed(pace_.schedule().speed()));
            return true;
        case RunKey::FASTER:
            set_speed(faster_speed(pace_.schedule().speed()));
            return true;
        case RunKey::PAUSE:
            if (paused_) {
                paused_ = false;  // hold_paused, where this comes from, lets the machine go
            } else {
                hold_paused();
            }
            return true;
    }
    return false;
}

void WebHost::set_speed(uint64_t speed) {
    pace_.set_speed(speed, machine_.key_tests(), now_ns());
    update_state();
}

void WebHost::hold_key_test(uint64_t count) {
    uint64_t due = pace_.schedule().due_ns(count, now_ns());
    const size_t queued = machine_.keys_queued();
    while (pace_.schedule().paced() && machine_.keys_queued() <= queued) {
        const uint64_t now = now_ns();
        if (now >= due) break;
        if (now - last_present_ns_ >= YIELD_NS) {
            // A slow pace holds a test for long: the picture goes on meanwhile.
            present();
            last_present_ns_ = now;
        }
        const uint64_t until = std::min(due, last_present_ns_ + YIELD_NS);
        web_sleep(std::max(1.0, std::ceil(double(until - now) / 1e6)));
        take_events();
        // A new speed moves the time this test is due.
        due = pace_.schedule().due_ns(count);
    }
}

void WebHost::hold_paused() {
    paused_at_ns_ = now_ns();
    const uint64_t stopped = page_clock_ns();
    paused_ = true;
    update_state();
    while (paused_) {
        web_sleep(LONGEST_SLEEP_MS);
        take_events();
    }
    // The time paused is taken out of the clock, so that the program sees none of it pass.
    origin_ns_ += page_clock_ns() - stopped;
    if (pointer_waiting_) {
        pointer_waiting_ = false;
        on_pointer(pointer_fields_);
    }
    update_state();
}

void WebHost::wait_until(uint64_t ns) {
    show_state(RunState::RUNNING);
    pace_.schedule().release();
    take_events();
    uint64_t now = now_ns();
    if (now >= ns) return;
    uint64_t left = ns - now;
#ifdef VORTREL_PAGE_ON_WORKER
    // A worker's wait ends on time to well under a millisecond, and input ends it early.
    web_sleep(double(left) / 1e6);
#else
    if (left > SLEEP_AT_LEAST_NS) {
        // Sleep to the moment itself, in the whole milliseconds a timer takes: a timer comes
        // late rather than early, and the retrace bit is answered as of its change however
        // late the wake, whereas waking early and yielding away the rest spins the page's
        // thread (about 6 % of a core at 60 Hz).
        web_sleep(std::min(std::ceil(double(left) / 1e6), LONGEST_SLEEP_MS));
    } else {
        web_yield();
    }
#endif
    take_events();
}

void WebHost::wait_for_key() {
    pace_.schedule().release();
    take_events();
    present();
    last_present_ns_ = now_ns();
    if (machine_.keys_queued() != 0) return;
    show_state(RunState::WAITING);
    uint64_t look = next_screen_change(machine_, now_ns(), true);
    while (machine_.keys_queued() == 0) {
        uint64_t now = now_ns();
        if (now >= look) {
            present();
            look = next_screen_change(machine_, now, false);
            continue;
        }
        double ms = look == NO_CHANGE ? LONGEST_SLEEP_MS
                                      : std::min(double(look - now) / 1e6, LONGEST_SLEEP_MS);
        web_sleep(ms);
        take_events();
    }
    show_state(RunState::RUNNING);
    last_present_ns_ = now_ns();
}

void WebHost::on_frame(uint64_t) {
    show_state(RunState::RUNNING);
    pace_.schedule().release();
    take_events();
    present();
    last_present_ns_ = now_ns();
}

void WebHost::on_key_test(uint64_t count) {
    show_state(RunState::RUNNING);
    uint64_t now = now_ns();
    pace_.begin_call(count, now, machine_.keys_queued());
    if (now - last_present_ns_ >= YIELD_NS) {
        present();
        web_yield();
        take_events();
        last_present_ns_ = now_ns();
    }
    if (pace_.schedule().paced()) hold_key_test(count);
    pace_.end_call(count, now_ns(), machine_.keys_queued());
}

void WebHost::take_events() {
    int32_t fields[6];
    char code[KEY_TEXT_ROOM];
    char key[KEY_TEXT_ROOM];
    for (;;) {
        std::memset(fields, 0, sizeof fields);
        code[0] = key[0] = '\0';
        int kind = web_next_event(fields, code, key, KEY_TEXT_ROOM);
        switch (kind) {
            case EVENT_NONE:
                update_pointer();
                return;
            case EVENT_KEY:
                on_key(code, key, uint16_t(fields[0]), fields[1] != 0);
                break;
            case EVENT_POINTER:
                if (paused_) {
                    pointer_waiting_ = true;
                    std::memcpy(pointer_fields_, fields, sizeof fields);
                } else {
                    on_pointer(fields);
                }
                break;
            case EVENT_LEAVE:
                pointer_over_ = false;
                break;
            case EVENT_BLUR:
                // A button let go outside the page is never reported to it.
                if (buttons_ != 0 && mouse_) {
                    buttons_ = 0;
                    machine_.set_mouse_state(mouse_x_, mouse_y_, 0);
                }
                break;
            case EVENT_STOP:
                end_run_by_host();
            default:
                break;
        }
    }
}

void WebHost::on_key(const char* code, const char* key, uint16_t modifiers, bool repeat) {
    // KeyboardEvent.key is the character the user's layout types, or the key's name.
    const bool one_character =
        key[0] != '\0' && (uint8_t(key[0]) < 0x80 ? key[1] == '\0' : std::strlen(key) <= 4);
    char letter = '\0';
    if (one_character && key[1] == '\0') {
        char c = key[0];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') letter = c;
    }
    const uint16_t usage = dom_code_usage(code);
    if (!repeat && on_run_key(usage, modifiers)) return;
    KeyAction action = translate_key(usage, letter, modifiers);
    // While paused the machine is not there to take a key; the host's own keys still work.
    if (paused_ && action.kind != KeyAction::FULLSCREEN && action.kind != KeyAction::SCREENSHOT)
        return;
    auto type_text = [&](uint8_t scan) {
        if (!one_character) return;
        for (char c : utf8_to_cp437(key)) machine_.push_key(uint8_t(c), scan);
    };
    switch (action.kind) {
        case KeyAction::NONE:
            // A key the table does not know may still type a character of the layout's; with
            // Ctrl or Alt held nothing it types is the program's.
            if ((modifiers & (MOD_CTRL | MOD_ALT)) == 0) type_text(0);
            break;
        case KeyAction::TEXT:
            type_text(action.scan);
            break;
        case KeyAction::CODE:
            // Esc is never the key a full buffer drops: it ends the program, however fast a
            // storm of keys came before it.
            if (action.character == pc::ESC)
                machine_.push_key_over_newest(action.character, action.scan);
            else
                machine_.push_key(action.character, action.scan);
            break;
        case KeyAction::CTRL_BREAK:
            machine_.ctrl_break();
            break;
        case KeyAction::FULLSCREEN:
            if (!repeat) web_toggle_fullscreen();
            break;
        case KeyAction::SCREENSHOT:
            if (!repeat) {
                present();
                web_download_screen(("vortrel-" + program_ + ".png").c_str());
            }
            break;
    }
}

void WebHost::on_pointer(const int32_t* fields) {
    const int x = fields[0], y = fields[1], w = fields[2], h = fields[3];
    pointer_over_ = w > 0 && h > 0 && x >= 0 && x < w && y >= 0 && y < h;
    buttons_ = uint16_t(fields[4] & 0x07);
    if (!mouse_ || w <= 0 || h <= 0) return;
    // The canvas is the whole 4:3 screen, so the mapping is the window's with no bars.
    mouse_x_ = pointer_to_driver(x, 0, w, machine_.mouse_min_x(), machine_.mouse_max_x());
    mouse_y_ = pointer_to_driver(y, 0, h, machine_.mouse_min_y(), machine_.mouse_max_y());
    machine_.set_mouse_state(mouse_x_, mouse_y_, buttons_);
}

void WebHost::update_pointer() {
    bool hide = mouse_watch_->driver_found && !machine_.mouse_cursor_visible() && pointer_over_;
    if (hide == pointer_hidden_) return;
    pointer_hidden_ = hide;
    web_set_pointer_hidden(hide);
}

void WebHost::present() {
    // The scan-out goes into the frame shown before, so that a text screen redraws only the
    // cells that changed; the canvas words kept apart tell whether anything did.
    machine_.scan_out(frame_);
    if (frame_.width <= 0 || frame_.height <= 0) return;
    // A new shape is a new canvas, all of it drawn (even where the pixel count stays).
    if (frame_.width != shown_w_ || frame_.height != shown_h_) shown_.clear();
    shown_w_ = frame_.width;
    shown_h_ = frame_.height;
    const RowBand rows = convert_frame(frame_, shown_);
    if (rows.top == rows.bottom) return;
    present_words(shown_, shown_w_, shown_h_, rows);
}

// From the frame and the words every present keeps: only what changed since the last present
// goes on the canvas, and no second frame is made (a frame and its words in memory not yet
// written cost a page fault for each of their pages, some 3 ms, most of a stop).
void WebHost::run_ended(int status) {
    present();
    const std::string title = run_title(program_name_, RunState::ENDED, SPEED_MAX) + " (status " +
                              std::to_string(status) + ")";
    web_set_state(2, status, screen_text(machine_).c_str(), title.c_str());
}

}  // namespace

std::unique_ptr<PageHost> make_web_host(platform::Machine& machine, const WebOptions& options) {
    return std::make_unique<WebHost>(machine, options);
}

}  // namespace host
