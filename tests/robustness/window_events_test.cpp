// The window resized, minimised, restored, made full-screen and closed while a program runs,
// on SDL's dummy video driver (no display needed): the window host goes on drawing into
// whatever surface the window has, and closing it ends the run as the host's own exit.
// The same under a real X server is checked by tools/window_events.sh.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chains/chains.h"
#include "chaoplot/program.h"
#include "common/memory.h"
#include "host/scripted_host.h"
#include "host/window.h"
#include "tests/support/machine_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands between the scripted layer and the window host: everything goes on to the window
// host, and while the program runs (at its key tests and frames) the next window action is
// taken every few milliseconds of real time.
class WindowAbuse : public host::LiveHost {
  public:
    WindowAbuse(std::unique_ptr<host::LiveHost> window, std::vector<std::function<void()>> acts)
        : window_(std::move(window)), acts_(std::move(acts)), next_(Clock::now()) {}

    size_t acts_done() const { return done_; }

    uint64_t now_ns() override { return window_->now_ns(); }
    void wait_until(uint64_t ns) override { window_->wait_until(ns); }
    void wait_for_key() override { window_->wait_for_key(); }
    bool has_keyboard() const override { return window_->has_keyboard(); }
    void on_frame(uint64_t count) override {
        act();
        window_->on_frame(count);
    }
    void on_key_test(uint64_t count) override {
        act();
        window_->on_key_test(count);
    }
    uint64_t next_key_test() const override { return window_->next_key_test(); }
    void write_stderr(const char* text, size_t length) override {
        window_->write_stderr(text, length);
    }

  private:
    void act() {
        if (done_ >= acts_.size() || Clock::now() < next_) return;
        acts_[done_++]();
        next_ = Clock::now() + std::chrono::milliseconds(40);
    }

    std::unique_ptr<host::LiveHost> window_;
    std::vector<std::function<void()>> acts_;
    size_t done_ = 0;
    Clock::time_point next_;
};

void window_event(uint8_t event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 1;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

// Sizes from below the window's minimum to far above any screen, a minimise with the run
// going on unseen, restore, maximise, full screen and back, and at last the close.
std::vector<std::function<void()>> abuse_then_close() {
    auto window = [] { return SDL_GetWindowFromID(1); };
    std::vector<std::function<void()>> acts;
    for (auto [w, h] : std::vector<std::pair<int, int>>{
             {1, 1}, {0, 0}, {4000, 3000}, {641, 17}, {320, 240}, {1000, 200}}) {
        acts.push_back([=] { SDL_SetWindowSize(window(), w, h); });
        acts.push_back([=] { window_event(SDL_WINDOWEVENT_SIZE_CHANGED, w, h); });
    }
    acts.push_back([=] { SDL_MinimizeWindow(window()); });
    acts.push_back([] { window_event(SDL_WINDOWEVENT_MINIMIZED); });
    acts.push_back([=] { SDL_SetWindowSize(window(), 700, 500); });
    acts.push_back([=] { SDL_RestoreWindow(window()); });
    acts.push_back([] { window_event(SDL_WINDOWEVENT_RESTORED); });
    acts.push_back([=] { SDL_MaximizeWindow(window()); });
    acts.push_back([=] { SDL_SetWindowFullscreen(window(), SDL_WINDOW_FULLSCREEN_DESKTOP); });
    acts.push_back([=] { SDL_SetWindowFullscreen(window(), 0); });
    acts.push_back([] { window_event(SDL_WINDOWEVENT_EXPOSED); });
    acts.push_back([] { window_event(SDL_WINDOWEVENT_CLOSE); });
    return acts;
}

class WindowEventsTest : public MachineTest {
  protected:
    // Runs `entry` in a window on the dummy driver with the abuse; returns the exit.
    platform::ProgramExit run(int (*entry)(), size_t& acts_done, size_t& acts_planned) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        host::WindowOptions options;
        options.title = "robustness";
        std::string error;
        std::unique_ptr<host::LiveHost> window = host::open_window(machine, options, error);
        if (!window) {
            ADD_FAILURE() << error;
            return {-1, false};
        }
        std::vector<std::function<void()>> acts = abuse_then_close();
        acts_planned = acts.size();
        auto abuse = std::make_unique<WindowAbuse>(std::move(window), std::move(acts));
        WindowAbuse& watched = *abuse;
        host::RunScript script;
        script.mouse = true;
        host::ScriptedHost scripted(machine, std::move(abuse), script);
        scripted.start();
        platform::ProgramExit exit{-1, false};
        try {
            entry();
        } catch (const platform::ProgramExit& e) {
            exit = e;
        }
        acts_done = watched.acts_done();
        machine.set_host(nullptr);
        return exit;
    }
};

TEST_F(WindowEventsTest, ChaoplotPlotRunSurvivesAndCloseEndsIt) {
    screen_copy = nullptr;
    type("EEG");  // the phase graph, which runs until Esc or the window closes
    size_t done = 0, planned = 0;
    platform::ProgramExit exit = run(chaoplot_main, done, planned);
    EXPECT_TRUE(exit.by_host);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(done, planned) << "the run ended before the close";
    EXPECT_EQ(machine.video_mode(), 0x12) << "the close came during the plot";
}

TEST_F(WindowEventsTest, Chain2dFramesSurviveAndCloseEndsThem) {
    size_t done = 0, planned = 0;
    platform::ProgramExit exit = run(chain2d_main, done, planned);
    EXPECT_TRUE(exit.by_host);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(done, planned);
    EXPECT_GT(machine.frames(), planned);
}

}  // namespace
