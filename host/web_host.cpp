// The browser page's live host. The program runs on the page's main thread; at its waits the
// module suspends (Asyncify) and the browser runs: a key wait awaits input or the next blink
// of the cursor, a retrace wait sleeps to the retrace when more than half a millisecond
// remains, and a computation that tests for keys presents its picture and yields about every
// 16 ms. The page queues DOM events and the host takes them at those points, so the module is
// never entered while it is suspended. The threaded module builds this same host with
// VORTREL_PAGE_ON_WORKER: the program runs on a worker, the page's calls are proxied
// (web_worker_page.cpp) and its waits block there.
#include "host/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/live_run.h"
#include "host/page_protocol.h"
#include "host/screenshot_names.h"
#include "host/scripted_host.h"
#include "host/text_dump.h"
#include "host/us_keyboard.h"

// The page's calls (declared in page_protocol.h): in JavaScript here, by proxy from the
// threaded module's worker (web_worker_page.cpp).
#ifndef VORTREL_PAGE_ON_WORKER
EM_JS(double, web_now_ms, (), { return performance.now(); });
EM_JS(void, web_present, (const uint8_t* pixels, int width, int height, int first, int last), {
    Module.page.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, first,
                        last);
});
EM_ASYNC_JS(void, web_sleep, (double ms), { await Module.page.sleep(ms); });
EM_ASYNC_JS(void, web_yield, (), { await Module.page.yieldToBrowser(); });
EM_JS(int, web_next_event, (int32_t * fields, char* code, char* key, int room),
      { return Module.page.nextEvent(fields, code, key, room); });
EM_JS(void, web_set_state, (int state, int status, const char* text, const char* title, int cursor),
      { Module.page.setState(state, status, UTF8ToString(text), UTF8ToString(title), cursor); });
EM_JS(void, web_set_recording, (const char* keys, const char* mouse, int complete, double frames),
      { Module.page.setRecording(UTF8ToString(keys), UTF8ToString(mouse), !!complete, frames); });
EM_JS(void, web_set_pointer_hidden, (int hidden), { Module.page.setPointerHidden(!!hidden); });
EM_JS(void, web_redisplay, (), { Module.page.redisplay(); });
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
// A sleep shorter than this is yielded away instead: a timer takes whole milliseconds.
constexpr uint64_t SLEEP_AT_LEAST_NS = MS / 2;
#endif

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

// Where the text screen's cursor stands, as the page's state gives it.
int screen_cursor(const platform::Machine& machine) {
    return machine.graphics_shown() ? -1 : machine.cursor_row() * 256 + machine.cursor_col();
}

uint64_t page_clock_ns() {
    return uint64_t(web_now_ms() * 1e6);
}

class WebHost final : public PageHost {
  public:
    WebHost(platform::Machine& machine, const WebOptions& options);

    void write_stderr(const char* text, size_t length) override {
        web_write_stderr(text, int(length));
    }
    void run_ended(int status) override;

  private:
    // The verbs that are one call of the page's each.
    uint64_t real_ns() const override { return page_clock_ns(); }
    void toggle_fullscreen() override { web_toggle_fullscreen(); }
    void set_pointer_hidden(bool hidden) override { web_set_pointer_hidden(hidden); }

    void sleep(uint64_t ns) override;
    // Feeds every queued event to the machine.
    void take_input() override;
    // Scans the machine's display out and presents it when it differs from what is shown.
    void present() override;
    void show_state(RunState state, const std::string& title) override;
    void save_picture() override;

    void send_recording() {
        web_set_recording(recording().keys().c_str(), recording().mouse().c_str(),
                          recording().complete(), double(frames_shown()));
    }
    void on_key(const char* code, const char* key, uint16_t modifiers, bool repeat);

    platform::Frame frame_;
    std::vector<uint32_t> shown_;  // the canvas words last presented
    int shown_w_ = 0, shown_h_ = 0;
};

