// The SDL2 window host: real time for the display clock (stopped while paused), the machine's
// screen scaled into a resizable 4:3 window, SDL's keys, text and mouse fed into the emulated
// keyboard buffer and mouse driver, a computation held to a speed, the title saying what the
// machine does, and the host keys (fullscreen, screenshot, speed, pause).
#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/cp437.h"
#include "host/live_pacing.h"
#include "host/options.h"
#include "host/png.h"
#include "host/window_keys.h"
#include "host/window_keys_sdl.h"
#include "host/window_view.h"
#include "host/window_x11.h"
#include "platform/pc.h"

namespace host {

namespace {

constexpr uint64_t MS = 1000000;
// Pictures of a computation that polls the keyboard rather than waiting for the display.
constexpr uint64_t REFRESH_NS = 16666667;
constexpr int LONGEST_SLEEP_MS = 1000;

// What the host learns from the program's own mouse calls: whether its reset found a driver.
struct MouseWatch {
    bool driver_found = false;
};

// The program's name as it may stand in a file name.
std::string file_name_part(const std::string& title) {
    std::string out;
    for (char c : title) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        if (plain) out.push_back(c);
    }
    return out.empty() ? "screen" : out;
}

uint16_t button_bit(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0x01;
        case SDL_BUTTON_RIGHT:
            return 0x02;
        case SDL_BUTTON_MIDDLE:
            return 0x04;
        default:
            return 0;
    }
}

// Whether SDL's video driver `name` shows a window someone can see, and its display is named
// in the environment. Without this SDL falls back to its offscreen driver, and the program
// would run on in an invisible window that no key can ever reach.
bool visible_driver(const char* name) {
    auto named = [](const char* variable) {
        const char* value = SDL_getenv(variable);
        return value && *value;
    };
    if (std::strcmp(name, "x11") == 0) return named("DISPLAY");
    if (std::strcmp(name, "wayland") == 0) return named("WAYLAND_DISPLAY");
    for (const char* hidden : {"offscreen", "dummy", "evdev", "KMSDRM", "KMSDRM_LEGACY"}) {
        if (std::strcmp(name, hidden) == 0) return false;
    }
    return true;
}

// Starts SDL's video on the first driver that opens a visible display; a driver chosen in
// SDL_VIDEODRIVER is taken as it is. False with `why` set when none opens.
bool start_video(std::string& why) {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        why = SDL_GetError();
        return false;
    }
    if (SDL_Init(0) != 0) {
        why = SDL_GetError();
        return false;
    }
    why = "no display found";
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || !visible_driver(name)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        why = std::string(name) + ": " + SDL_GetError();
    }
    SDL_Quit();
    return false;
}

class WindowHost final : public LiveHost {
  public:
    WindowHost(platform::Machine& machine, const WindowOptions& options, SDL_Window* window);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    uint64_t now_ns() override { return clock_ns(); }
    void wait_until(uint64_t ns) override;
    void wait_for_key() override;
    bool has_keyboard() const override { return true; }
    void on_frame(uint64_t count) override;
    void on_key_test(uint64_t count) override;
    uint64_t next_key_test() const override { return pace_.next_key_test(); }
    void write_stderr(const char* text, size_t length) override;

  private:
    uint64_t clock_ns() const;
    // Handles every queued event, then shows the picture again if the window needs it.
    void pump();
    void handle(const SDL_Event& e);
    void on_key(const SDL_KeyboardEvent& key);
    // Ctrl+F11, Ctrl+F12, Alt+Pause; false for any other key.
    bool on_run_key(const SDL_KeyboardEvent& key);
    // Holds key test `count` of a paced computation until its time, taking input meanwhile; a
    // key typed ends the hold at once, so that the test finds it.
    void hold_key_test(uint64_t count);
    // Sleeps until `until_ns` or the next event (which is handled), whichever comes first.
    void sleep_until(uint64_t until_ns);
    // Stops the machine until Alt+Pause again: the clock stops, the program is held in this
    // call, keys and the pointer go nowhere; the window still redraws, closes and saves.
    void hold_paused();
    void set_speed(uint64_t speed);
    void show_state(RunState state);
    void update_title();
    // The picture's place in the window's pixels.
    Area picture_place(int pixels_w, int pixels_h) const;
    void on_text(const char* text);
    void on_pointer(int x, int y);
    // Scans the machine's display out and shows what differs from what is shown.
    void refresh();
    // Shows the last picture scanned out; with `before`, the picture the window shows now, only
    // what differs from it is drawn.
    void draw(const platform::Frame* before = nullptr);
    void update_pointer_visibility();
    void toggle_fullscreen();
    void save_screenshot();

