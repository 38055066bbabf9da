// Our loader as a command: loads a BMP file with LoadDibFile and, with --decode, turns
// it into a device bitmap with DdbFromDib. With --stats it prints the memory it took:
// resident size before (after a warm-up load of a one-pixel file), peak resident size
// after, huge pages behind the block, and the page faults the load took. --4k-pages turns transparent huge pages off
// for the process, so that the layer's large mappings get 4 KiB pages as a plain malloc would.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bench_images.h"
#include "dib.h"

namespace {

// A "Name:   1234 kB" field of a /proc file, in KiB; -1 when absent.
long ProcField(const char *file, const char *name) {
    std::ifstream in(file);
    std::string line;
    const size_t length = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

// Loads a one-pixel image once, so that the code and the libraries the load touches are
// resident before the resident size is taken: what remains is the image's own cost.
void WarmUp() {
    char path[] = "/tmp/load_dib-warm-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    if (bench::WriteFileBytes(path, bench::BuildBmp(bench::ImageShape{"warm", 1, 1, 24, false}))) {
        PackedDib dib = LoadDibFile(path);
        if (dib != NULL) GlobalFree(dib);
    }
    unlink(path);
}

long PeakRssKib() {
    struct rusage usage;
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

long MinorFaults() {
    struct rusage usage;
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : -1;
}

}  // namespace

int main(int argc, char **argv) {
    bool decode = false, stats = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--decode") == 0)
            decode = true;
        else if (std::strcmp(argv[i], "--stats") == 0)
            stats = true;
        else if (std::strcmp(argv[i], "--4k-pages") == 0)
            prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: load_dib [--decode] [--stats] [--4k-pages] FILE.bmp\n");
        return 2;
    }
    // The figures are read only when asked for, so that a timed run is the load alone.
    long before = 0, faults_before = 0, load_faults = 0, loaded = 0, huge = 0;
    if (stats) {
        WarmUp();
        before = ProcField("/proc/self/status", "VmRSS");
        faults_before = MinorFaults();
    }
    PackedDib dib = LoadDibFile(path);
    if (dib == NULL) {
        std::fprintf(stderr, "load_dib: cannot load %s\n", path);
        return 1;
    }
    if (stats) {
        load_faults = MinorFaults() - faults_before;
        loaded = PeakRssKib();
        huge = ProcField("/proc/self/smaps_rollup", "AnonHugePages");
    }
    HBITMAP bitmap = NULL;
    if (decode && (bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS)) == NULL) {
        std::fprintf(stderr, "load_dib: cannot decode %s\n", path);
        return 1;
    }
    if (stats) {
        const auto *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
        std::printf("block_bytes=%lu rss_before_kib=%ld peak_after_load_kib=%ld anon_huge_kib=%ld load_faults=%ld",
                    static_cast<unsigned long>(GlobalSize(dib)), before, loaded, huge, load_faults);
        if (decode) std::printf(" peak_after_decode_kib=%ld", PeakRssKib());
        std::printf(" width=%d height=%d\n", static_cast<int>(header->biWidth), static_cast<int>(header->biHeight));
    }
    if (bitmap) DeleteObject(bitmap);
    GlobalFree(dib);
    return 0;
}
