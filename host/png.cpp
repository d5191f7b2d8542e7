// PNG screenshots through libpng's simplified write interface, onto a temporary file of our
// own that replaces the target only when it is complete. libpng's own file writer removes the
// file it was given when a write fails, which could be a device or a link's target.
#include "host/png.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <png.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <vector>

namespace host {

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

std::string failed(const std::string& path, const std::string& why) {
    return "screenshot " + path + ": " + why;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Where a path of no links is: its folder ("." for a bare name) and its last part.
void split_last(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), kept by hand because
// links are followed by hand: a link in a sticky folder that anyone may write is followed only
// when its owner is the user or the folder's owner. Otherwise another user could point the
// picture at any file this user may write.
bool may_follow(const struct stat& link, const std::string& folder) {
    struct stat shared;
    if (stat(folder.empty() ? "." : folder.c_str(), &shared) != 0) return true;
    return !((shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH) &&
             link.st_uid != geteuid() && link.st_uid != shared.st_uid);
}

// `path` with every symbolic link in it followed by hand, in every part of the path and not
// only the last, so that the shared-folder rule holds for each: a path of no links that names
// the same file (or, for a new name, the name it would get). Nothing is created.
bool resolve(const std::string& path, std::string& target, std::string& error) {
    std::deque<std::string> rest;
    auto push_parts = [&rest](const std::string& text) {
        std::deque<std::string> parts;
        size_t begin = 0;
        while (begin <= text.size()) {
            size_t end = text.find('/', begin);
            if (end == std::string::npos) end = text.size();
            if (end > begin) parts.emplace_back(text, begin, end - begin);
            begin = end + 1;
        }
        rest.insert(rest.begin(), parts.begin(), parts.end());
    };
    // `done` has no links in it: "" is the current folder, "/" the root.
    std::string done = !path.empty() && path[0] == '/' ? "/" : "";
    push_parts(path);
    int links = 0;
    while (!rest.empty()) {
        const std::string part = rest.front();
        rest.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            size_t slash = done.rfind('/');
            const std::string last = slash == std::string::npos ? done : done.substr(slash + 1);
            if (done == "/") continue;
            if (done.empty() || last == "..") {
                done = join(done, "..");
            } else {
                done = slash == std::string::npos ? "" : done.substr(0, slash == 0 ? 1 : slash);
            }
            continue;
        }
        const std::string next = join(done, part);
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT && rest.empty()) {
                done = next;  // a new name
                break;
            }
            error = failed(path, (rest.empty() ? std::string() : "folder " + next + ": ") +
                                     std::strerror(errno));
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!rest.empty() && !S_ISDIR(st.st_mode)) {
                error = failed(path, next + " is not a folder");
                return false;
            }
            done = next;
            continue;
        }
        if (!may_follow(st, done)) {
            error = failed(path, "the link " + next +
                                     " in a shared folder that another user owns is not followed");
            return false;
        }
        if (++links > MAX_LINKS) {
            error = failed(path, std::strerror(ELOOP));
            return false;
        }
        std::vector<char> text(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t length = readlink(next.c_str(), text.data(), text.size());
        if (length < 0 || size_t(length) >= text.size()) {
            error = failed(path, next + ": " + std::strerror(length < 0 ? errno : ENAMETOOLONG));
            return false;
        }
        const std::string to(text.data(), size_t(length));
        if (!to.empty() && to[0] == '/') done = "/";
        push_parts(to);
    }
    if (done.empty() || done == "/" || (!path.empty() && path.back() == '/')) {
        error = failed(path, "not a regular file (only a file is ever replaced)");
        return false;
    }
    target = done;
    return true;
}

// The folder `folder` opened for the write, with no link followed on the way: the path was
// resolved without links, and one put in its way since is refused rather than followed.
int open_folder(const std::string& folder) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd = int(syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) return fd;
    // A kernel without openat2 (before 5.6): the last part at least is not a link.
    return open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The file a write to `path` is meant for, as its folder (open, `folder_fd`) and its name in
// it; then the same tests as before the run: a regular file or a new name, in a folder that
// exists and can take a new file.
struct Target {
    std::string folder, name;
    int folder_fd = -1;
    bool exists = false;
    mode_t mode = 0;
    ~Target() {
        if (folder_fd >= 0) close(folder_fd);
    }
};

