// Checked memory requests: blocks handed out and resized, and the fatal exit of a request
// that cannot be met (text mode, the message on standard error, exit status 1).
#include "common/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "planar/planar.h"
#include "tests/support/test_host.h"

namespace {

class Memory : public HostedMachineTest {
  protected:
    // Runs a request that must end the program; returns its exit status.
    int exit_status_of(const std::function<void()>& request) {
        try {
            request();
        } catch (const platform::ProgramExit& e) {
            EXPECT_FALSE(e.by_host);
            return e.status;
        }
        ADD_FAILURE() << "the request came back";
        return -1;
    }
};

std::string text(const char* format, unsigned long asked, unsigned long free) {
    char out[200];
    std::snprintf(out, sizeof out, format, asked, free);
    return out;
}

TEST_F(Memory, ScreenCopyThatDoesNotFitEndsTheProgram) {
    machine.set_far_heap_size(100000);
    set_video_mode(0x12);
    EXPECT_EQ(exit_status_of([] { checked_far_alloc(153604); }), 1);
    EXPECT_EQ(machine.video_mode(), 3);
    EXPECT_EQ(display_segment, 0xB800);
    EXPECT_EQ(host.stderr_text,
              "Unable to allocate far memory: 153604 bytes asked for, 100000 bytes free.\n"
              "Not enough memory\n");
}

// Sizes from 2^31 up print as the unsigned counts they are, not as negative 32-bit numbers.
TEST_F(Memory, SizesPastTwoToThe31PrintWhole) {
    machine.set_far_heap_size(3000000000u);
    EXPECT_EQ(exit_status_of([] { checked_far_alloc(4294967295u); }), 1);
    EXPECT_EQ(exit_status_of([] { checked_far_realloc(checked_far_alloc(16), 4000000000u); }), 1);
    EXPECT_EQ(host.stderr_text,
              "Unable to allocate far memory: 4294967295 bytes asked for, 3000000000 bytes free.\n"
              "Not enough memory\n"
              "Unable to reallocate far memory: 4000000000 bytes asked for, 2999999968 bytes "
              "free.\nNot enough memory\n");
}

TEST_F(Memory, EveryFailedRequestHasItsMessage) {
    struct Case {
        const char* what;
        std::function<void()> request;
        const char* format;  // with the size asked and the free room as read after the refusal
        unsigned long asked;
        bool far;
    } cases[] = {
        {"near 0", [] { checked_alloc(0); },
         "Unable to allocate near memory: %lu bytes asked for, %lu bytes free.\n", 0, false},
        {"far 0", [] { checked_far_alloc(0); },
         "Unable to allocate far memory: %lu bytes asked for, %lu bytes free.\n", 0, true},
        {"near 65535", [] { checked_alloc(65535); },
         "Unable to allocate near memory: %lu bytes asked for, %lu bytes free.\n", 65535, false},
        {"near resize", [] { checked_realloc(checked_alloc(100), 65000); },
         "Unable to reallocate near memory: %lu bytes asked for, %lu bytes free.\n", 65000, false},
        {"far resize", [] { checked_far_realloc(checked_far_alloc(1000), 4000000); },
         "Unable to reallocate far memory: %lu bytes asked for, %lu bytes free.\n", 4000000, true},
        {"far from none", [] { checked_far_realloc(nullptr, 4000000); },
         "Unable to allocate far memory: %lu bytes asked for, %lu bytes free.\n", 4000000, true},
    };
    for (const Case& c : cases) {
        platform::Machine fresh;
        platform::set_current(&fresh);
        fresh.set_host(&host);
        host.stderr_text.clear();
        EXPECT_EQ(exit_status_of(c.request), 1) << c.what;
        const unsigned long free = c.far ? platform::far_free_room() : platform::near_free_room();
        EXPECT_EQ(host.stderr_text, text(c.format, c.asked, free) + "Not enough memory\n")
            << c.what;
        fresh.set_host(nullptr);
        platform::set_current(&machine);
    }
}

TEST_F(Memory, BlocksAreHandedOutResizedAndReleased) {
    const uint16_t near_start = platform::near_free_room();
    const uint32_t far_start = platform::far_free_room();

    char* near = static_cast<char*>(checked_alloc(16));
    std::strcpy(near, "kept contents");
    near = static_cast<char*>(checked_realloc(near, 4000));
    EXPECT_STREQ(near, "kept contents");
    EXPECT_LT(platform::near_free_room(), near_start);
    EXPECT_EQ(checked_realloc(near, 0), nullptr);  // size 0 releases
    EXPECT_EQ(platform::near_free_room(), near_start);

    char* far = static_cast<char*>(checked_far_realloc(nullptr, 153604));  // as a request
    far[153603] = 'z';
    far = static_cast<char*>(checked_far_realloc(far, 200000));
    EXPECT_EQ(far[153603], 'z');
    release_far_block(far);
    EXPECT_EQ(platform::far_free_room(), far_start);

    EXPECT_EQ(checked_realloc(nullptr, 0), nullptr);
    EXPECT_EQ(checked_far_realloc(nullptr, 0), nullptr);
    release_block(nullptr);
    release_far_block(nullptr);
    EXPECT_EQ(platform::near_free_room(), near_start);
    EXPECT_EQ(platform::far_free_room(), far_start);
    EXPECT_TRUE(host.stderr_text.empty());
}

}  // namespace