WebHost::WebHost(platform::Machine& machine, const WebOptions& options)
    : PageHost(machine, options.program, options.mouse, options.speed, YIELD_NS,
               page_clock_ns()) {
    set_two_ends(options.two_ends);
    update_state();
    present();
}

void WebHost::show_state(RunState state, const std::string& title) {
    const PageState code = state == RunState::WAITING  ? STATE_WAITING
                           : state == RunState::PAUSED ? STATE_PAUSED
                                                       : STATE_RUNNING;
    const std::string text = code == STATE_RUNNING ? std::string() : screen_text(machine());
    // A wait for a key is where a run is worth a link (a finished plot, a menu): the page
    // keeps its address current from it.
    if (code == STATE_WAITING) send_recording();
    web_set_state(code, 0, text.c_str(), title.c_str(), screen_cursor(machine()));
}

void WebHost::sleep(uint64_t ns) {
#ifdef VORTREL_PAGE_ON_WORKER
    // A worker's wait ends on time to well under a millisecond, and input ends it early; the
    // page's thread is never held up by the program, so a turn for it is nothing to do.
    if (ns != 0) web_sleep(double(ns) / 1e6);
#else
    if (ns > SLEEP_AT_LEAST_NS) {
        // Sleep to the moment itself, in the whole milliseconds a timer takes: a timer comes
        // late rather than early, and the retrace bit is answered as of its change however
        // late the wake, whereas waking early and yielding away the rest spins the page's
        // thread (about 6 % of a core at 60 Hz).
        web_sleep(std::ceil(double(ns) / 1e6));
    } else {
        web_yield();
    }
#endif
}

void WebHost::take_input() {
    int32_t fields[EVENT_FIELDS];
    char code[KEY_TEXT_ROOM];
    char key[KEY_TEXT_ROOM];
    for (;;) {
        std::memset(fields, 0, sizeof fields);
        code[0] = key[0] = '\0';
        int kind = web_next_event(fields, code, key, KEY_TEXT_ROOM);
        switch (kind) {
            case EVENT_NONE:
                return;
            case EVENT_KEY:
                on_key(code, key, uint16_t(fields[0]), fields[1] != 0);
                break;
            case EVENT_POINTER:
                point(fields[0], fields[1], Area{0, 0, fields[2], fields[3]},
                      uint16_t(fields[4] & 0x07));
                break;
            case EVENT_TOUCH:
                touch(fields[4], fields[0], fields[1], Area{0, 0, fields[2], fields[3]},
                      fields[5] != 0);
                break;
            case EVENT_RECORDING:
                send_recording();
                break;
            case EVENT_HIDDEN:
                set_hidden(fields[0] != 0, fields[1] != 0);
                break;
            case EVENT_REDISPLAY:
                web_redisplay();
                break;
            case EVENT_LEAVE:
                pointer_left();
                break;
            case EVENT_BLUR:
                release_buttons();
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
    const Typing typing = press(dom_code_usage(code), letter, modifiers, repeat);
    if (typing.text && one_character) type(key, typing.scan);
}

void WebHost::save_picture() {
    present();
    web_download_screen(screenshot_download_name(file_name()).c_str());
}

void WebHost::present() {
    // The scan-out goes into the frame shown before, so that a text screen redraws only the
    // cells that changed; the canvas words kept apart tell whether anything did.
    // Out of sight nothing is drawn; the first present in sight again draws what changed.
    if (hidden()) return;
    machine().scan_out(frame_);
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
    const std::string title =
        run_title(name(), RunState::ENDED, SPEED_MAX) + " (status " + std::to_string(status) + ")";
    send_recording();
    web_set_state(STATE_ENDED, status, screen_text(machine()).c_str(), title.c_str(),
                  screen_cursor(machine()));
}

}  // namespace

std::unique_ptr<PageHost> make_web_host(platform::Machine& machine, const WebOptions& options) {
    return std::make_unique<WebHost>(machine, options);
}

}  // namespace host