    platform::Machine& machine_;
    bool mouse_;
    std::string name_;     // in the title
    std::string program_;  // in screenshot names
    SDL_Window* window_;
    ScaleMode scale_;
    // The surface size and picture place the black bars were last drawn for.
    SDL_Surface* bars_surface_ = nullptr;
    int bars_w_ = 0, bars_h_ = 0;
    Area bars_place_;
    std::vector<int> columns_;
    SharpScratch sharp_;
    std::vector<SDL_Rect> rects_;
    std::chrono::steady_clock::time_point origin_;

    platform::Frame shown_, scratch_;
    bool have_shown_ = false;
    bool redraw_ = false;
    uint64_t last_refresh_ns_ = 0;

    LivePace pace_;

    RunState state_ = RunState::RUNNING;
    bool paused_ = false;
    uint64_t paused_at_ns_ = 0;               // the clock while paused
    RunState title_state_ = RunState::ENDED;  // what the title says now
    uint64_t title_speed_ = SPEED_MAX;
    bool title_shown_ = false;

    bool take_text_ = true;  // the text event that follows belongs to the program
    uint8_t text_scan_ = 0;  // scan code of the key that types it

    std::shared_ptr<MouseWatch> mouse_watch_ = std::make_shared<MouseWatch>();
    uint16_t buttons_ = 0;
    bool pointer_over_screen_ = false;
    bool pointer_hidden_ = false;
};

WindowHost::WindowHost(platform::Machine& machine, const WindowOptions& options, SDL_Window* window)
    : machine_(machine),
      mouse_(options.mouse),
      name_(options.title.empty() ? "vortrel" : options.title),
      program_(file_name_part(options.title)),
      window_(window),
      scale_(options.scale),
      origin_(std::chrono::steady_clock::now()),
      pace_(options.speed, machine.key_tests()) {
    if (!mouse_) machine_.set_mouse_present(false);
    // Watch the resets on their way to the standard driver: the OS pointer stands in for the
    // driver's, so it is hidden only while a program that found a driver keeps its own hidden.
    platform::MouseDriver standard = machine_.standard_mouse_driver();
    machine_.set_mouse_driver([watch = mouse_watch_, standard](platform::Regs& r) {
        bool reset = r.ax == 0x0000;
        standard(r);
        if (reset) watch->driver_found = r.ax != 0;
    });
    SDL_StartTextInput();
    update_title();
    draw();
}

WindowHost::~WindowHost() {
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

uint64_t WindowHost::clock_ns() const {
    if (paused_) return paused_at_ns_;
    auto elapsed = std::chrono::steady_clock::now() - origin_;
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

void WindowHost::sleep_until(uint64_t until_ns) {
    uint64_t now = clock_ns();
    if (now >= until_ns) return;
    uint64_t left = until_ns - now;
    if (left > 2 * MS) {
        // Sleep in the event wait, so that input is taken at once; the caller sleeps again
        // for what is left.
        int ms = int(std::min<uint64_t>((left - MS) / MS, LONGEST_SLEEP_MS));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) handle(e);
    } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    }
}

void WindowHost::wait_until(uint64_t ns) {
    show_state(RunState::RUNNING);
    pace_.schedule().release();
    pump();
    sleep_until(ns);
}

void WindowHost::wait_for_key() {
    show_state(RunState::WAITING);
    pace_.schedule().release();
    pump();
    refresh();
    uint64_t look = next_screen_change(machine_, clock_ns(), true);
    while (machine_.keys_queued() == 0) {
        uint64_t now = clock_ns();
        if (now >= look) {
            refresh();
            look = next_screen_change(machine_, now, false);
            continue;
        }
        int ms = int(std::min<uint64_t>((look - now + MS - 1) / MS, LONGEST_SLEEP_MS));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) {
            handle(e);
            pump();
        }
    }
    last_refresh_ns_ = clock_ns();
}

void WindowHost::on_frame(uint64_t) {
    show_state(RunState::RUNNING);
    pace_.schedule().release();
    pump();
    refresh();
    last_refresh_ns_ = clock_ns();
}

