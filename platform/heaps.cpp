// The near and far heaps of a DOS program: real blocks from malloc (so the sanitizers see
// misuse) with a DOS run-time's accounting of free room, and the run-time's error number
// and message for a refused request.
#include <cstdlib>
#include <cstring>

#include "platform/machine_state.h"

namespace platform {

namespace {

constexpr uint32_t NEAR_HEAP_FREE = 62000;  // a 64 KB data segment less data and stack
constexpr uint32_t FAR_HEAP_FREE = 512000;  // a 640 KB machine less DOS and the program
constexpr int ERROR_NO_MEMORY = 8;          // the run-time's ENOMEM

// A block costs its size rounded up to a 16-byte paragraph plus one paragraph of header.
uint64_t block_cost(uint32_t size) {
    return (uint64_t(size) + 15) / 16 * 16 + 16;
}

void* heap_alloc(Machine::State& s, Heap& heap, uint32_t size) {
    uint64_t cost = block_cost(size);
    void* block = nullptr;
    if (size != 0 && cost <= heap.free_room) block = std::malloc(size);
    if (!block) {
        s.heaps.error_number = ERROR_NO_MEMORY;
        return nullptr;
    }
    heap.free_room -= uint32_t(cost);
    heap.blocks[block] = uint32_t(cost);
    return block;
}

void heap_free(Heap& heap, void* block) {
    if (!block) return;
    auto it = heap.blocks.find(block);
    if (it != heap.blocks.end()) {
        heap.free_room += it->second;
        heap.blocks.erase(it);
    }
    // A block this heap never gave out still goes to free(): the sanitizers then report the
    // program's double or foreign release instead of it passing unseen.
    std::free(block);
}

void* heap_realloc(Machine::State& s, Heap& heap, void* block, uint32_t size) {
    if (!block) return heap_alloc(s, heap, size);
    if (size == 0) {
        heap_free(heap, block);
        return nullptr;
    }
    auto it = heap.blocks.find(block);
    if (it == heap.blocks.end()) {
        // Not from this heap: resizing it is a program fault, which realloc lets the
        // sanitizers see, while the accounting stays untouched.
        return std::realloc(block, size);
    }
    uint32_t old_cost = it->second;
    uint64_t cost = block_cost(size);
    if (cost > uint64_t(heap.free_room) + old_cost) {
        s.heaps.error_number = ERROR_NO_MEMORY;
        return nullptr;  // the old block stays as it was
    }
    void* moved = std::realloc(block, size);
    if (!moved) {
        s.heaps.error_number = ERROR_NO_MEMORY;
        return nullptr;
    }
    heap.blocks.erase(it);
    heap.free_room = uint32_t(heap.free_room + old_cost - cost);
    heap.blocks[moved] = uint32_t(cost);
    return moved;
}

}  // namespace

void heaps_init(Machine::State& s) {
    s.heaps.near_heap.free_room = NEAR_HEAP_FREE;
    s.heaps.far_heap.free_room = FAR_HEAP_FREE;
}

void heaps_release_all(Machine::State& s) {
    // Like DOS at program end: whatever the program still holds goes back with the machine.
    for (auto& [block, cost] : s.heaps.near_heap.blocks) std::free(block);
    for (auto& [block, cost] : s.heaps.far_heap.blocks) std::free(block);
    s.heaps.near_heap.blocks.clear();
    s.heaps.far_heap.blocks.clear();
}

void* near_alloc(uint16_t size) {
    Machine::State& s = current_state();
    return heap_alloc(s, s.heaps.near_heap, size);
}

void* near_realloc(void* block, uint16_t size) {
    Machine::State& s = current_state();
    return heap_realloc(s, s.heaps.near_heap, block, size);
}

void near_free(void* block) {
    heap_free(current_state().heaps.near_heap, block);
}

uint16_t near_free_room() {
    uint32_t room = current_state().heaps.near_heap.free_room;
    return uint16_t(room > 0xFFFF ? 0xFFFF : room);
}

void* far_alloc(uint32_t size) {
    Machine::State& s = current_state();
    return heap_alloc(s, s.heaps.far_heap, size);
}

void* far_realloc(void* block, uint32_t size) {
    Machine::State& s = current_state();
    return heap_realloc(s, s.heaps.far_heap, block, size);
}

void far_free(void* block) {
    heap_free(current_state().heaps.far_heap, block);
}

uint32_t far_free_room() {
    return current_state().heaps.far_heap.free_room;
}

const char* error_text() {
    switch (current_state().heaps.error_number) {
        case 0:
            return "Error 0";
        case ERROR_NO_MEMORY:
            return "Not enough memory";
        default:
            return "Unknown error";
    }
}

void Machine::set_far_heap_size(uint32_t free_bytes) {
    state_->heaps.far_heap.free_room = free_bytes;
}

}  // namespace platform
