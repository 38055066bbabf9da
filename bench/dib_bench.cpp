// In-process figures of the toolkit and the layer, in bytes per second: CopyBytes
// against memcpy, LoadDibFile and SaveDibFile against plain read(2)/write(2) of the
// same bytes, CreateDIBitmap decoding through DdbFromDib, and StretchBlt of the
// greeting's picture onto full-HD and 4K screens. The images are generated into a
// temporary folder by the run itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_images.h"
#include "dib.h"
#include "splash.h"
#include "winlayer.h"

namespace {

std::string g_imageDir;  // the folder of the generated images, for the whole run

std::string ImagePath(int64_t index) { return g_imageDir + "/" + bench::StandardImages()[index].name; }
std::string SavedPath() { return g_imageDir + "/saved.bmp"; }

size_t FileSize(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

void LabelImage(benchmark::State &state, int64_t index) { state.SetLabel(bench::StandardImages()[index].name); }

// Buffers touched once, so that page faults stay out of the copy figures.
struct CopyBuffers {
    explicit CopyBuffers(size_t size) : size(size), src(static_cast<char *>(std::malloc(size))), dst(static_cast<char *>(std::malloc(size))) {
        std::memset(src, 0x5A, size);
        std::memset(dst, 0, size);
    }
    ~CopyBuffers() {
        std::free(src);
        std::free(dst);
    }
    size_t size;
    char *src;
    char *dst;
};

void BM_CopyBytes(benchmark::State &state) {
    CopyBuffers b(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CopyBytes(b.dst, b.src, static_cast<DWORD>(b.size));
        benchmark::DoNotOptimize(b.dst);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size));
}

void BM_memcpy(benchmark::State &state) {
    CopyBuffers b(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::memcpy(b.dst, b.src, b.size);
        benchmark::DoNotOptimize(b.dst);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.size));
}

void BM_LoadDibFile(benchmark::State &state) {
    const std::string path = ImagePath(state.range(0));
    for (auto _ : state) {
        PackedDib dib = LoadDibFile(path.c_str());
        if (dib == NULL) {
            state.SkipWithError("LoadDibFile failed");
            break;
        }
        GlobalFree(dib);
        winlayer::ClearCallLog();
    }
    LabelImage(state, state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FileSize(path)));
}

// Where the bytes of a plain read go: a buffer kept across iterations (no page faults:
// the system call alone), fresh malloc memory (what any loader pays), or fresh memory
// advised for huge pages (what the layer's global memory asks for).
enum class ReadTarget { Warm, Fresh, FreshHuge };

void ReadWhole(benchmark::State &state, ReadTarget target) {
    const std::string path = ImagePath(state.range(0));
    const size_t size = FileSize(path);
    char *warm = target == ReadTarget::Warm ? static_cast<char *>(std::malloc(size)) : nullptr;
    if (warm) std::memset(warm, 0, size);
    for (auto _ : state) {
        char *buffer = warm;
        size_t mapped = 0;
        if (target == ReadTarget::Fresh) {
            buffer = static_cast<char *>(std::malloc(size));
        } else if (target == ReadTarget::FreshHuge) {
            mapped = (size + 4095) / 4096 * 4096;
            void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            buffer = p == MAP_FAILED ? nullptr : static_cast<char *>(p);
            if (buffer) madvise(buffer, mapped, MADV_HUGEPAGE);
        }
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        while (buffer && fd >= 0 && done < size) {
            const ssize_t got = read(fd, buffer + done, size - done);
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        if (fd >= 0) close(fd);
        benchmark::DoNotOptimize(buffer);
        if (target == ReadTarget::Fresh) std::free(buffer);
        if (mapped && buffer) munmap(buffer, mapped);
        if (done != size) {
            state.SkipWithError("read failed");
            break;
        }
    }
    std::free(warm);
    LabelImage(state, state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void BM_ReadWarmBuffer(benchmark::State &state) { ReadWhole(state, ReadTarget::Warm); }
void BM_ReadFreshMalloc(benchmark::State &state) { ReadWhole(state, ReadTarget::Fresh); }
void BM_ReadFreshHugePages(benchmark::State &state) { ReadWhole(state, ReadTarget::FreshHuge); }

void BM_SaveDibFile(benchmark::State &state) {
    PackedDib dib = LoadDibFile(ImagePath(state.range(0)).c_str());
    if (dib == NULL) {
        state.SkipWithError("LoadDibFile failed");
        return;
    }
    const std::string path = SavedPath();
    for (auto _ : state) {
        if (!SaveDibFile(path.c_str(), dib)) {
            state.SkipWithError("SaveDibFile failed");
            break;
        }
        winlayer::ClearCallLog();
    }
    GlobalFree(dib);
    LabelImage(state, state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(FileSize(path)));
}

// The same bytes with one write, or (split) as SaveDibFile issues them: the 14-byte file
// header first, then the rest, so that the large write starts at file offset 14.
void WriteWhole(benchmark::State &state, bool split) {
    const std::string source = ImagePath(state.range(0));
    const size_t size = FileSize(source);
    char *bytes = static_cast<char *>(std::malloc(size));
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const bool loaded = in >= 0 && read(in, bytes, size) == static_cast<ssize_t>(size);
    if (in >= 0) close(in);
    const std::string path = SavedPath();
    for (auto _ : state) {
        if (!loaded) {
            state.SkipWithError("could not read the source image");
            break;
        }
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        size_t done = 0;
        if (split && fd >= 0 && write(fd, bytes, 14) == 14) done = 14;
        while (fd >= 0 && done < size) {
            const ssize_t put = write(fd, bytes + done, size - done);
            if (put <= 0) break;
            done += static_cast<size_t>(put);
        }
        if (fd >= 0) close(fd);
        if (done != size) {
            state.SkipWithError("write failed");
            break;
        }
    }
    std::free(bytes);
    LabelImage(state, state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void BM_WriteFile(benchmark::State &state) { WriteWhole(state, false); }
void BM_WriteFileSplit(benchmark::State &state) { WriteWhole(state, true); }

// Bytes: the packed DIB's bits read; items: pixels decoded.
void BM_DdbFromDib(benchmark::State &state) {
    const bench::ImageShape &shape = bench::StandardImages()[state.range(0)];
    PackedDib dib = LoadDibFile(ImagePath(state.range(0)).c_str());
    if (dib == NULL) {
        state.SkipWithError("LoadDibFile failed");
        return;
    }
    const DWORD bits = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib))->biSizeImage;
    for (auto _ : state) {
        HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
        if (bitmap == NULL) {
            state.SkipWithError("DdbFromDib failed");
            break;
        }
        DeleteObject(bitmap);
        winlayer::ClearCallLog();
    }
    GlobalFree(dib);
    LabelImage(state, state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bits));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shape.width) * shape.height);
}

