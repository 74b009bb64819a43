// Memory that serves like the C library's malloc, calloc, realloc and free,
// except that a block of a megabyte or more (a true-colour page, the window's
// texture) is memory of its own, on a 2 MB boundary and offered to the kernel
// as huge pages. The first write into such a block then takes one page fault
// per 2 MB instead of one per 4 KB, and on a virtual machine those faults are
// much of what opening a window and drawing its first frame cost. Where huge
// pages are not to be had, the block is ordinary memory of the same kind.
#pragma once

#include <cstddef>

namespace graphics::large_memory {

// Blocks smaller than this are the C library's.
constexpr std::size_t least_size = std::size_t{1} << 20;

// Under AddressSanitizer every block is the C library's, which the sanitizer
// watches over; in the browser too, whose memory has no pages to fault in.
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr bool maps_large_blocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool maps_large_blocks = false;
#else
constexpr bool maps_large_blocks = true;
#endif
#else
constexpr bool maps_large_blocks = true;
#endif

// Whether a request of size bytes is served when the largest block allowed
// is largest: a larger request is refused (null, as a failed malloc) and
// never passed on. SDL works out sizes in int: a window too large for them
// asks for a negative size seen as nearly SIZE_MAX, which an allocator under
// AddressSanitizer aborts on rather than refuse.
constexpr bool allowed(std::size_t size, std::size_t largest) {
    return size <= largest;
}
// The largest block allowed from now on. Until it is set, anything up to
// PTRDIFF_MAX bytes (every size that did not overflow).
void set_largest(std::size_t bytes);

// As malloc, calloc, realloc and free; any block may be given to any of
// them, whichever of them made it, and a null one to release or reallocate.
// A large block starts zero and is aligned to 2 MB. A request above the
// largest allowed gets null.
void* allocate(std::size_t size);
void* allocate_zeroed(std::size_t count, std::size_t size);
void* reallocate(void* block, std::size_t size);
void release(void* block);

// The bytes usable in a large block, 0 for any other (null included).
std::size_t large_size(const void* block);

}  // namespace graphics::large_memory
