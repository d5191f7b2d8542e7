// PNG screenshots through libpng's simplified write interface, onto a temporary file of our
// own that replaces the target only when it is complete. libpng's own file writer removes the
// file it was given when a write fails, which could be a device or a link's target.
#include "host/png.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace host {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

std::string failed(const std::string& path, const std::string& why) {
    return "screenshot " + path + ": " + why;
}

std::string folder_of(const std::string& file) {
    fs::path folder = fs::path(file).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The file a write to `path` is meant for: symbolic links followed to the end of the chain,
// a dangling link to the name it points at. Then the same tests as before the run: a regular
// file or a new name, in a folder that exists and can take a new file.
bool find_target(const std::string& path, std::string& target, std::string& error) {
    target = path;
    struct stat st;
    for (int links = 0;; ++links) {
        if (lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = failed(path, std::strerror(errno));
                return false;
            }
            break;  // a new name
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode)) {
                error = failed(path, "not a regular file (only a file is ever replaced)");
                return false;
            }
            // The file is replaced, not written: still, only a file its user may write.
            if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
                error = failed(path, std::string("cannot be written: ") + std::strerror(errno));
                return false;
            }
            break;
        }
        // Links are followed here by hand, so the kernel's rule for links in shared folders
        // (fs.protected_symlinks) is kept by hand too: a link in a sticky folder that anyone
        // may write is followed only when its owner is the user or the folder's owner.
        struct stat shared;
        if (stat(folder_of(target).c_str(), &shared) == 0 && (shared.st_mode & S_ISVTX) &&
            (shared.st_mode & S_IWOTH) && st.st_uid != geteuid() && st.st_uid != shared.st_uid) {
            error =
                failed(path, "a link in a shared folder that another user owns is not followed");
            return false;
        }
        if (links == MAX_LINKS) {
            error = failed(path, std::strerror(ELOOP));
            return false;
        }
        std::error_code ec;
        fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            error = failed(path, ec.message());
            return false;
        }
        target = (next.is_absolute() ? next : fs::path(folder_of(target)) / next).string();
    }
    const std::string folder = folder_of(target);
    if (stat(folder.c_str(), &st) != 0) {
        error = failed(path, "folder " + folder + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = failed(path, folder + " is not a folder");
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = failed(path, "folder " + folder + " cannot be written: " + std::strerror(errno));
        return false;
    }
    return true;
}

// The permissions the finished file gets: those of the file it replaces, or what a new file
// gets from the umask.
mode_t new_file_mode(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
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

// The signals that end a run, held back while a temporary file exists: one that comes then
// is taken once the file has been renamed into place or removed, so none is ever left behind.
class HeldSignals {
  public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t before_;
};

// Puts the finished `temp` in the place of `target`.
bool move_into_place(const std::string& temp, const std::string& target, bool replace) {
    if (replace) return std::rename(temp.c_str(), target.c_str()) == 0;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // A file system without the flag: a hard link fails the same way on a taken name.
    if (errno != EINVAL || link(temp.c_str(), target.c_str()) != 0) return false;
    unlink(temp.c_str());
    return true;
}

}  // namespace

bool check_screenshot_path(const std::string& path, std::string& error) {
    std::string target;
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
    std::string target;
    if (!find_target(path, target, error)) return false;

    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        uint32_t p = frame.pixels[i];
        rgb[3 * i] = uint8_t(p >> 16);
        rgb[3 * i + 1] = uint8_t(p >> 8);
        rgb[3 * i + 2] = uint8_t(p);
    }

    HeldSignals held;
    // mkstemp opens with O_CREAT | O_EXCL: the temporary name is surely ours to remove.
    std::string temp = (fs::path(folder_of(target)) / ".vortrel-shot-XXXXXX").string();
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = failed(
            path, "cannot create a file in " + folder_of(target) + ": " + std::strerror(errno));
        return false;
    }
    std::string why;
    auto fail_with = [&](const std::string& reason) {
        if (why.empty()) why = reason;
    };
    if (fchmod(fd, new_file_mode(target)) != 0) fail_with(std::strerror(errno));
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
    if (why.empty() && !move_into_place(temp, target, replace)) fail_with(std::strerror(errno));
    if (!why.empty()) {
        unlink(temp.c_str());
        error = failed(path, why);
        return false;
    }
    // The new name itself is on disk once its folder is; a failure here loses nothing written.
    int folder = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY);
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
