// The floor of fresh memory: writes every byte of N MiB that the process has never
// touched, as a decode must write every byte of its output, so that memory_floor.sh can
// set the time of the first writes alone beside a whole decode. --huge advises
// transparent huge pages for the block, --small refuses them (4 KiB pages); without
// either the system's default applies. --populate backs the whole block in one call
// (MADV_POPULATE_WRITE) before writing it, as the layer backs its large blocks, instead of
// taking a fault per page. --stats prints the faults taken and the huge pages behind the
// block. --each-2mib backs the block 2 MiB at a time instead and prints what each piece
// cost (CPU ms: minimum, median, 90th percentile, maximum); --after-free first backs and
// frees a block of the same size, so that the one measured may get blocks freed a moment
// ago (on a host that takes free blocks back, those are the ones it has not taken yet).
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMib = size_t{1} << 20;
constexpr size_t kHugePage = 2 * kMib;

long AnonHugeKib() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 14, "AnonHugePages:") == 0) return std::stol(line.substr(14));
    return -1;
}

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Backs [block, block + bytes) a huge page's worth at a time; prints what the pieces cost.
void BackEach2Mib(char *block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    std::vector<double> ms;
    for (size_t at = 0; at < bytes; at += kHugePage) {
        const double began = CpuMs();
        madvise(block + at, std::min(kHugePage, bytes - at), MADV_POPULATE_WRITE);
        ms.push_back(CpuMs() - began);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("pieces=%zu each_2mib_ms min=%.3f median=%.3f p90=%.3f max=%.3f\n", ms.size(), ms.front(),
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
#else
    (void)block;
    (void)bytes;
    std::fprintf(stderr, "fault_mem: no MADV_POPULATE_WRITE here\n");
#endif
}

}  // namespace

int main(int argc, char **argv) {
    enum class Pages { Default, Huge, Small } pages = Pages::Default;
    bool stats = false, populate = false, each = false, after_free = false;
    long mib = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--huge") == 0)
            pages = Pages::Huge;
        else if (std::strcmp(argv[i], "--small") == 0)
            pages = Pages::Small;
        else if (std::strcmp(argv[i], "--stats") == 0)
            stats = true;
        else if (std::strcmp(argv[i], "--populate") == 0)
            populate = true;
        else if (std::strcmp(argv[i], "--each-2mib") == 0)
            each = true;
        else if (std::strcmp(argv[i], "--after-free") == 0)
            after_free = true;
        else
            mib = std::strtol(argv[i], nullptr, 10);
    }
    if (mib <= 0 || mib > (1L << 20)) {
        std::fprintf(stderr,
                     "usage: fault_mem [--huge|--small] [--populate|--each-2mib] [--after-free] [--stats] MIB\n");
        return 2;
    }
    const size_t bytes = static_cast<size_t>(mib) * kMib;
    if (after_free) {
        void *first = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (first == MAP_FAILED) {
            std::perror("fault_mem: mmap");
            return 1;
        }
        if (pages == Pages::Huge) madvise(first, bytes, MADV_HUGEPAGE);
        std::memset(first, 1, bytes);
        munmap(first, bytes);
    }
    // A huge page's worth more than asked for, so that the block can start on a huge page
    // boundary whatever address the mapping gets.
    void *mapping = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        std::perror("fault_mem: mmap");
        return 1;
    }
    const uintptr_t start = (reinterpret_cast<uintptr_t>(mapping) + kHugePage - 1) & ~(kHugePage - 1);
    char *block = reinterpret_cast<char *>(start);
    if (pages == Pages::Huge && madvise(block, bytes, MADV_HUGEPAGE) != 0) std::perror("fault_mem: MADV_HUGEPAGE");
    if (pages == Pages::Small && madvise(block, bytes, MADV_NOHUGEPAGE) != 0) std::perror("fault_mem: MADV_NOHUGEPAGE");
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
#ifdef MADV_POPULATE_WRITE
    if (populate && madvise(block, bytes, MADV_POPULATE_WRITE) != 0) std::perror("fault_mem: MADV_POPULATE_WRITE");
#else
    if (populate) std::fprintf(stderr, "fault_mem: no MADV_POPULATE_WRITE here; the pages are faulted one by one\n");
#endif
    if (each) BackEach2Mib(block, bytes);
    std::memset(block, 0x5A, bytes);
    getrusage(RUSAGE_SELF, &after);
    // The writes must not be dropped as dead: one byte of each MiB decides the exit code.
    unsigned sum = 0;
    for (size_t at = 0; at < bytes; at += kMib) sum += static_cast<unsigned char>(block[at]);
    if (sum != 0x5Au * static_cast<unsigned>(mib)) return 1;
    if (stats)
        std::printf("mib=%ld faults=%ld anon_huge_kib=%ld\n", mib, after.ru_minflt - before.ru_minflt, AnonHugeKib());
    munmap(mapping, bytes + kHugePage);
    return 0;
}
