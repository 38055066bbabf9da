// Pixel storage for surfaces, zero when fresh: small ones from the heap, large ones mapped
// from the kernel, on huge pages where free ones are at hand, so that decoding a large
// image into a bitmap does not pay a page fault for every 4 KiB. The large mappings serve
// global memory too.
#include "common/internal.h"

#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

namespace winlayer {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

uint8_t *AlignUp(uint8_t *p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return p + ((kHugePage - a % kHugePage) % kHugePage);
}

// What the kernel does with a huge-page hint: whether it backs hinted memory with huge
// pages at all, and whether a fault there may stall to compact memory for one.
enum class HugePageHint { kUseless, kNeverStalls, kMayStall };

// The bracketed choice of a transparent_hugepage setting, empty when unreadable.
std::string HugePageSetting(const char *name) {
    std::string path = std::string("/sys/kernel/mm/transparent_hugepage/") + name;
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file) return {};
    char text[256] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const char *open = std::strchr(text, '['), *close = open ? std::strchr(open, ']') : nullptr;
    return got > 0 && close ? std::string(open + 1, close) : std::string();
}

HugePageHint ReadHugePageHint() {
    const std::string enabled = HugePageSetting("enabled"), defrag = HugePageSetting("defrag");
    // "always": every large mapping gets huge pages that are free, and a hint would only
    // add the stall. "never" (or no such kernel): nothing to hint.
    if (enabled != "madvise") return HugePageHint::kUseless;
    return defrag == "defer" || defrag == "never" ? HugePageHint::kNeverStalls : HugePageHint::kMayStall;
}

HugePageHint Hint() {
    static const HugePageHint hint = ReadHugePageHint();
    return hint;
}

// Huge pages the kernel has free right now, without compacting anything: free blocks
// of 2 MiB and more in every zone but the small DMA one (/proc/buddyinfo lists free
// blocks by order, order 9 being 2 MiB with 4 KiB pages).
size_t FreeHugePages() {
    FILE *file = std::fopen("/proc/buddyinfo", "r");
    if (!file) return 0;
    size_t pages = 0;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        const char *zone = std::strstr(line, "zone");
        if (!zone) continue;
        char name[32] = {};
        int used = 0;
        if (std::sscanf(zone, "zone %31s%n", name, &used) != 1 || std::strcmp(name, "DMA") == 0) continue;
        const char *p = zone + used;
        for (int order = 0; order <= 20; ++order) {
            char *end = nullptr;
            const unsigned long long count = std::strtoull(p, &end, 10);
            if (end == p) break;
            p = end;
            if (order >= 9) pages += static_cast<size_t>(count) << (order - 9);
        }
    }
    std::fclose(file);
    return pages;
}

// The ranges of large mappings hinted huge pages. A free huge page is not always a cheap
// one: on a virtual machine whose host takes free 2 MiB blocks back, the first touch of
// such a page costs a fault of the host as well, measured at 1.9 ms against 0.14 ms for a
// block freed a moment ago and 0.68 ms for the same 2 MiB on small pages. The kernel hands
// out the blocks freed last first, so once backing one huge page is that slow the next
// are too: backing that finds one withdraws the hint from the rest of its range. Only a
// thread backing the range alone judges: bands backing their parts side by side take the
// host's faults side by side too, and measured faster on huge pages than on small ones.
struct HintedRange {
    uintptr_t start = 0, end = 0;
    std::atomic<bool> withdrawn{false};
    std::atomic<int> backers{0};  // threads backing pages of it now
};
std::mutex g_hinted_mutex;
std::list<HintedRange> g_hinted;  // one a large mapping alive, at most

// Backing a huge page that takes longer than this is taken for a fault of the host (or a
// stall to compact memory); small pages would have been cheaper.
std::atomic<int64_t> g_slow_huge_page_ns{500'000};

// Drops the ranges that meet [from, to), with g_hinted_mutex held: their mappings are gone.
void DropHinted(uintptr_t from, uintptr_t to) {
    g_hinted.remove_if([&](const HintedRange &r) { return r.start < to && from < r.end; });
}

void NoteHinted(uint8_t *start, size_t length) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(start);
    std::lock_guard<std::mutex> lock(g_hinted_mutex);
    DropHinted(from, from + length);
    HintedRange &range = g_hinted.emplace_back();
    range.start = from;
    range.end = from + length;
}

void ForgetHinted(const void *mapping, size_t length) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(mapping);
    std::lock_guard<std::mutex> lock(g_hinted_mutex);
    DropHinted(from, from + length);
}