void WindowHost::on_key_test(uint64_t count) {
    show_state(RunState::RUNNING);
    uint64_t now = clock_ns();
    pace_.begin_call(count, now, machine_.keys_queued());
    if (now - last_refresh_ns_ >= REFRESH_NS) {
        last_refresh_ns_ = now;
        pump();
        refresh();
    }
    if (pace_.schedule().paced()) hold_key_test(count);
    pace_.end_call(count, clock_ns(), machine_.keys_queued());
}

void WindowHost::hold_key_test(uint64_t count) {
    uint64_t due = pace_.schedule().due_ns(count, clock_ns());
    const size_t queued = machine_.keys_queued();
    while (pace_.schedule().paced() && machine_.keys_queued() <= queued) {
        const uint64_t now = clock_ns();
        if (now >= due) break;
        if (now - last_refresh_ns_ >= REFRESH_NS) {
            // A slow pace holds a test for long: the picture and the blink go on meanwhile.
            last_refresh_ns_ = now;
            refresh();
        }
        sleep_until(std::min(due, last_refresh_ns_ + REFRESH_NS));
        // A new speed moves the time this test is due.
        due = pace_.schedule().due_ns(count);
    }
}

void WindowHost::set_speed(uint64_t speed) {
    pace_.set_speed(speed, machine_.key_tests(), clock_ns());
    update_title();
}

void WindowHost::show_state(RunState state) {
    if (state == state_) return;
    state_ = state;
    update_title();
}

void WindowHost::update_title() {
    const RunState state = paused_ ? RunState::PAUSED : state_;
    if (title_shown_ && state == title_state_ && pace_.schedule().speed() == title_speed_) return;
    title_shown_ = true;
    title_state_ = state;
    title_speed_ = pace_.schedule().speed();
    SDL_SetWindowTitle(window_, run_title(name_, state, title_speed_).c_str());
}

void WindowHost::hold_paused() {
    paused_at_ns_ = clock_ns();
    const auto stopped = std::chrono::steady_clock::now();
    paused_ = true;
    update_title();
    // The pointer's last place and buttons while paused, for the driver once the machine
    // goes on.
    bool pointer_moved = false;
    int pointer_x = 0, pointer_y = 0;
    while (paused_) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, LONGEST_SLEEP_MS)) continue;
        switch (e.type) {
            case SDL_QUIT:
            case SDL_WINDOWEVENT:
                handle(e);
                if (redraw_) {
                    redraw_ = false;
                    draw();
                }
                break;
            case SDL_KEYDOWN: {
                if (on_run_key(e.key)) break;
                const KeyAction action =
                    translate_sdl_key(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod);
                if (action.kind == KeyAction::FULLSCREEN || action.kind == KeyAction::SCREENSHOT) {
                    on_key(e.key);
                    if (redraw_) {
                        redraw_ = false;
                        draw();
                    }
                }
                break;
            }
            case SDL_MOUSEMOTION:
                pointer_moved = true;
                pointer_x = e.motion.x;
                pointer_y = e.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                pointer_moved = true;
                pointer_x = e.button.x;
                pointer_y = e.button.y;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    buttons_ = uint16_t(buttons_ | button_bit(e.button.button));
                } else {
                    buttons_ = uint16_t(buttons_ & ~button_bit(e.button.button));
                }
                break;
            default:
                break;  // typed text and the rest: the machine is not there to take it
        }
    }
    // The time paused is taken out of the clock, so that the program sees none of it pass.
    origin_ += std::chrono::steady_clock::now() - stopped;
    take_text_ = false;
    if (pointer_moved) on_pointer(pointer_x, pointer_y);
    update_title();
}

void WindowHost::write_stderr(const char* text, size_t length) {
    std::fwrite(text, 1, length, stderr);
}

void WindowHost::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (redraw_) {
        redraw_ = false;
        draw();
    }
    update_pointer_visibility();
}

