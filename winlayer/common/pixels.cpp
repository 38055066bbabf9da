// Pixel storage for surfaces, zero when fresh: small ones from the heap, large ones mapped
// from the kernel with a huge-page hint, so that decoding a large image into a bitmap does
// not pay a page fault for every 4 KiB.
#include "common/internal.h"

#include <sys/mman.h>

#include <cstdlib>

namespace winlayer {
namespace {

constexpr size_t kMappedThreshold = size_t{2} << 20;

}  // namespace

void *AllocatePixels(size_t bytes) {
    if (bytes > kMaxPixelBytes || ShouldFailAllocation()) throw std::bad_alloc();
    NoteAllocation(bytes);
    if (bytes < kMappedThreshold) {
        void *p = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

void FreePixels(void *pixels, size_t bytes) {
    if (pixels == nullptr) return;
    if (bytes < kMappedThreshold)
        std::free(pixels);
    else
        munmap(pixels, bytes);
}

}  // namespace winlayer