bool find_target(const std::string& path, Target& target, std::string& error) {
    std::string resolved;
    if (!resolve(path, resolved, error)) return false;
    split_last(resolved, target.folder, target.name);
    target.folder_fd = open_folder(target.folder);
    if (target.folder_fd < 0) {
        error = failed(path, "folder " + target.folder + ": " + std::strerror(errno));
        return false;
    }
    struct stat st;
    if (fstatat(target.folder_fd, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = failed(path, "not a regular file (only a file is ever replaced)");
            return false;
        }
        // The file is replaced, not written: still, only a file its user may write.
        if (faccessat(target.folder_fd, target.name.c_str(), W_OK, AT_EACCESS) != 0) {
            error = failed(path, std::string("cannot be written: ") + std::strerror(errno));
            return false;
        }
        target.exists = true;
        target.mode = st.st_mode;
    } else if (errno != ENOENT) {
        error = failed(path, std::strerror(errno));
        return false;
    }
    // The kernel must see the same file: a link of /proc (/dev/stdout, /proc/self/fd/1) names
    // a pipe or a terminal by a text that is no path, and the picture would go elsewhere.
    struct stat seen;
    if (stat(path.c_str(), &seen) == 0 &&
        (!S_ISREG(seen.st_mode) || !target.exists || seen.st_dev != st.st_dev ||
         seen.st_ino != st.st_ino)) {
        error = failed(path, "not a regular file (only a file is ever replaced)");
        return false;
    }
    if (faccessat(target.folder_fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        error = failed(path,
                       "folder " + target.folder + " cannot be written: " + std::strerror(errno));
        return false;
    }
    return true;
}

// The permissions the finished file gets: those of the file it replaces, but never its set-id
// bits (the new file belongs to whoever ran the program, who would hand them on), or what a
// new file gets from the umask.
mode_t new_file_mode(const Target& target) {
    if (target.exists) return target.mode & 01777;
    // The umask is read where the kernel shows it: setting it to read it back would change it
    // for every thread in between.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~mode_t(std::stoul(line.substr(6), nullptr, 8));
    }
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The signals whose default action ends the process: those that only ever come from outside,
// the real-time ones, and those the kernel also raises for a fault of the code itself (a bad
// address, a bad instruction), which are held only when another process or thread sent them.
std::vector<int> ending_signals() {
    std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                             SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                             SIGPWR,  SIGSTKFLT, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,
                             SIGILL,  SIGTRAP, SIGSYS};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) list.push_back(sig);
    return list;
}

bool raised_for_faults(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
           sig == SIGSYS || sig == SIGABRT;
}

std::atomic<int> caught[_NSIG];
void hold_caught(int sig, siginfo_t* info, void*) {
    // A fault of this process's own code (si_code > 0: the kernel's) cannot be held: its
    // instruction would fault again at once. The default action is put back, and the fault
    // ends the process as it always would.
    if (raised_for_faults(sig) && info && info->si_code > 0) {
        struct sigaction by_default {};
        by_default.sa_handler = SIG_DFL;
        sigaction(sig, &by_default, nullptr);
        return;
    }
    caught[sig].fetch_add(1, std::memory_order_relaxed);
}

