// Screenshot files: a write that fails leaves the old file and no litter, a link stays a link
// while the file it names is replaced, and a name taken meanwhile is kept when asked to be.
#include "host/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Noise compresses badly: its PNG is surely larger than a few kilobytes.
platform::Frame noisy_frame() {
    platform::Frame frame;
    frame.width = 64;
    frame.height = 48;
    uint32_t seed = 12345;
    for (int i = 0; i < frame.width * frame.height; ++i) {
        seed = seed * 1103515245 + 12345;
        frame.pixels.push_back(seed >> 8 & 0xFFFFFF);
    }
    return frame;
}

class ScreenshotFile : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("vortrel-png-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "pictures");
        std::ofstream(dir / "pictures" / "old.png") << "the old picture";
        fs::permissions(dir / "pictures" / "old.png", fs::perms(0640));
        fs::create_symlink("pictures/old.png", dir / "link.png");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every name left in the folder of the old picture.
    std::vector<std::string> pictures() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "pictures"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir;
};

// The disk "fills up" after 4 KiB: the file size limit fails the write the same way.
TEST_F(ScreenshotFile, AFailedWriteLeavesTheOldFileAsItWasAndNothingElse) {
    for (const fs::path& path : {dir / "pictures" / "old.png", dir / "link.png"}) {
        rlimit old_limit{};
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        small.rlim_cur = 4096;
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        bool written = host::write_png(noisy_frame(), path.string(), error);
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);

        EXPECT_FALSE(written) << path;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_EQ(contents(dir / "pictures" / "old.png"), "the old picture") << path;
        EXPECT_EQ(pictures(), std::vector<std::string>{"old.png"}) << path;
        EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    }
}

TEST_F(ScreenshotFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
    platform::Frame frame = noisy_frame();
    std::string error;
    ASSERT_TRUE(host::write_png(frame, (dir / "link.png").string(), error)) << error;

    ASSERT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(fs::read_symlink(dir / "link.png"), "pictures/old.png");
    EXPECT_EQ(pictures(), std::vector<std::string>{"old.png"});
    EXPECT_EQ(fs::status(dir / "pictures" / "old.png").permissions(), fs::perms(0640));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "link.png").c_str()))
        << image.message;
    EXPECT_EQ(int(image.width), frame.width);
    EXPECT_EQ(int(image.height), frame.height);
    png_image_free(&image);
}

TEST_F(ScreenshotFile, WithoutReplaceATakenNameIsKept) {
    std::string error;
    EXPECT_FALSE(
        host::write_png(noisy_frame(), (dir / "pictures" / "old.png").string(), error, false));
    EXPECT_EQ(contents(dir / "pictures" / "old.png"), "the old picture");
    EXPECT_EQ(pictures(), std::vector<std::string>{"old.png"});
    EXPECT_TRUE(
        host::write_png(noisy_frame(), (dir / "pictures" / "new.png").string(), error, false))
        << error;
}

// Another user's link in a shared sticky folder (/tmp, say) is not followed, as the kernel
// would not follow it for an ordinary open: it could point the picture at any file the user
// owns. The same link owned by the user, or by the folder's owner, is followed.
TEST_F(ScreenshotFile, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const uid_t folder_owner = 23456, stranger = 12345;
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    ASSERT_EQ(chown(shared.c_str(), folder_owner, folder_owner), 0);
    const fs::path link = shared / "shot.png";
    fs::create_symlink(dir / "pictures" / "old.png", link);
    const struct {
        uid_t link_owner;
        bool followed;
    } cases[] = {{stranger, false}, {folder_owner, true}, {geteuid(), true}};
    for (const auto& c : cases) {
        ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        std::string error;
        EXPECT_EQ(host::check_screenshot_path(link.string(), error), c.followed)
            << "link owner " << c.link_owner << ": " << error;
        EXPECT_EQ(host::write_png(noisy_frame(), link.string(), error), c.followed)
            << "link owner " << c.link_owner;
        if (!c.followed) {
            EXPECT_NE(error.find("another user"), std::string::npos) << error;
            EXPECT_EQ(contents(dir / "pictures" / "old.png"), "the old picture");
        }
    }
}

// The replaced file's permissions come along, but never its set-id bits: the new file belongs
// to whoever ran the program, and root taking a screenshot over a user's file would otherwise
// hand that user a root-owned setuid file.
TEST_F(ScreenshotFile, TheReplacedFilesPermissionsComeWithoutTheSetIdBits) {
    const fs::path old = dir / "pictures" / "old.png";
    const struct {
        mode_t before, after;
    } cases[] = {{06777, 0777}, {04755, 0755}, {02640, 0640}, {01644, 01644}, {0600, 0600}};
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(old.c_str(), c.before), 0);
        std::string error;
        ASSERT_TRUE(host::write_png(noisy_frame(), old.string(), error)) << error;
        struct stat st;
        ASSERT_EQ(stat(old.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    }
}