// The hinted range holding `at` whose hint stands, or null. The range lives as long as its
// mapping, which the caller is writing.
HintedRange *HintedAt(uintptr_t at) {
    std::lock_guard<std::mutex> lock(g_hinted_mutex);
    for (HintedRange &r : g_hinted)
        if (r.start <= at && at < r.end) return r.withdrawn.load(std::memory_order_relaxed) ? nullptr : &r;
    return nullptr;
}

void Withdraw(HintedRange *range) {
    if (range->withdrawn.exchange(true)) return;
#ifdef MADV_NOHUGEPAGE
    // Pages already backed stay as they are; the untouched rest faults in small pages.
    madvise(reinterpret_cast<void *>(range->start), range->end - range->start, MADV_NOHUGEPAGE);
#endif
}

// The calling thread's CPU time: what backing a page costs it, without the time another
// thread on the same core takes from it, which says nothing about the page. A fault the
// host takes counts, since the thread runs on throughout.
int64_t ThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Hints huge pages for as much of a fresh mapping as they can back without a stall:
// where a fault may compact memory, only as many pages as are free now, less a share
// left to the rest of the machine. The rest of the mapping takes small pages.
void AdviseHugePages(uint8_t *mapping, size_t length) {
#ifdef MADV_HUGEPAGE
    const HugePageHint hint = Hint();
    if (hint == HugePageHint::kUseless) return;
    size_t pages = length / kHugePage;
    if (hint == HugePageHint::kMayStall) pages = std::min(pages, FreeHugePages() / 4 * 3);
    if (pages > 0 && madvise(mapping, pages * kHugePage, MADV_HUGEPAGE) == 0) NoteHinted(mapping, pages * kHugePage);
#else
    (void)mapping;
    (void)length;
#endif
}

#ifdef MADV_POPULATE_WRITE
// Backs the whole pages [first, end): inside a hinted range one huge page at a time,
// timing each, until one is slow and the hint is withdrawn; the rest in one call.
void Back(uintptr_t first, uintptr_t end) {
    HintedRange *range = HintedAt(first);
    if (range != nullptr) range->backers.fetch_add(1);
    while (range != nullptr && first < end && first < range->end && !range->withdrawn.load(std::memory_order_relaxed)) {
        const uintptr_t next = std::min({end, range->end, (first / kHugePage + 1) * kHugePage});
        const int64_t began = ThreadNs();
        madvise(reinterpret_cast<void *>(first), next - first, MADV_POPULATE_WRITE);
        if (ThreadNs() - began > g_slow_huge_page_ns.load(std::memory_order_relaxed) && range->backers.load() == 1)
            Withdraw(range);
        first = next;
    }
    if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
    if (range != nullptr) range->backers.fetch_sub(1);
}
#endif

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
    AdviseHugePages(aligned, length);
    return aligned;
}

void UnmapLarge(void *mapping, size_t length) {
    if (mapping == nullptr) return;
    ForgetHinted(mapping, length);
    munmap(mapping, length);
}

// Grows or shrinks in place when the address space allows it; otherwise the pages move
// (without a copy) into a fresh aligned mapping.
void *RemapLarge(void *mapping, size_t old_length, size_t new_length) {
    if (new_length == 0 || new_length % kHugePage != 0) return nullptr;
    if (mremap(mapping, old_length, new_length, 0) != MAP_FAILED) {
        if (new_length < old_length) ForgetHinted(mapping, old_length);
        return mapping;
    }
    void *target = MapLarge(new_length);
    if (target == nullptr) return nullptr;
    // The moved pages keep their own hints; the target's range no longer holds them.
    ForgetHinted(target, new_length);
    void *moved = mremap(mapping, old_length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (moved == MAP_FAILED) {
        UnmapLarge(target, new_length);
        return nullptr;
    }
    ForgetHinted(mapping, old_length);
    return moved;
}

void SetSlowHugePage(int64_t nanoseconds) { g_slow_huge_page_ns.store(nanoseconds); }

void PreferSmallPages(void *pixels, size_t bytes) {
    if (pixels == nullptr || bytes < kMappedThreshold) return;
#ifdef MADV_NOHUGEPAGE
    madvise(pixels, LargeMappingLength(bytes), MADV_NOHUGEPAGE);
#endif
}

void PopulatePixels(void *pixels, size_t bytes) {
    if (pixels == nullptr || bytes < kMappedThreshold) return;
#ifdef MADV_POPULATE_WRITE
    const uintptr_t first = reinterpret_cast<uintptr_t>(pixels);
    Back(first, (first + bytes + 4095) & ~uintptr_t{4095});
#endif
}

void PopulateForWriting(void *start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    if (start == nullptr || bytes < 16 * kPage) return;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kPage - 1);
    if (end > first) Back(first, end);
#else
    (void)start;
    (void)bytes;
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