// While a temporary file exists, a signal that would end the process is held: the signals'
// default actions give way to a handler that notes the signal, so the thread the kernel hands
// it to (a worker of the sweep as much as this one) does not end the process then. Once the
// file has been renamed into place or removed, each noted signal is sent again with its own
// action back, and ends the process. A file over the size limit is a failed write (status 3),
// not an end: SIGXFSZ is ignored meanwhile. Signals the program has its own action for keep it.
class HeldSignals {
  public:
    HeldSignals() {
        lock_.lock();
        // This thread holds the signals in its mask too, but not the faults: blocking those
        // would make a fault of this thread end the process at once whatever its action.
        sigset_t held;
        sigemptyset(&held);
        for (int sig : signals_)
            if (!raised_for_faults(sig)) sigaddset(&held, sig);
        pthread_sigmask(SIG_BLOCK, &held, &mask_before_);
        struct sigaction hold {};
        hold.sa_sigaction = hold_caught;
        hold.sa_mask = held;
        hold.sa_flags = SA_RESTART | SA_SIGINFO;
        for (int sig : signals_) {
            caught[sig].store(0);
            struct sigaction before {};
            sigaction(sig, nullptr, &before);
            if (before.sa_handler == SIG_DFL && !(before.sa_flags & SA_SIGINFO)) {
                sigaction(sig, &hold, nullptr);
                replaced_.push_back(sig);
            }
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &xfsz_before_);
    }
    ~HeldSignals() {
        sigaction(SIGXFSZ, &xfsz_before_, nullptr);
        struct sigaction by_default {};
        by_default.sa_handler = SIG_DFL;
        for (int sig : replaced_) sigaction(sig, &by_default, nullptr);
        for (int sig : replaced_) {
            if (caught[sig].load() != 0) kill(getpid(), sig);
        }
        pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
        lock_.unlock();
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    // The actions are the process's: one write at a time changes them.
    static inline std::mutex lock_;
    const std::vector<int> signals_ = ending_signals();
    std::vector<int> replaced_;
    sigset_t mask_before_;
    struct sigaction xfsz_before_ {};
};

// A new file of our own in the target's folder, its name returned in `name`: opened with
// O_CREAT | O_EXCL, so the name is surely ours to remove.
int create_temporary(int folder_fd, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[6];
        if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
            const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
            for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(now >> (8 * i)) + attempt;
        }
        static const char letters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        name = ".vortrel-shot-";
        for (unsigned char b : bytes) name += letters[b % 62];
        int fd = openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Puts the finished `temp` in the place of `name`, both in `folder_fd`.
bool move_into_place(int folder_fd, const std::string& temp, const std::string& name,
                     bool replace) {
    if (replace) return renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) == 0;
    if (renameat2(folder_fd, temp.c_str(), folder_fd, name.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // A file system without the flag: a hard link fails the same way on a taken name.
    if (errno != EINVAL || linkat(folder_fd, temp.c_str(), folder_fd, name.c_str(), 0) != 0)
        return false;
    unlinkat(folder_fd, temp.c_str(), 0);
    return true;
}

void (*during_write_hook)() = nullptr;

}  // namespace

void set_screenshot_write_hook(void (*hook)()) { during_write_hook = hook; }

bool check_screenshot_path(const std::string& path, std::string& error) {
    Target target;
    return find_target(path, target, error);
}

bool write_png(const platform::Frame& frame, const std::string& path, std::string& error,
               bool replace) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != size_t(frame.width) * size_t(frame.height)) {
        error = failed(path, "the screen has no picture to write");
        return false;
    }
    // Tested again: the path may have changed since the run began.
    Target target;
    if (!find_target(path, target, error)) return false;

    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        uint32_t p = frame.pixels[i];
        rgb[3 * i] = uint8_t(p >> 16);
        rgb[3 * i + 1] = uint8_t(p >> 8);
        rgb[3 * i + 2] = uint8_t(p);
    }
    const mode_t mode = new_file_mode(target);

    HeldSignals held;
    std::string temp;
    int fd = create_temporary(target.folder_fd, temp);
    if (fd < 0) {
        error = failed(path, "cannot create a file in " + target.folder + ": " +
                                 std::strerror(errno));
        return false;
    }
    if (during_write_hook) during_write_hook();
    std::string why;
    auto fail_with = [&](const std::string& reason) {
        if (why.empty()) why = reason;
    };
    if (fchmod(fd, mode) != 0) fail_with(std::strerror(errno));
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        fail_with(std::strerror(errno));
        close(fd);
    } else {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(frame.width);
        image.height = png_uint_32(frame.height);
        image.format = PNG_FORMAT_RGB;
        errno = 0;
        if (!png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr)) {
            int err = errno;
            fail_with(std::string(image.message) +
                      (err ? std::string(": ") + std::strerror(err) : std::string()));
            png_image_free(&image);
        }
        if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) fail_with(std::strerror(errno));
        if (std::fclose(file) != 0) fail_with(std::strerror(errno));
    }
    if (why.empty() && !move_into_place(target.folder_fd, temp, target.name, replace))
        fail_with(std::strerror(errno));
    if (!why.empty()) {
        unlinkat(target.folder_fd, temp.c_str(), 0);
        error = failed(path, why);
        return false;
    }
    // The new name itself is on disk once its folder is; a failure here loses nothing written.
    int folder = openat(target.folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool write_screenshot(const platform::Machine& machine, const std::string& path,
                      std::string& error) {
    platform::Frame frame;
    machine.scan_out(frame);
    return write_png(frame, path, error);
}

}  // namespace host