void WindowHost::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            throw platform::ProgramExit{0, true};
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw platform::ProgramExit{0, true};
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                    redraw_ = true;
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    pointer_over_screen_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A button released in another window is never reported here.
                    if (buttons_ != 0 && mouse_) {
                        buttons_ = 0;
                        int x = 0, y = 0;
                        SDL_GetMouseState(&x, &y);
                        on_pointer(x, y);
                    }
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            on_key(e.key);
            break;
        case SDL_TEXTINPUT:
            on_text(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            on_pointer(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            buttons_ = uint16_t(buttons_ | button_bit(e.button.button));
            on_pointer(e.button.x, e.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            buttons_ = uint16_t(buttons_ & ~button_bit(e.button.button));
            on_pointer(e.button.x, e.button.y);
            break;
        default:
            break;
    }
}

bool WindowHost::on_run_key(const SDL_KeyboardEvent& key) {
    const RunKey run =
        run_key(uint16_t(key.keysym.scancode), key_modifiers(uint16_t(key.keysym.mod)));
    switch (run) {
        case RunKey::NONE:
            return false;
        case RunKey::SLOWER:
            set_speed(slower_speed(pace_.schedule().speed()));
            break;
        case RunKey::FASTER:
            set_speed(faster_speed(pace_.schedule().speed()));
            break;
        case RunKey::PAUSE:
            if (key.repeat) break;
            if (paused_) {
                paused_ = false;  // hold_paused, where this comes from, lets the machine go
            } else {
                hold_paused();
            }
            break;
    }
    take_text_ = false;
    return true;
}

void WindowHost::on_key(const SDL_KeyboardEvent& key) {
    if (on_run_key(key)) return;
    const uint16_t mod = key.keysym.mod;
    KeyAction action = translate_sdl_key(key.keysym.scancode, key.keysym.sym, mod);
    take_text_ = false;
    switch (action.kind) {
        case KeyAction::NONE:
            // A key the table does not know may still type a character of the layout's; with
            // Ctrl or Alt held nothing it types is the program's.
            take_text_ = (mod & (KMOD_CTRL | KMOD_ALT)) == 0;
            text_scan_ = 0;
            break;
        case KeyAction::TEXT:
            take_text_ = true;
            text_scan_ = action.scan;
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
            if (!key.repeat) toggle_fullscreen();
            break;
        case KeyAction::SCREENSHOT:
            if (!key.repeat) save_screenshot();
            break;
    }
}

void WindowHost::on_text(const char* text) {
    if (!take_text_) return;
    for (char c : utf8_to_cp437(text)) machine_.push_key(uint8_t(c), text_scan_);
}

Area WindowHost::picture_place(int pixels_w, int pixels_h) const {
    const bool picture = have_shown_ && shown_.width > 0 && shown_.height > 0;
    return picture_area(scale_, pixels_w, pixels_h, picture ? shown_.width : 0,
                        picture ? shown_.height : 0);
}

void WindowHost::on_pointer(int x, int y) {
    // The pointer comes in the window's coordinates, the picture is placed in its pixels
    // (more of them on a high-DPI display).
    int w = 0, h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
    if (w > 0 && h > 0 && (pixels_w != w || pixels_h != h)) {
        x = int(int64_t(x) * pixels_w / w);
        y = int(int64_t(y) * pixels_h / h);
    }
    Area a = picture_place(pixels_w, pixels_h);
    pointer_over_screen_ = x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
    if (!mouse_) return;
    int mx = pointer_to_driver(x, a.x, a.w, machine_.mouse_min_x(), machine_.mouse_max_x());
    int my = pointer_to_driver(y, a.y, a.h, machine_.mouse_min_y(), machine_.mouse_max_y());
    machine_.set_mouse_state(mx, my, buttons_);
}

void WindowHost::update_pointer_visibility() {
    bool hide =
        mouse_watch_->driver_found && !machine_.mouse_cursor_visible() && pointer_over_screen_;
    if (hide == pointer_hidden_) return;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    pointer_hidden_ = hide;
}

void WindowHost::refresh() {
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    machine_.scan_out(scratch_);
    // What the window shows moves to scratch_, for drawing only what differs from it.
    std::swap(shown_, scratch_);
    const bool had_picture = have_shown_;
    have_shown_ = true;
    draw(had_picture ? &scratch_ : nullptr);
}

void WindowHost::draw(const platform::Frame* before) {
    // The picture is scaled into the window's own surface, only the rows that changed: the
    // same small cost on every machine, where a renderer may fall back to a slow software GL.
    int pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSizeInPixels(window_, &pixels_w, &pixels_h);
    if (pixels_w > MAX_WINDOW_SIDE || pixels_h > MAX_WINDOW_SIDE) {
        // Made larger than its maximum from outside (without a window manager nothing keeps
        // to it): a surface that size would overflow, so none is made. Ask for the largest
        // sound size; its size event brings the next draw.
        SDL_SetWindowSize(window_, std::min(pixels_w, MAX_WINDOW_SIDE),
                          std::min(pixels_h, MAX_WINDOW_SIDE));
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    // Every mode fills the same 4:3 area, as on a VGA monitor: 720x400 text too (in whole
    // multiples only, the largest that fit it).
    Area a = picture_place(surface->w, surface->h);
    SDL_Rect target{a.x, a.y, a.w, a.h};
    if (surface != bars_surface_ || surface->w != bars_w_ || surface->h != bars_h_ ||
        a.x != bars_place_.x || a.y != bars_place_.y || a.w != bars_place_.w ||
        a.h != bars_place_.h) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        bars_surface_ = surface;
        bars_w_ = surface->w;
        bars_h_ = surface->h;
        bars_place_ = a;
        before = nullptr;
    }
    const SDL_PixelFormat* f = surface->format;
    const bool xrgb = f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000 && f->Gmask == 0x0000FF00 &&
                      f->Bmask == 0x000000FF;
    const bool picture = have_shown_ && shown_.width > 0 && shown_.height > 0;
    if (picture && xrgb) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
        std::vector<RowBand> bands =
            scale_ == ScaleMode::SHARP
                ? scale_sharp(shown_, before, pixels, surface->pitch / 4, a, sharp_)
                : scale_nearest(shown_, before, pixels, surface->pitch / 4, a, columns_);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (!before) {
            SDL_UpdateWindowSurface(window_);
            return;
        }
        rects_.clear();
        for (const RowBand& band : bands) {
            rects_.push_back(SDL_Rect{a.x, band.top, a.w, band.bottom - band.top});
        }
        if (!rects_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
        }
        return;
    }
    if (picture) {
        if (before && before->width == shown_.width && before->height == shown_.height &&
            before->pixels == shown_.pixels) {
            return;
        }
        // Another pixel format: let SDL convert while it scales.
        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(shown_.pixels.data(), shown_.width, shown_.height,
                                               32, shown_.width * 4, SDL_PIXELFORMAT_RGB888);
        if (source) {
            SDL_BlitScaled(source, nullptr, surface, &target);
            SDL_FreeSurface(source);
        }
    } else {
        SDL_FillRect(surface, &target, SDL_MapRGB(f, 0, 0, 0));
    }
    SDL_UpdateWindowSurface(window_);
}