// The greeting's paint: its picture (from the embedded resources) stretched to the
// picture window's size on a screen of the given size. Bytes: destination pixels x 4.
void BM_StretchBltPicture(benchmark::State &state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    winlayer::SetScreenSize(width, height);
    PackedDib dib = LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
    HBITMAP picture = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    if (picture == NULL) {
        state.SkipWithError("the picture resource did not load");
        GlobalFree(dib);
        return;
    }
    const int cy = height - height / 10;
    const int cx = static_cast<int>(cy * SPLASH_WIDTH_FACTOR);
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, picture);
    for (auto _ : state) {
        if (!StretchBlt(screen, (width - cx) / 2, (height - cy) / 2, cx, cy, memory, 0, 0, 192, 560, SRCCOPY)) {
            state.SkipWithError("StretchBlt failed");
            break;
        }
        winlayer::ClearCallLog();
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    DeleteObject(picture);
    GlobalFree(dib);
    state.SetLabel(std::to_string(cx) + "x" + std::to_string(cy) + " on " + std::to_string(width) + "x" +
                   std::to_string(height));
    state.SetBytesProcessed(state.iterations() * int64_t{cx} * cy * 4);
    state.SetItemsProcessed(state.iterations() * int64_t{cx} * cy);
}

void CopySizes(benchmark::internal::Benchmark *b) { b->Arg(1 << 10)->Arg(1 << 20)->Arg(192 << 20)->UseRealTime(); }
void Images(benchmark::internal::Benchmark *b) { b->DenseRange(0, 2)->UseRealTime(); }

BENCHMARK(BM_CopyBytes)->Apply(CopySizes);
BENCHMARK(BM_memcpy)->Apply(CopySizes);
BENCHMARK(BM_LoadDibFile)->Apply(Images);
BENCHMARK(BM_ReadWarmBuffer)->Apply(Images);
BENCHMARK(BM_ReadFreshMalloc)->Apply(Images);
BENCHMARK(BM_ReadFreshHugePages)->Apply(Images);
BENCHMARK(BM_SaveDibFile)->Apply(Images);
BENCHMARK(BM_WriteFile)->Apply(Images);
BENCHMARK(BM_WriteFileSplit)->Apply(Images);
BENCHMARK(BM_DdbFromDib)->Apply(Images)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBltPicture)->Args({1920, 1080})->Args({3840, 2160})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_imageDir = bench::WriteStandardImages();
    if (g_imageDir.empty()) {
        std::fprintf(stderr, "dib_bench: cannot write the test images\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::RemoveStandardImages(g_imageDir);
    return 0;
}
