// Memory requests that never come back empty-handed, and the fatal exit.
//
// The blocks come from the machine's near and far heaps (platform.h): sizes in bytes, each
// block charged its size rounded up to a 16-byte paragraph plus a paragraph of header against
// the heap's free room. A request the heap cannot meet never returns: it ends the program
// through fatal_error, with a message naming the heap, the bytes asked for, the bytes still
// free and the run-time's error text. A near block is released with release_block and a far
// one with release_far_block, never the other way round.
#pragma once

#include <cstdint>

// A near block of `size` bytes, 1 to 65535 (0 is a request the heap refuses, so it ends the
// program too).
void* checked_alloc(uint16_t size);
// A far block of `size` bytes, 1 or more (0 ends the program, as above).
void* checked_far_alloc(uint32_t size);
// Resizes a near block, keeping its contents up to the smaller size; the block may move, and
// the old pointer is dead once this returns. A size of 0 releases the block (if any) and
// returns nullptr; otherwise a null block is a fresh checked_alloc. A refused resize ends the
// program.
void* checked_realloc(void* block, uint16_t size);
// The same on the far heap.
void* checked_far_realloc(void* block, uint32_t size);
// Back to its heap, its room free again; nullptr is ignored.
void release_block(void* block);
void release_far_block(void* block);

// Text mode 3 (through set_video_mode, so the display state follows), the printf-formatted
// message on standard error as it stands (no newline added), exit status 1. Never returns.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
