// Pixel storage for surfaces, zero when fresh: small ones from the heap, large ones mapped
// from the kernel with a huge-page hint, so that decoding a large image into a bitmap does
// not pay a page fault for every 4 KiB. The large mappings serve global memory too.
#include "common/internal.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace winlayer {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

uint8_t *AlignUp(uint8_t *p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return p + ((kHugePage - a % kHugePage) % kHugePage);
}

}  // namespace

size_t LargeMappingLength(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kHugePage) return 0;
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Over-maps by one huge page and trims both ends, which leaves a mapping that starts on a
// huge-page boundary whatever address the kernel picked.
void *MapLarge(size_t length) {
    if (length == 0 || length % kHugePage != 0) return nullptr;
    const size_t spare = length + kHugePage;
    void *raw = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uint8_t *start = static_cast<uint8_t *>(raw);
    uint8_t *aligned = AlignUp(start);
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    const size_t tail = spare - static_cast<size_t>(aligned - start) - length;
    if (tail > 0) munmap(aligned + length, tail);
#ifdef MADV_HUGEPAGE
    madvise(aligned, length, MADV_HUGEPAGE);
#endif
    return aligned;
}

void UnmapLarge(void *mapping, size_t length) {
    if (mapping != nullptr) munmap(mapping, length);
}

// Grows or shrinks in place when the address space allows it; otherwise the pages move
// (without a copy) into a fresh aligned mapping.
void *RemapLarge(void *mapping, size_t old_length, size_t new_length) {
    if (new_length == 0 || new_length % kHugePage != 0) return nullptr;
    if (mremap(mapping, old_length, new_length, 0) != MAP_FAILED) return mapping;
    void *target = MapLarge(new_length);
    if (target == nullptr) return nullptr;
    void *moved = mremap(mapping, old_length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
        UnmapLarge(target, new_length);
        return nullptr;
    }
    return moved;
}

void PreferSmallPages(void *pixels, size_t bytes) {
    if (pixels == nullptr || bytes < kMappedThreshold) return;
#ifdef MADV_NOHUGEPAGE
    madvise(pixels, LargeMappingLength(bytes), MADV_NOHUGEPAGE);
#endif
}

void PopulatePixels(void *pixels, size_t bytes) {
    if (pixels == nullptr || bytes < kMappedThreshold) return;
#ifdef MADV_POPULATE_WRITE
    madvise(pixels, bytes, MADV_POPULATE_WRITE);
#endif
}

void *AllocatePixels(size_t bytes) {
    if (bytes > kMaxPixelBytes || ShouldFailAllocation()) throw std::bad_alloc();
    NoteAllocation(bytes);
    if (bytes < kMappedThreshold) {
        void *p = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    void *p = MapLarge(LargeMappingLength(bytes));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void FreePixels(void *pixels, size_t bytes) {
    if (pixels == nullptr) return;
    if (bytes < kMappedThreshold)
        std::free(pixels);
    else
        UnmapLarge(pixels, LargeMappingLength(bytes));
}

}  // namespace winlayer
