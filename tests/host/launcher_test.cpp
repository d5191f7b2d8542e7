// The launcher end to end: option errors, --help, exit statuses, and headless runs of tiny
// program entries with scripted keys and mouse, --far-heap, --print-screen and --screenshot.
#include "host/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/cpu_count.h"
#include "host/key_script.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run(std::vector<std::string> args, host::ProgramEntry entry,
            host::ProgramTraits traits = {}) {
    args.insert(args.begin(), "testprog");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = host::run_program(int(args.size()), argv.data(), "testprog", entry, traits);
    Outcome o{status, testing::internal::GetCapturedStdout(),
              testing::internal::GetCapturedStderr()};
    return o;
}

bool entry_ran = false;
int entry_mark() {
    entry_ran = true;
    return 0;
}

TEST(Launcher, BadArgumentsNameTheProblemOnOneLineAndRunNothing) {
    const struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--headless=yes"}, "--headless"},
        {{"--frames"}, "--frames"},
        {{"--frames", "0"}, "'0'"},
        {{"--frames", "12x"}, "'12x'"},
        {{"--far-heap", "-1"}, "'-1'"},
        {{"--far-heap", "4294967296"}, "'4294967296'"},
        {{"--keys", "ab{Nope}"}, "{Nope}"},
        {{"--keys={wait z}"}, "{wait z}"},
        {{"--mouse", "1:2,3"}, "'1:2,3'"},
        {{"--mouse", "1:0,0,0", "--no-mouse"}, "--no-mouse"},
        {{"--screenshot", ""}, "--screenshot"},
        // Control characters of the command line are shown escaped, on the one line.
        {{"--bo\x1b[2Jgus\n"}, "'--bo\\x1b[2Jgus\\n'"},
        {{"--frames", "1\r\t\x7f"}, "'1\\r\\t\\x7f'"},
        {{"--mouse", "1:2,\u009b3"}, "1:2,\\xc2\\x9b3"},  // U+009B, CSI
        // A lone 0x9B is CSI to a terminal set for 8-bit controls; any byte outside a
        // well-formed UTF-8 sequence is shown as its escape, one that is in one is kept.
        {{"--mouse", "1:2,\x9b" "3"}, "1:2,\\x9b3"},
        {{"--keys", "a{\xe9t\xc3\xa9\xed\xa0\x80}"}, "{\\xe9t\xc3\xa9\\xed\\xa0\\x80}"},
        {{"--frames", "\xf4\x90\x80\x80\xe2\x82"}, "'\\xf4\\x90\\x80\\x80\\xe2\\x82'"},
        {{"--screenshot", "no\ndir/shot.png"}, "no\\ndir/shot.png"},
        {{"--threads", "0"}, "'0'"},
        {{"--threads=-2"}, "'-2'"},
        {{"--threads", "four"}, "'four'"},
        {{"--threads", "1025"}, "'1025'"},
        {{"--threads", "99999999999999999999"}, "'99999999999999999999'"},
        {{"--speed", "0"}, "'0'"},
        {{"--speed=fast"}, "'fast'"},
        {{"--speed", "1000000001"}, "'1000000001'"},
        {{"--speed"}, "--speed"},
        {{"--scale", "bilinear"}, "'bilinear'"},
        {{"--scale=Sharp"}, "'Sharp'"},
    };
    for (const auto& c : cases) {
        entry_ran = false;
        Outcome o = run(c.args, entry_mark);
        EXPECT_EQ(o.status, 2) << c.named;
        EXPECT_FALSE(entry_ran) << c.named;
        EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

TEST(Launcher, HelpListsEveryOptionAndTheWindowKeys) {
    entry_ran = false;
    Outcome o = run({"--headless", "--help"}, entry_mark);
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(entry_ran);
    for (const char* word :
         {"--headless", "--keys", "--frames", "--no-mouse", "--mouse", "--far-heap", "--screenshot",
          "--print-screen", "--threads", "--speed", "--scale", "{wait N}", "{Ctrl-Break}",
          "Alt+Enter", "Ctrl+F5", "Ctrl+F11", "Ctrl+F12", "Alt+Pause"}) {
        EXPECT_NE(o.out.find(word), std::string::npos) << word;
    }
}

int entry_exit7() {
    platform::exit_program(7);
}
int entry_returns_9() {
    return 9;
}

std::string keys_read;
// Reads keys forever: only the host can end this run.
int entry_read_keys() {
    for (;;) {
        platform::Regs r;
        platform::interrupt(0x16, r);
        keys_read += char(r.al());
    }
}

TEST(Launcher, ExitStatusIsTheProgramsOrZeroWhenTheHostEndsTheRun) {
    EXPECT_EQ(run({"--headless"}, entry_exit7).status, 7);
    EXPECT_EQ(run({"--headless"}, entry_returns_9).status, 9);
    keys_read.clear();
    Outcome o = run({"--headless", "--keys", "ok{Enter}{Esc}"}, entry_read_keys);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(keys_read, "ok\r\x1b");
}

// A computation that polls for Esc and never reads a key, as a plot does; it gives up with
// status 6 long after any host should have ended it.
uint64_t polls = 0;
int entry_polls_forever() {
    for (polls = 1; polls <= 3 * host::KEY_PATIENCE; ++polls) {  // counts the test under way
        platform::Regs r;
        r.ax = 0x0B00;
        platform::interrupt(0x21, r);
        if (r.al() == 0xFF) return 5;
    }
    return 6;
}

// The one way the host ends a run that may surprise is said on stderr; the others are asked
// for (a trailing {wait N}) and stay silent.
TEST(Launcher, APollingRunEndsAfterTheScriptAndSaysSoOnlyWhenThePatienceEndedIt) {
    const struct {
        std::vector<std::string> args;
        bool waits_for_retrace;
        uint64_t polls;
        const char* said;  // nullptr: nothing on stderr
    } cases[] = {
        {{"--headless"}, true, host::KEY_PATIENCE, "{wait N}, --frames N or more keys"},
        {{"--headless"}, false, host::KEY_PATIENCE, "(give {wait N} or more keys)"},
        {{"--headless", "--keys", "{wait 40}"}, false, 40, nullptr},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.args, entry_polls_forever, {c.waits_for_retrace});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(polls, c.polls);
        if (!c.said) {
            EXPECT_EQ(o.err, "");
            continue;
        }
        EXPECT_NE(o.err.find("testprog: the key script is used up"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("after 1000000 key tests"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
}

TEST(Launcher, FramesAreRefusedForAProgramThatNeverWaitsForTheRetrace) {
    entry_ran = false;
    Outcome o = run({"--headless", "--keys", "eeg", "--frames", "1"}, entry_mark, {false});
    EXPECT_EQ(o.status, 2);
    EXPECT_FALSE(entry_ran);
    EXPECT_NE(o.err.find("--frames"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("testprog never makes"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
}

uint32_t far_room_seen = 0;
int entry_far_room() {
    far_room_seen = platform::far_free_room();
    return 0;
}

TEST(Launcher, FarHeapOptionSetsTheFreeRoomAtStart) {
    EXPECT_EQ(run({"--headless", "--far-heap", "150000"}, entry_far_room).status, 0);
    EXPECT_EQ(far_room_seen, 150000u);
}

unsigned threads_seen = 0;
int entry_threads() {
    threads_seen = platform::worker_threads();
    return 0;
}

// Runs with the calling thread (the launcher's) allowed only the first `count` CPUs it may
// run on now; false, with nothing changed, when it may run on fewer.
bool with_cpus(int count, const std::function<void()>& body) {
    cpu_set_t all, some;
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < count) return false;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++taken;
        }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    body();
    EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    return true;
}

// The machine gets the CPUs the process may run on (as under taskset), or --threads.
TEST(Launcher, WorkerThreadsAreTheAllowedCpusOrTheThreadsOption) {
    threads_seen = 0;
    ASSERT_TRUE(with_cpus(1, [] {
        EXPECT_EQ(run({"--headless"}, entry_threads).status, 0);
        EXPECT_EQ(threads_seen, 1u);
        EXPECT_EQ(run({"--headless", "--threads", "6"}, entry_threads).status, 0);
        EXPECT_EQ(threads_seen, 6u) << "--threads is taken as given";
    }));
    // Two CPUs, where this process may use two (and no CPU quota allows fewer).
    std::ifstream cgroup_file("/proc/self/cgroup");
    std::string cgroup((std::istreambuf_iterator<char>(cgroup_file)),
                       std::istreambuf_iterator<char>());
    unsigned quota = host::cgroup_cpu_limit("/sys/fs/cgroup", cgroup);
    if ((quota == 0 || quota >= 2) && with_cpus(2, [] { run({"--headless"}, entry_threads); })) {
        EXPECT_EQ(threads_seen, 2u);
    }
    EXPECT_EQ(run({"--headless", "--threads=1"}, entry_threads).status, 0);
    EXPECT_EQ(threads_seen, 1u);
}

std::vector<std::string> mouse_seen;
int entry_mouse_frames() {
    platform::Regs r;
    r.ax = 0;
    platform::interrupt(0x33, r);
    mouse_seen.push_back(r.ax == 0xFFFF ? "present" : "absent");
    for (;;) {
        r = platform::Regs();
        r.ax = 3;
        platform::interrupt(0x33, r);
        mouse_seen.push_back(std::to_string(r.cx) + "," + std::to_string(r.dx) + "," +
                             std::to_string(r.bx));
        while (platform::port_in8(0x3DA) & 0x08) {
        }
        while (!(platform::port_in8(0x3DA) & 0x08)) {
        }
    }
}

TEST(Launcher, MouseScriptFollowsFramesUntilTheFrameLimit) {
    mouse_seen.clear();
    Outcome o =
        run({"--headless", "--mouse", "1:5,6,0;3:50,60,1", "--frames", "4"}, entry_mouse_frames);
    EXPECT_EQ(o.status, 0);
    std::vector<std::string> expected = {"present", "5,6,0", "5,6,0", "50,60,1", "50,60,1"};
    EXPECT_EQ(mouse_seen, expected);

    mouse_seen.clear();
    run({"--headless", "--frames", "1"}, entry_mouse_frames);
    ASSERT_FALSE(mouse_seen.empty());
    EXPECT_EQ(mouse_seen[0], "absent");
}

int entry_text() {
    const char text[] = "Result: \x01 \xB0\xDB\n  next line   ";
    platform::con_write(text, sizeof text - 1);
    return 0;
}

TEST(Launcher, PrintScreenDumpsTheTextScreenAsUtf8) {
    Outcome o = run({"--headless", "--print-screen"}, entry_text);
    EXPECT_EQ(o.status, 0);
    std::string expected = "Result: \u263A \u2591\u2588\n  next line\n" + std::string(23, '\n');
    EXPECT_EQ(o.out, expected);
}

platform::Frame frame_at_end;
int entry_draw_mode13() {
    platform::Regs r;
    r.ax = 0x0013;
    platform::interrupt(0x10, r);
    platform::mem_write8(0xA000, 0, 4);
    platform::mem_write8(0xA000, 320 * 100 + 160, 15);
    platform::current()->scan_out(frame_at_end);
    return 0;
}

TEST(Launcher, ScreenshotHoldsOnePixelPerDisplayedPixel) {
    std::string path = testing::TempDir() + "vortrel_launcher_shot.png";
    std::remove(path.c_str());
    Outcome o = run({"--headless", "--screenshot", path}, entry_draw_mode13);
    ASSERT_EQ(o.status, 0) << o.err;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(int(image.width), frame_at_end.width);
    ASSERT_EQ(int(image.height), frame_at_end.height);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    // The two pixels drawn differ from the background, so the comparison sees the drawing.
    ASSERT_NE(frame_at_end.pixels[0], frame_at_end.pixels[1]);
    ASSERT_NE(frame_at_end.pixels[320 * 100 + 160], frame_at_end.pixels[1]);
    size_t mismatches = 0;
    for (size_t i = 0; i < frame_at_end.pixels.size(); ++i) {
        uint32_t p = frame_at_end.pixels[i];
        uint32_t q = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        if (p != q) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
    std::remove(path.c_str());
}

// What cannot take a screenshot is refused before the run, and left as it was: a device is
// never opened, a FIFO never blocks the run's end, a folder is not a file.
TEST(Launcher, AScreenshotPathThatCannotBeAFileIsRefusedBeforeTheRun) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / ("vortrel-refused-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink("fifo", dir / "link-to-fifo");
    // As root, a device of the test's own, the same as /dev/null: were the refusal ever
    // broken, the rename over it must not replace the system's (root may write /dev).
    fs::path device = "/dev/null";
    if (geteuid() == 0) {
        device = dir / "null";
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    fs::create_symlink(device, dir / "link-to-device");
    const struct {
        fs::path path;
        fs::file_type stays;
    } cases[] = {
        {device, fs::file_type::character},
        {dir / "fifo", fs::file_type::fifo},
        {dir / "link-to-fifo", fs::file_type::fifo},
        {dir / "link-to-device", fs::file_type::character},
        {dir / "folder", fs::file_type::directory},
        {dir / "missing" / "shot.png", fs::file_type::not_found},
        {dir / "fifo" / "shot.png", fs::file_type::not_found},
    };
    for (const auto& c : cases) {
        entry_ran = false;
        Outcome o = run({"--headless", "--screenshot", c.path.string()}, entry_mark);
        EXPECT_EQ(o.status, 2) << c.path;
        EXPECT_FALSE(entry_ran) << c.path;
        EXPECT_NE(o.err.find(c.path.string()), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        std::error_code ec;
        EXPECT_EQ(fs::status(c.path, ec).type(), c.stays) << c.path;
    }
    fs::remove_all(dir);
}

std::string folder_to_remove;
int entry_removes_folder() {
    std::filesystem::remove_all(folder_to_remove);
    return 0;
}

TEST(Launcher, AScreenshotThatCannotBeWrittenAfterTheRunIsStatusThree) {
    folder_to_remove = testing::TempDir() + "vortrel-vanishing-" + std::to_string(getpid());
    std::filesystem::create_directories(folder_to_remove);
    std::string path = folder_to_remove + "/shot.png";
    Outcome o = run({"--headless", "--screenshot", path}, entry_removes_folder);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find(path), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
}

// Standard output replaced by `fd_source` (or closed, for -1) during one run.
Outcome run_with_stdout(const char* fd_source, std::vector<std::string> args,
                        host::ProgramEntry entry) {
    args.insert(args.begin(), "testprog");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    int saved = dup(1);
    // Before fd 1 is free: the capture must not take it for itself.
    testing::internal::CaptureStderr();
    if (fd_source) {
        int fd = open(fd_source, O_WRONLY);
        dup2(fd, 1);
        close(fd);
    } else {
        close(1);
    }
    int status = host::run_program(int(args.size()), argv.data(), "testprog", entry);
    dup2(saved, 1);
    close(saved);
    std::clearerr(stdout);
    return {status, "", testing::internal::GetCapturedStderr()};
}

TEST(Launcher, OutputThatCannotBeWrittenIsStatusThree) {
    for (const char* target : {"/dev/full", static_cast<const char*>(nullptr)}) {
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"--help"}, {"--headless", "--print-screen"}}) {
            Outcome o = run_with_stdout(target, args, entry_text);
            const char* where = target ? target : "closed";
            EXPECT_EQ(o.status, 3) << args.back() << " to " << where;
            EXPECT_NE(o.err.find("standard output"), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        }
    }
}

// Text written, then a graphics mode set: the text buffer still holds the old text.
int entry_text_then_graphics() {
    entry_text();
    platform::Regs r;
    r.ax = 0x0012;
    platform::interrupt(0x10, r);
    return 0;
}

TEST(Launcher, PrintScreenOfAGraphicsScreenPrintsNoText) {
    Outcome o = run({"--headless", "--print-screen"}, entry_text_then_graphics);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("graphics mode"), std::string::npos) << o.err;
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
  public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->existed) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
    }

  private:
    struct Saved {
        std::string name, value;
        bool existed;
    };
    std::vector<Saved> saved_;
};

// Without a display, and with a video driver that cannot start, no window opens: one line on
// stderr, status 2, nothing run (rather than a run on an invisible screen).
TEST(Launcher, NoWindowMeansOneLineOnStderrStatusTwoAndNothingRun) {
    const char* drivers[] = {nullptr, "no-such-video-driver"};
    for (const char* driver : drivers) {
        ScopedEnv env;
        env.set("DISPLAY", nullptr);
        env.set("WAYLAND_DISPLAY", nullptr);
        env.set("SDL_VIDEODRIVER", driver);
        entry_ran = false;
        Outcome o = run({}, entry_mark);
        EXPECT_EQ(o.status, 2) << (driver ? driver : "no driver");
        EXPECT_FALSE(entry_ran);
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_NE(o.err.find("--headless"), std::string::npos) << o.err;
    }
}

}  // namespace