void WindowHost::toggle_fullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
}

void WindowHost::save_screenshot() {
    refresh();
    if (!have_shown_) machine_.scan_out(shown_);
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    const std::string folder = ec ? std::string(".") : here.string();
    std::string path = screenshot_path(folder, program_);
    std::string error = "no free file name in " + folder;
    // A name taken between the choice and the write is left alone.
    if (!path.empty() && write_png(shown_, path, error, false)) {
        std::fprintf(stderr, "%s: screenshot saved to %s\n", program_.c_str(),
                     visible_controls(path).c_str());
    } else {
        std::fprintf(stderr, "%s: screenshot not saved: %s\n", program_.c_str(),
                     visible_controls(error).c_str());
    }
}

}  // namespace

std::unique_ptr<LiveHost> open_window(platform::Machine& machine, const WindowOptions& options,
                                      std::string& error) {
    // The first click on the window is a click for the program, not only a focus change.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SDL would turn SIGINT and SIGTERM into a quit event, and a killed run would end as if
    // the window had been closed, status 0 and screenshot written. A signal ends a window run
    // as it ends a headless one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string why;
    if (!start_video(why)) {
        error = "cannot open a window (" + why + "); run with --headless to go without a display";
        return nullptr;
    }
    const std::string title = options.title.empty() ? "vortrel" : options.title;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (x11) install_x_error_handlers(title);
    int width = 960, height = 720;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        initial_window_size(usable.w, usable.h, width, height);
    }
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); run with --headless to go without a display";
        SDL_Quit();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    SDL_SetWindowMaximumSize(window, MAX_WINDOW_SIDE, MAX_WINDOW_SIDE);
    // On X11 the window's surface is shared memory with the server; the default would put a
    // GL texture behind it, which without a GPU costs several cores to scroll a chain.
    if (x11) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!SDL_GetWindowSurface(window)) {
        error = std::string("cannot draw in the window (") + SDL_GetError() +
                "); run with --headless to go without a display";
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<WindowHost>(machine, options, window);
}

LiveHost* vortrel_open_window(platform::Machine& machine, const WindowOptions& options,
                              std::string& error) {
    return open_window(machine, options, error).release();
}

}  // namespace host
