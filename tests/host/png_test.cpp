// Screenshot files: a write that fails leaves the old file and no litter, a link stays a link
// while the file it names is replaced, and a name taken meanwhile is kept when asked to be.
#include "host/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

}  // namespace
