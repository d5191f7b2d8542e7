// What the page (web/page.js) and the module say to each other: the kinds of event the page
// queues with their fields, the run's states as the page shows them, and the page's calls the
// module makes (and the module's the page makes). The page's constants are generated from this
// header at build time (web_page_constants.cpp writes page_constants.js, which the page loads
// before its own script), so none of them is written again in JavaScript.
#pragma once

#include <cstdint>

#include "host/program_run.h"
#include "host/key_translation.h"

namespace host {

// The kinds of event the page queues, as web_next_event returns them.
enum PageEvent : int {
    EVENT_NONE = 0,     // none left
    EVENT_KEY = 1,      // fields: modifiers (KeyModifier bits), repeat; the key's code and key
    EVENT_POINTER = 2,  // fields: x, y, width, height (the canvas's box, in POINTER_UNITS), buttons
    EVENT_LEAVE = 3,    // the pointer left the canvas
    EVENT_BLUR = 4,     // the page lost the focus: every button is up
    EVENT_STOP = 5,     // the page ends the run (another program, a reload)
    EVENT_TOUCH = 6,    // fields: x, y, width, height (as EVENT_POINTER), finger, down (0 lifted)
    EVENT_HIDDEN = 7,   // fields: hidden (the page is out of sight), keep running (1: no pause)
    EVENT_RECORDING = 8,  // the page asks for the recording of the run (web_set_recording)
    EVENT_REDISPLAY = 9,  // the display changed size: the page asks to be called (web_redisplay)
};

// The numbers an event carries at the most, and the bytes of each of a key's two names.
constexpr int EVENT_FIELDS = 6;
constexpr int KEY_TEXT_ROOM = 64;
// The pointer's place and the canvas's box come in 1/16 of a CSS pixel.
constexpr int POINTER_UNITS = 16;

// The run's state as web_set_state gives it, and the page's name for each (the canvas's
// data-state), in the order of their codes.
enum PageState : int {
    STATE_RUNNING = 0,
    STATE_WAITING = 1,  // for a key
    STATE_ENDED = 2,    // with its exit status
    STATE_PAUSED = 3,
};
constexpr const char* PAGE_STATE_NAMES[] = {"running", "waiting", "ended", "paused"};

// A named number of the page's, as the generated script defines it.
struct PageConstant {
    const char* name;
    int value;
};
constexpr PageConstant PAGE_CONSTANTS[] = {
    {"EVENT_KEY", EVENT_KEY},
    {"EVENT_POINTER", EVENT_POINTER},
    {"EVENT_LEAVE", EVENT_LEAVE},
    {"EVENT_BLUR", EVENT_BLUR},
    {"EVENT_STOP", EVENT_STOP},
    {"EVENT_TOUCH", EVENT_TOUCH},
    {"EVENT_HIDDEN", EVENT_HIDDEN},
    {"EVENT_RECORDING", EVENT_RECORDING},
    {"EVENT_REDISPLAY", EVENT_REDISPLAY},
    {"EVENT_FIELDS", EVENT_FIELDS},
    {"POINTER_UNITS", POINTER_UNITS},
    {"STATE_ENDED", STATE_ENDED},
    {"MOD_SHIFT", MOD_SHIFT},
    {"MOD_CTRL", MOD_CTRL},
    {"MOD_ALT", MOD_ALT},
    {"MOD_CAPS_LOCK", MOD_CAPS_LOCK},
    {"MOD_NUM_LOCK", MOD_NUM_LOCK},
    // The status of a run the page's own side failed (the module did not load or broke).
    {"EXIT_HOST_FAILURE", EXIT_HOST_FAILURE},
    // The status of a run refused for its link (a parameter the page cannot do).
    {"EXIT_USAGE", EXIT_USAGE},
};

}  // namespace host

// ---- the page's calls, as the module makes them ----
// The single-thread module defines them in JavaScript (EM_JS, in web_host.cpp and
// web_main.cpp); the threaded module's program makes them from its worker, where they run on
// the page's thread by proxy (web_worker_page.cpp).
extern "C" {

// Milliseconds since the page's clock began; never runs backwards.
double web_now_ms();
// Shows rows [first, last) of the `width` x `height` RGBA pixels at `pixels`; the canvas
// takes the picture's size. (From a worker: a copy of all of it, whatever the rows say, since
// a picture kept back for a busy page may be replaced by a newer one before it is drawn.)
void web_present(const uint8_t* pixels, int width, int height, int first, int last);
// Sleeps up to `ms` milliseconds; returns early when the page has input for the module.
void web_sleep(double ms);
// Lets the browser run its tasks (events, drawing) and comes back at once. The single-thread
// module's only: a program on a worker never holds up the page's thread.
void web_yield();
// Takes the page's next queued event: its kind (EVENT_NONE: none left) with up to EVENT_FIELDS
// numbers in `fields`, and for a key its KeyboardEvent.code and .key as UTF-8 in `code` and
// `key` (each `room` bytes, NUL-terminated).
int web_next_event(int32_t* fields, char* code, char* key, int room);
// The run's state (a PageState) with its exit status; the screen's text as --print-screen
// writes it (empty for a graphics screen), so that the page never has to call into the module
// for it; the page's title; and the text screen's cursor, row * 256 + column (-1 for a
// graphics screen), which tells the page what the program is reading (its on-screen keys).
void web_set_state(int state, int status, const char* text, const char* title, int cursor);
// What the person did so far, as a key script and a mouse script (run_recording.h), whether
// all of it could be written, and the frames shown so far: on the page's EVENT_RECORDING, at
// each wait for a key and at the end.
void web_set_recording(const char* keys, const char* mouse, int complete, double frames);
void web_set_pointer_hidden(int hidden);
// The page draws its display again at its new size (vortrel_display), at a moment the module
// can be called: the single-thread page asks for it with EVENT_REDISPLAY while a run is on.
void web_redisplay();
void web_toggle_fullscreen();
void web_download_screen(const char* name);
void web_write_stderr(const char* text, int length);
// The page's one line (a bad option, a bad program name).
void web_report(const char* line);
// The threaded module's: the run is over (after its last state), its thread ends.
void web_finished(int status);

// ---- the module's calls, as the page makes them (web_main.cpp, web_worker_page.cpp) ----

// Runs the program of the page's words: its name, then its options (`count` words one after
// the other in `text`, the i-th `lengths[i]` bytes long). Returns the exit status.
int vortrel_run(const char* text, const int32_t* lengths, int count);
// The threaded module's vortrel_run: starts the run on a thread of its own and returns at
// once, 0 when it is on its way (the page hears its status from web_finished), else the
// system's refusal.
int vortrel_start(const char* text, const int32_t* lengths, int count);
// The threaded module's word the page counts its queued events in (Atomics.add, then
// Atomics.notify), which wakes a sleeping program.
int32_t* vortrel_wake_word();
// The display's sharp scaling (web_display.cpp): the page gives it each picture it presents
// and its display's size in device pixels, and draws the rows it returns.
const int32_t* vortrel_display(const uint32_t* words, int frame_w, int frame_h, int first,
                               int last, int width, int height);
}
