// Checked memory requests on the near and far heaps, and the fatal exit they end in: text
// mode, the reason on standard error, exit status 1.
#include "common/memory.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/pc.h"
#include "platform/platform.h"
#include "video/video_mode.h"

void fatal_error(const char* format, ...) {
    set_video_mode(pc::MODE_TEXT);

    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> message(size_t(length > 0 ? length : 0) + 1);
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);

    platform::err_printf("%s", message.data());
    platform::exit_program(1);
}

void* checked_alloc(uint16_t size) {
    void* block = platform::near_alloc(size);
    if (block == nullptr)
        fatal_error("Unable to allocate near memory: %u bytes asked for, %u bytes free.\n%s\n",
                    unsigned(size), unsigned(platform::near_free_room()), platform::error_text());
    return block;
}

void* checked_far_alloc(uint32_t size) {
    void* block = platform::far_alloc(size);
    if (block == nullptr)
        fatal_error("Unable to allocate far memory: %lu bytes asked for, %lu bytes free.\n%s\n",
                    static_cast<unsigned long>(size),
                    static_cast<unsigned long>(platform::far_free_room()), platform::error_text());
    return block;
}

void* checked_realloc(void* block, uint16_t size) {
    if (block == nullptr && size != 0) return checked_alloc(size);
    if (size == 0) {
        release_block(block);
        return nullptr;
    }
    void* moved = platform::near_realloc(block, size);
    if (moved == nullptr)
        fatal_error("Unable to reallocate near memory: %u bytes asked for, %u bytes free.\n%s\n",
                    unsigned(size), unsigned(platform::near_free_room()), platform::error_text());
    return moved;
}

void* checked_far_realloc(void* block, uint32_t size) {
    if (block == nullptr && size != 0) return checked_far_alloc(size);
    if (size == 0) {
        release_far_block(block);
        return nullptr;
    }
    void* moved = platform::far_realloc(block, size);
    if (moved == nullptr)
        fatal_error("Unable to reallocate far memory: %lu bytes asked for, %lu bytes free.\n%s\n",
                    static_cast<unsigned long>(size),
                    static_cast<unsigned long>(platform::far_free_room()), platform::error_text());
    return moved;
}

void release_block(void* block) {
    if (block != nullptr) platform::near_free(block);
}

void release_far_block(void* block) {
    if (block != nullptr) platform::far_free(block);
}
