// A run ended by SIGINT or SIGTERM dies by the signal, in a window (SDL's dummy driver) as
// headless, and writes no screenshot as if it had finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
            // Long enough for the window host to be up, with SDL's handlers if it had them.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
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