// The shared-folder rule holds for a link in any part of the path, not only the last: another
// user's link in a sticky folder that stands for a folder is not followed either.
TEST_F(ScreenshotFile, AnotherUsersLinkIsNotFollowedInAnyPartOfThePath) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const uid_t stranger = 12345;
    const fs::path shared = dir / "shared";
    fs::create_directories(shared / "inner");
    fs::permissions(shared, fs::perms(01777));
    fs::permissions(shared / "inner", fs::perms(01777));
    fs::create_symlink(dir / "pictures", shared / "theirs");
    fs::create_symlink(dir / "pictures", shared / "inner" / "theirs");
    fs::create_symlink("inner/theirs", shared / "mine");
    ASSERT_EQ(lchown((shared / "theirs").c_str(), stranger, stranger), 0);
    ASSERT_EQ(lchown((shared / "inner" / "theirs").c_str(), stranger, stranger), 0);
    for (const fs::path& path :
         {shared / "theirs" / "old.png", shared / "." / "theirs" / "x" / ".." / "old.png",
          shared / "inner" / ".." / "theirs" / "old.png", shared / "mine" / "old.png",
          shared / "inner" / "theirs" / "old.png"}) {
        std::string error;
        EXPECT_FALSE(host::check_screenshot_path(path.string(), error)) << path;
        EXPECT_NE(error.find("another user"), std::string::npos) << path << ": " << error;
        EXPECT_FALSE(host::write_png(noisy_frame(), path.string(), error)) << path;
        EXPECT_EQ(contents(dir / "pictures" / "old.png"), "the old picture") << path;
    }
    // The same links owned by the user are followed, through every part.
    ASSERT_EQ(lchown((shared / "inner" / "theirs").c_str(), geteuid(), getegid()), 0);
    std::string error;
    EXPECT_TRUE(host::write_png(noisy_frame(), (shared / "mine" / "old.png").string(), error))
        << error;
    EXPECT_EQ(pictures(), std::vector<std::string>{"old.png"});
    EXPECT_TRUE(fs::is_symlink(shared / "mine"));
}

// A signal that would end the process, sent while the temporary file exists, is taken only
// once the picture is in place, whichever thread the kernel hands it to: here another thread
// of the process that blocks nothing, as the sweep's workers and the window's threads do. Each
// case runs in a child process, which the signal is to end.
TEST_F(ScreenshotFile, ASignalDuringTheWriteIsTakenOnceThePictureIsInPlace) {
    static std::atomic<int> to_send{0};
    static std::atomic<bool> sent{false};
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE,  SIGALRM,
                                SIGUSR1, SIGUSR2, SIGXCPU,   SIGVTALRM, SIGPROF, SIGIO,
                                SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX,
                                // Sent from outside, not raised by a fault of the code.
                                SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
    int tried = 0;
    for (int sig : signals) {
        // A signal with an action of its own (a sanitizer's for SEGV, BUS and FPE) keeps it:
        // what it does is that action's.
        struct sigaction action {};
        sigaction(sig, nullptr, &action);
        if (action.sa_handler != SIG_DFL || (action.sa_flags & SA_SIGINFO)) continue;
        ++tried;
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            to_send = sig;
            // The other thread sends the signal to the process while it blocks nothing, so
            // the kernel may hand the signal to it; it waits for the write to ask.
            std::thread other([] {
                sigset_t none;
                sigemptyset(&none);
                pthread_sigmask(SIG_SETMASK, &none, nullptr);
                while (!sent.load()) {
                    if (to_send.load() < 0) {
                        kill(getpid(), -to_send.load());
                        sent = true;
                    }
                    std::this_thread::yield();
                }
                for (;;) pause();
            });
            other.detach();
            host::set_screenshot_write_hook([] {
                to_send = -to_send.load();
                while (!sent.load()) std::this_thread::yield();
            });
            std::string error;
            bool written = host::write_png(noisy_frame(), (dir / "pictures" / "old.png").string(),
                                           error);
            _exit(written ? 100 : 101);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "signal " << sig << ": " << (WIFEXITED(status) ? "exit " : "signal ")
            << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        EXPECT_EQ(pictures(), std::vector<std::string>{"old.png"}) << "signal " << sig;
        EXPECT_NE(contents(dir / "pictures" / "old.png"), "the old picture") << "signal " << sig;
        std::ofstream(dir / "pictures" / "old.png") << "the old picture";
    }
    // Those that only ever come from outside have no action of anyone's here.
    EXPECT_GE(tried, 17);
}

// A fault of the code itself during the write (a bad address) is no signal to hold: its
// instruction would only fault again. It ends the process as it always would, at once.
TEST_F(ScreenshotFile, AFaultDuringTheWriteStillEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    GTEST_SKIP() << "the sanitizers take the fault themselves";
#endif
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host::set_screenshot_write_hook([] {
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        });
        std::string error;
        host::write_png(noisy_frame(), (dir / "pictures" / "old.png").string(), error);
        _exit(100);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The store through null faults (SIGSEGV), or the compiler made it a trap (SIGILL).
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGILL))
        << status;
    EXPECT_EQ(contents(dir / "pictures" / "old.png"), "the old picture");
}

}  // namespace
