#include "graphics/canvas/large_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace graphics::large_memory {

namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;

struct Block {
    void* start = nullptr;
    std::size_t size = 0;  // a whole number of huge pages
};

// A program holds at most five (four pages and a texture); past these, blocks
// come from the C library. SDL may allocate from a thread of its own.
std::array<Block, 16> blocks;
std::mutex blocks_mutex;

Block* find(const void* start) {
    for (Block& b : blocks) {
        if (b.start == start) return &b;
    }
    return nullptr;
}

// A zero block of at least `size` bytes on a 2 MB boundary, or null (always,
// where maps_large_blocks is false).
void* map_large(std::size_t size) {
    if (!maps_large_blocks || size < least_size || size > SIZE_MAX - 2 * huge_page) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> lock(blocks_mutex);
    Block* slot = find(nullptr);
    if (slot == nullptr) return nullptr;
    const std::uintptr_t length = (size + huge_page - 1) / huge_page * huge_page;
    // A huge page more than needed, trimmed at both ends to the boundary.
    void* mapped = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (first + huge_page - 1) / huge_page * huge_page;
    if (start != first) munmap(mapped, start - first);
    munmap(reinterpret_cast<void*>(start + length), first + huge_page - start);
    // Only advice: where huge pages are off, the block stays as it is.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    *slot = {reinterpret_cast<void*>(start), length};
    return slot->start;
}

// SDL may allocate from a thread of its own.
std::atomic<std::size_t> largest_allowed{PTRDIFF_MAX};

bool refused(std::size_t size) {
    return !allowed(size, largest_allowed.load(std::memory_order_relaxed));
}

bool unmap_large(void* block) {
    const std::lock_guard<std::mutex> lock(blocks_mutex);
    Block* b = find(block);
    if (b == nullptr) return false;
    munmap(b->start, b->size);
    *b = {};
    return true;
}

}  // namespace

std::size_t large_size(const void* block) {
    if (block == nullptr) return 0;
    const std::lock_guard<std::mutex> lock(blocks_mutex);
    const Block* b = find(block);
    return b != nullptr ? b->size : 0;
}

void set_largest(std::size_t bytes) {
    largest_allowed.store(bytes, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    if (refused(size)) return nullptr;
    void* block = map_large(size);
    return block != nullptr ? block : std::malloc(size);
}

void* allocate_zeroed(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;  // as calloc
    if (refused(count * size)) return nullptr;
    if (void* block = map_large(count * size)) return block;  // zero as mapped
    return std::calloc(count, size);
}

void* reallocate(void* block, std::size_t size) {
    if (refused(size)) return nullptr;  // the old block stands, as with realloc
    const std::size_t held = large_size(block);
    if (held == 0) return std::realloc(block, size);
    if (size <= held) return block;
    void* grown = allocate(size);
    if (grown == nullptr) return nullptr;  // the old block stands, as with realloc
    std::memcpy(grown, block, held);
    release(block);
    return grown;
}

void release(void* block) {
    if (block != nullptr && !unmap_large(block)) std::free(block);
}

}  // namespace graphics::large_memory
