// The page's calls (page_protocol.h) from the threaded module's worker: each is run on the
// page's thread by proxy and waited for, except a picture, which goes as a copy and is drawn
// while the program goes on. One picture at most is on its way: one that comes while the page
// is still drawing the last is kept instead (a newer one replaces it), and goes when the page
// is done and the program next waits or calls the page, so a computation never waits for the
// page's drawing and the page shows every picture a wait or a state follows. The sleeps wait on
// the page's event count, which the page's thread raises and notifies for every event it
// queues, so a key or a pointer move wakes a sleeping program at once and nothing ever spins.
#include "host/page_protocol.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Events the page has queued, counted by the page's thread (web/page.js, Page.queue).
std::atomic<int32_t> events_posted{0};
static_assert(sizeof(events_posted) == sizeof(int32_t) &&
              std::atomic<int32_t>::is_always_lock_free);
// The count as it was when the program's thread last found the page's queue empty. Only that
// thread reads or writes it.
int32_t events_taken = 0;

// The picture on its way to the page, and 1 until the page has drawn it (the page's thread
// clears and notifies it); the one kept back meanwhile, if `picture_kept`. Only the program's
// thread touches the rest.
std::vector<uint8_t> picture_sent;
std::atomic<int32_t> picture_pending{0};
std::vector<uint8_t> picture_next;
bool picture_kept = false;
int next_width = 0, next_height = 0;

void send_picture(int width, int height) {
    picture_pending.store(1);
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            Module.page.present(HEAPU8.subarray($0, $0 + $1 * $2 * 4), $1, $2);
            Atomics.store(HEAP32, $3 >> 2, 0);
            Atomics.notify(HEAP32, $3 >> 2);
        },
        picture_sent.data(), width, height, &picture_pending);
}

// Waits until the page has drawn the picture on its way, if any.
void wait_for_page() {
    while (picture_pending.load() != 0) emscripten_futex_wait(&picture_pending, 1, INFINITY);
}

// Sends the picture kept back, once the page has drawn the one before.
void send_kept() {
    if (!picture_kept) return;
    wait_for_page();
    picture_sent.swap(picture_next);
    picture_kept = false;
    send_picture(next_width, next_height);
}

// Before any other call to the page: every picture drawn, so that the page's state and texts
// never come ahead of the screen they describe.
void picture_drawn() {
    send_kept();
    wait_for_page();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int32_t* vortrel_wake_word() {
    return reinterpret_cast<int32_t*>(&events_posted);
}

double web_now_ms() {
    return emscripten_get_now();
}

void web_present(const uint8_t* pixels, int width, int height, int, int) {
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (picture_pending.load() != 0) {
        picture_next.assign(pixels, pixels + bytes);
        picture_kept = true;
        next_width = width;
        next_height = height;
        return;
    }
    picture_kept = false;  // this one is newer
    picture_sent.assign(pixels, pixels + bytes);
    send_picture(width, height);
}

void web_sleep(double ms) {
    // The sleep's end is set before the page is waited for, so that a frame loop keeps time.
    const double end = emscripten_get_now() + ms;
    send_kept();
    ms = end - emscripten_get_now();
    if (ms <= 0) return;
    int32_t posted = events_posted.load();
    if (posted != events_taken) return;  // input already waiting to be taken
    // Returns at once if the page has counted another event since the load.
    emscripten_futex_wait(&events_posted, uint32_t(posted), ms);
}

int web_next_event(int32_t* fields, char* code, char* key, int room) {
    int32_t posted = events_posted.load();
    if (posted == events_taken) return 0;
    int kind = MAIN_THREAD_EM_ASM_INT({ return Module.page.nextEvent($0, $1, $2, $3); }, fields,
                                      code, key, room);
    // Everything counted in `posted` was queued before it was counted, so it has been taken.
    if (kind == 0) events_taken = posted;
    return kind;
}

void web_set_state(int state, int status, const char* text, const char* title, int cursor) {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.setState($0, $1, UTF8ToString($2), UTF8ToString($3), $4); },
                       state, status, text, title, cursor);
}

void web_set_pointer_hidden(int hidden) {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.setPointerHidden(!!$0); }, hidden);
}

void web_redisplay() {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.redisplay(); });
}

void web_toggle_fullscreen() {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.toggleFullscreen(); });
}

void web_set_recording(const char* keys, const char* mouse, int complete, double frames) {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.setRecording(UTF8ToString($0), UTF8ToString($1), !!$2, $3); },
                       keys, mouse, complete, frames);
}

void web_download_screen(const char* name) {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.downloadScreen(UTF8ToString($0)); }, name);
}

void web_write_stderr(const char* text, int length) {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.writeStderr(UTF8ToString($0, $1)); }, text, length);
}

void web_report(const char* line) {
    picture_drawn();
    MAIN_THREAD_EM_ASM({ Module.page.report(UTF8ToString($0)); }, line);
}

void web_finished(int status) {
    picture_drawn();
    MAIN_THREAD_ASYNC_EM_ASM({ Module.page.finished($0); }, status);
}

}  // extern "C"
