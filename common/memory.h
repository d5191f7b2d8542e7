// Memory requests that never come back empty-handed, and the fatal exit.
#pragma once

#include <cstdint>

void* checked_alloc(uint16_t size);
void* checked_far_alloc(uint32_t size);
void* checked_realloc(void* block, uint16_t size);
void* checked_far_realloc(void* block, uint32_t size);
void release_block(void* block);
void release_far_block(void* block);

// Text mode 3, the message on standard error, exit status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
