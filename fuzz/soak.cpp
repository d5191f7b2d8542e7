// The soak: one program run headless for a stretch of emulated time with a random user, its
// memory sampled at the end of every emulated minute: the resident set (VmRSS) and the bytes
// the heap has handed out and not yet taken back. It fails when the heap in use grows after
// the first minute, when the resident set does by more than a tolerance (first use of code
// and of the allocator's pages may still come after the first minute, and under the
// sanitizers the resident set also holds their quarantine, so there it is only shown), or
// when a check of the scripted user fails; built with the sanitizers, any report ends it too.
//
//   soak PROGRAM [--minutes N] [--seed S] [--rss-tolerance-kb K]
//
// Emulated time: chain2d and string1d run on the display clock (one step per frame, about
// 60 frames a second). chaoplot never waits for the display; its time is its key tests, one
// per integration step, and a step of eleven force evaluations is taken as 1 ms, about what
// it cost on the 386-class PC with a maths coprocessor the program was written for. So one
// emulated minute of chaoplot is 60,000 key tests.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chains/chains.h"
#include "chaoplot/program.h"
#include "fuzz/chaoplot_user.h"
#include "platform/machine.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

constexpr uint64_t NS_PER_MINUTE = 60'000'000'000ull;
constexpr uint64_t KEY_TESTS_PER_MINUTE = 60'000;
// The allocator's per-thread caches hold a few freed blocks that it still counts as in use,
// and which ones depends on the last frees; a leak of one block per command would pass this
// within the first few minutes.
constexpr long HEAP_TOLERANCE_BYTES = 4096;

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Bytes of the heap in use: what the sanitizer's allocator or glibc's malloc has handed out.
long heap_in_use() {
#ifdef SOAK_UNDER_ASAN
    return long(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return long(info.uordblks + info.hblkhd);  // blocks in the arenas and blocks of their own
#endif
}

struct Samples {
    // One of each per emulated minute, taken at its end.
    std::vector<long> resident_kb_at;
    std::vector<long> heap_bytes_at;
    explicit Samples(int minutes) {
        resident_kb_at.reserve(size_t(minutes) + 1);
        heap_bytes_at.reserve(size_t(minutes) + 1);
    }
    void take() {
        heap_bytes_at.push_back(heap_in_use());
        resident_kb_at.push_back(resident_kb());
    }
};

long growth(const std::vector<long>& series) {
    long most = 0;
    for (long value : series) most = std::max(most, value - series.front());
    return most;
}

using Rng = std::mt19937_64;

template <typename T>
const T& pick(Rng& rng, const std::vector<T>& items) {
    return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
}

bool chance(Rng& rng, double p) {
    return std::uniform_real_distribution<double>(0, 1)(rng) < p;
}

robustness::Key typed(char c) {
    return robustness::Key{uint8_t(c), 0, false};
}

// ---- chaoplot ----

// A user who sets random parameters and graphs, plots, mashes keys while a plot runs, and
// stops it with Esc; once the time is up, Esc at every wait until the program ends. The
// first minute begins with every command once, each graph with each method among them, so
// that whatever a path allocates for good is in place before the first sample.
class RandomUser : public robustness::KeySource {
  public:
    RandomUser(platform::Machine& machine, Rng& rng, Samples& samples, uint64_t end_tests)
        : machine_(machine), rng_(rng), samples_(samples), end_tests_(end_tests) {
        for (char c : std::string("123456789AB")) warm_up_.push_back(c);
        for (int method = 0; method < 2; ++method) {
            for (int graph = 0; graph < 5; ++graph) warm_up_ += "GE";
            warm_up_ += 'F';
        }
        warm_up_ += "DGDHC";
    }

    bool next(robustness::Moment moment, robustness::Key& key) override {
        using robustness::Moment;
        // A minute ends during a run, but its sample waits for the next visit to the menu,
        // where nothing of a run (a bifurcation sweep's workers, say) is alive any more.
        const uint64_t tests = machine_.key_tests();
        if (moment == Moment::MENU) {
            while (tests >= next_sample_ && next_sample_ <= end_tests_) {
                samples_.take();
                next_sample_ += KEY_TESTS_PER_MINUTE;
            }
        }
        if (tests >= end_tests_) {
            key = robustness::ESC_KEY;
            return true;
        }
        if (moment != Moment::RUN) tests_at_wait_ = tests;
        switch (moment) {
            case Moment::RUN:
                if (!warm_up_.empty() && tests - tests_at_wait_ >= WARM_UP_RUN_TESTS) {
                    key = robustness::ESC_KEY;
                    return true;
                }
                if (chance(rng_, 0.002)) {
                    key = robustness::ESC_KEY;
                    return true;
                }
                if (!chance(rng_, 0.1)) return false;
                key = pick(rng_, MASH_KEYS);
                return true;
            case Moment::MENU:
                pending_.clear();
                if (!warm_up_.empty()) {
                    key = typed(warm_up_.front());
                    warm_up_.erase(0, 1);
                    return true;
                }
                key = menu_key();
                return true;
            case Moment::EDITOR:
                if (pending_.empty() && !warm_up_.empty()) pending_.push_back({13, 0x1C});
                if (pending_.empty()) plan_edit();
                key = pending_.front();
                pending_.pop_front();
                return true;
            case Moment::HELP:
            case Moment::AFTER_PLOT:
                key = pick(rng_, MASH_KEYS);
                return true;
        }
        return false;
    }

  private:
    robustness::Key menu_key() {
        static const std::string EDITS = "23456789AaBb";
        static const std::string SELECTIONS = "CcDdEeFf";
        const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
        if (r < 0.30) return typed(EDITS[rng_() % EDITS.size()]);
        if (r < 0.55) return typed(SELECTIONS[rng_() % SELECTIONS.size()]);
        if (r < 0.85) return typed(chance(rng_, 0.5) ? 'G' : 'g');
        if (r < 0.90) return typed('H');
        if (r < 0.92) return typed('1');
        return pick(rng_, MASH_KEYS);  // dropped at the menu, or a scan code that is a command
    }

    void plan_edit() {
        static const std::vector<std::string> VALUES = {
            "0",      "-0",        "1",
            "-1",     "0.5",       "2",
            "-2.5",   "1e-9",      "1e-300",
            "1e80",   "-1e80",     "1e400",
            "-1e400", "abc",       "",
            "  7",    "3.14159",   "100",
            "0.001",  "1e6",       "5e-5",
            ".",      "-",         "e5",
            "1e",     "0.0000001", "50",
            "4",      "0.05",      "0.0001",
            "1.0",    "0.3",       "12345678901234567890",
            "-4",     "0.25"};
        if (chance(rng_, 0.3)) {
            static const std::vector<robustness::Key> MOVES = {
                {0, 0x48}, {0, 0x50}, {0, 0x4B}, {0, 0x4D}, {8, 0x0E}};
            const int moves = int(rng_() % 4);
            for (int k = 0; k < moves; ++k) pending_.push_back(pick(rng_, MOVES));
        }
        for (char c : pick(rng_, VALUES)) pending_.push_back(typed(c));
        pending_.push_back(chance(rng_, 0.9) ? robustness::Key{13, 0x1C} : robustness::ESC_KEY);
    }

    static inline const std::vector<robustness::Key> MASH_KEYS = {
        typed('x'), typed(' '), typed('0'),  typed('5'),  typed('g'),
        typed('h'), typed('C'), typed('\r'), typed('\b'), {0, 0x48},
        {0, 0x50},  {0, 0x3B},  {0, 0x41},   {0, 0x47},   {0, 0, true}};

    platform::Machine& machine_;
    Rng& rng_;
    Samples& samples_;
    uint64_t end_tests_;
    uint64_t next_sample_ = KEY_TESTS_PER_MINUTE;
    uint64_t tests_at_wait_ = 0;
    std::string warm_up_;  // menu keys still to give before the random ones
    std::deque<robustness::Key> pending_;
    static constexpr uint64_t WARM_UP_RUN_TESTS = 1000;
};

int soak_chaoplot(Rng& rng, int minutes, Samples& samples) {
    robustness::ReferenceScreens references;
    platform::Machine machine;
    platform::set_current(&machine);
    const uint64_t end_tests = uint64_t(minutes) * KEY_TESTS_PER_MINUTE;
    RandomUser user_keys(machine, rng, samples, end_tests);
    robustness::ChaoplotUser::Limits limits;
    limits.press_every = 50;
    limits.run_key_tests = 30'000;
    robustness::ChaoplotUser user(machine, references, user_keys, limits);
    machine.set_host(&user);
    int status = chaoplot_main();
    user.check_end(status);
    std::printf("  %llu menu visits, %llu runs stopped by the user's patience\n",
                (unsigned long long)user.menu_visits(), (unsigned long long)user.runs_stopped());
    machine.set_host(nullptr);
    platform::set_current(nullptr);
    return status;
}

// ---- chain2d and string1d ----

// Random stiffness and damping keys (held past their limits for long stretches), and a
// mouse that wanders to and past every edge, some of the time through a driver that
// reports positions outside the ranges the program set.
class ChainUser : public platform::Host {
  public:
    ChainUser(platform::Machine& machine, Rng& rng, Samples& samples, int minutes)
        : machine_(machine),
          rng_(rng),
          samples_(samples),
          end_ns_(uint64_t(minutes) * NS_PER_MINUTE) {
        platform::MouseDriver standard = machine.standard_mouse_driver();
        machine.set_mouse_driver([this, standard](platform::Regs& r) {
            if (r.ax == 3 && raw_) {
                r.bx = raw_buttons_;
                r.cx = uint16_t(raw_x_);
                r.dx = uint16_t(raw_y_);
                return;
            }
            standard(r);
        });
    }

    uint64_t now_ns() override { return clock_ns_; }
    void wait_until(uint64_t ns) override { clock_ns_ = ns > clock_ns_ ? ns : clock_ns_; }
    void wait_for_key() override {
        std::fprintf(stderr, "soak: the program blocked on a key read\n");
        std::abort();
    }
    void on_key_test_alarm(uint64_t) override {}
    void write_stderr(const char* text, size_t length) override {
        std::fprintf(stderr, "soak: the program wrote to standard error: %.*s\n", int(length),
                     text);
        std::abort();
    }

    void on_frame(uint64_t) override {
        while (clock_ns_ >= next_sample_ns_ && next_sample_ns_ <= end_ns_) {
            samples_.take();
            next_sample_ns_ += NS_PER_MINUTE;
        }
        if (clock_ns_ >= end_ns_) {
            // A burst may still fill the buffer: press Esc again each frame until it fits.
            if (!esc_sent_) esc_sent_ = machine_.push_key(27, 0x01);
            return;
        }
        if (!warmed_up_) {
            // Every key and every edge once before the first sample.
            for (char c : std::string("+-<>,.x")) machine_.push_key(uint8_t(c), 0);
            for (int k = 0; k < 4; ++k) move_mouse();
            warmed_up_ = true;
        }
        if (chance(rng_, 0.01)) {
            // A burst of one key, so the limits are reached and held. chain2d takes one key a
            // frame, so a burst lasts as many frames as it has keys; what does not fit into the
            // BIOS buffer is dropped, as on the PC.
            static const std::string KEYS = "+-<>,.x0 ";
            const char c = KEYS[rng_() % KEYS.size()];
            const int count = int(rng_() % 40) + 1;
            for (int k = 0; k < count; ++k) machine_.push_key(uint8_t(c), 0);
        }
        if (chance(rng_, 0.02)) move_mouse();
    }

  private:
    int edge(int low, int high) {
        const int choices[] = {INT16_MIN, low - 1000, low - 1,     low,      (low + high) / 2,
                               high,      high + 1,   high + 1000, INT16_MAX};
        if (chance(rng_, 0.3)) return std::uniform_int_distribution<int>(low, high)(rng_);
        return choices[rng_() % (sizeof choices / sizeof choices[0])];
    }

    void move_mouse() {
        const uint16_t buttons = uint16_t(rng_() % 4);
        const int x = edge(0, 639), y = edge(0, 239);
        raw_ = chance(rng_, 0.3);
        if (raw_) {
            raw_x_ = int16_t(x);
            raw_y_ = int16_t(y);
            raw_buttons_ = buttons;
        } else {
            machine_.set_mouse_state(x, y, buttons);  // the standard driver keeps its ranges
        }
    }

    platform::Machine& machine_;
    Rng& rng_;
    Samples& samples_;
    uint64_t end_ns_;
    uint64_t next_sample_ns_ = NS_PER_MINUTE;
    uint64_t clock_ns_ = 0;
    bool esc_sent_ = false;
    bool warmed_up_ = false;
    bool raw_ = false;
    int16_t raw_x_ = 0, raw_y_ = 0;
    uint16_t raw_buttons_ = 0;
};

int soak_chain(int (*entry)(), Rng& rng, int minutes, Samples& samples) {
    platform::Machine machine;
    platform::set_current(&machine);
    ChainUser user(machine, rng, samples, minutes);
    machine.set_host(&user);
    int status = entry();
    std::printf("  %llu frames\n", (unsigned long long)machine.frames());
    if (machine.video_mode() != 3) {
        std::fprintf(stderr, "soak: the program ended outside text mode\n");
        status = 1;
    }
    machine.set_host(nullptr);
    platform::set_current(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: soak chaoplot|chain2d|string1d [--minutes N] [--seed S] "
                     "[--rss-tolerance-kb K]\n");
        return 2;
    }
    const std::string program = argv[1];
    int minutes = 10;
    uint64_t seed = 1;
#ifdef SOAK_UNDER_ASAN
    long rss_tolerance_kb = -1;  // not judged: the quarantine grows by design
#else
    long rss_tolerance_kb = 1024;
#endif
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--minutes") {
            minutes = std::atoi(argv[i + 1]);
        } else if (option == "--seed") {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--rss-tolerance-kb") {
            rss_tolerance_kb = std::atol(argv[i + 1]);
        } else {
            std::fprintf(stderr, "soak: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (minutes < 2) {
        std::fprintf(stderr, "soak: --minutes must be at least 2\n");
        return 2;
    }

    Rng rng(seed);
    Samples samples(minutes);
    std::printf("soak %s: %d emulated minutes, seed %llu\n", program.c_str(), minutes,
                (unsigned long long)seed);
    int status;
    if (program == "chaoplot") {
        status = soak_chaoplot(rng, minutes, samples);
    } else if (program == "chain2d") {
        status = soak_chain(chain2d_main, rng, minutes, samples);
    } else if (program == "string1d") {
        status = soak_chain(string1d_main, rng, minutes, samples);
    } else {
        std::fprintf(stderr, "soak: unknown program %s\n", program.c_str());
        return 2;
    }
    if (status != 0) {
        std::fprintf(stderr, "soak: the program ended with status %d\n", status);
        return 1;
    }

    if (samples.heap_bytes_at.size() < size_t(minutes)) {
        std::fprintf(stderr, "soak: only %zu of %d minutes sampled\n", samples.heap_bytes_at.size(),
                     minutes);
        return 1;
    }
    std::printf("  heap in use at the end of each emulated minute (bytes):");
    for (long bytes : samples.heap_bytes_at) std::printf(" %ld", bytes);
    std::printf("\n  VmRSS at the end of each emulated minute (kB):");
    for (long kb : samples.resident_kb_at) std::printf(" %ld", kb);
    const long heap_growth = growth(samples.heap_bytes_at);
    const long rss_growth = growth(samples.resident_kb_at);
    std::printf("\n  growth after the first minute: heap %ld bytes (tolerance %ld), VmRSS %ld kB",
                heap_growth, HEAP_TOLERANCE_BYTES, rss_growth);
    if (rss_tolerance_kb >= 0) {
        std::printf(" (VmRSS tolerance %ld kB)\n", rss_tolerance_kb);
    } else {
        std::printf(" (VmRSS not judged under the sanitizers)\n");
    }
    const bool steady = heap_growth <= HEAP_TOLERANCE_BYTES &&
                        (rss_tolerance_kb < 0 || rss_growth <= rss_tolerance_kb);
    if (!steady) std::fprintf(stderr, "soak: %s: memory grew\n", program.c_str());
    return steady ? 0 : 1;
}
