// A run ended by SIGINT or SIGTERM dies by the signal, in a window (SDL's dummy driver) as
// headless, and writes no screenshot as if it had finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts chaoplot with `args` and the signals at their defaults, whatever the test runner
// ignores; returns its pid.
pid_t start(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(VORTREL_PROGRAM_DIR) + "/chaoplot");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, &attr, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Whether `pid` has loaded SDL and sleeps (the window's key wait at the menu): by then SDL has
// started, and with it any signal handlers it would put in. Looks for up to 10 s.
bool at_rest_in_the_window(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 1000; ++i) {
        std::ifstream maps(proc + "/maps");
        std::stringstream mapped;
        mapped << maps.rdbuf();
        std::ifstream stat(proc + "/stat");
        std::string stat_line;
        std::getline(stat, stat_line);
        // The state follows the name in parentheses: "pid (name) S ...".
        size_t close = stat_line.rfind(')');
        bool sleeping = close != std::string::npos && close + 2 < stat_line.size() &&
                        stat_line[close + 2] == 'S';
        if (mapped.str().find("libSDL2") != std::string::npos && sleeping) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The wait status, or -1 when the process is still running after 10 s (it is then killed).
int wait_for(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(Signals, EndARunByTheSignalInAWindowAndHeadless) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    fs::path shot =
        fs::path(testing::TempDir()) / ("vortrel-signal-" + std::to_string(getpid()) + ".png");
    // Headless, the phase graph runs until Esc, and the trailing wait keeps the host from
    // ending it for far longer than the test takes; in the window the menu waits for a key.
    const std::vector<std::string> modes[] = {
        {"--headless", "--keys", "eeg{wait 1000000000000}", "--screenshot", shot.string()},
        {"--screenshot", shot.string()},
    };
    for (const auto& args : modes) {
        for (int sig : {SIGINT, SIGTERM}) {
            fs::remove(shot);
            pid_t pid = start(args);
            ASSERT_GT(pid, 0);
            const bool window = args[0] != "--headless";
            if (window) {
                EXPECT_TRUE(at_rest_in_the_window(pid)) << "the window host never came up";
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the plot
            }
            kill(pid, sig);
            int status = wait_for(pid);
            const std::string what = args[0] + " with signal " + std::to_string(sig);
            ASSERT_NE(status, -1) << what << ": still running";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
                << what << ": wait status " << status;
            EXPECT_FALSE(fs::exists(shot)) << what;
        }
    }
    fs::remove(shot);
}

}  // namespace
