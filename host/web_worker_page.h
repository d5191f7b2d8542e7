// The page's calls as the threaded module's program makes them from its worker: the same
// functions, by the same names, that the single-thread module declares with EM_JS in
// web_host.cpp, so that one WebHost serves both modules. Here they run on the page's thread by
// proxy (the worker waits for each, so the pixels and texts it passes stay valid), and the
// sleeps block the worker on a word in shared memory that the page's input also wakes.
#pragma once

#include <cstdint>

extern "C" {

// Milliseconds of a clock that never runs backwards.
double web_now_ms();
// Shows `width` x `height` RGBA pixels at `pixels` (a copy: they may change at once after).
// All of it, whatever rows [first, last) say changed: a picture kept back for a busy page may
// be replaced by a newer one before it is drawn.
void web_present(const uint8_t* pixels, int width, int height, int first, int last);
// Blocks the worker up to `ms` milliseconds; returns at once when the page has queued input
// the worker has not taken yet, and as soon as the page queues some.
void web_sleep(double ms);
// Nothing to do on a worker: the page's thread is never held up by the program.
void web_yield();
// Takes the page's next queued event, as in web_host.cpp; 0 at once when the page has queued
// none since the last time the queue was emptied.
int web_next_event(int32_t* fields, char* code, char* key, int room);
// The run's state (0 running, 1 waiting, 2 ended, 3 paused), exit status, text screen, title.
void web_set_state(int state, int status, const char* text, const char* title);
void web_set_pointer_hidden(int hidden);
void web_toggle_fullscreen();
void web_download_screen(const char* name);
void web_write_stderr(const char* text, int length);
// The page's one line (a bad option, a bad program name).
void web_report(const char* line);
// Tells the page that the run is over (after its last state): the worker's thread ends.
void web_finished(int status);

// The word the page counts its queued events in (Atomics.add, then Atomics.notify).
int32_t* vortrel_wake_word();
}
