// In-process figures of the toolkit and the layer, in bytes per second: CopyBytes
// against memcpy, LoadDibFile and SaveDibFile against plain read(2)/write(2) of the
// same bytes into fresh memory of each kind, filling fresh surfaces (the layer's and
// plain mappings), CreateDIBitmap decoding through DdbFromDib, and StretchBlt of the
// greeting's picture onto full-HD and 4K screens. The images are generated into a
// temporary folder by the run itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_images.h"
#include "common/bands.h"
#include "dib.h"
#include "gdi32/dibformat.h"
#include "gdi32/rowconvert.h"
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
    explicit CopyBuffers(size_t size)
        : size(size), src(static_cast<char *>(std::malloc(size))), dst(static_cast<char *>(std::malloc(size))) {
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

// Fresh memory for the baselines, a new mapping every time: 4 KiB pages (what a plain
// malloc of a large buffer gets), huge pages hinted on a page-rounded length (the layer's
// former large mappings: 4 KiB pages remain at the unaligned ends), or whole 2 MiB pages
// on a 2 MiB boundary (the limit for fresh memory here).
enum class Fresh { Pages4K, HugeUnaligned, HugeAligned };

constexpr size_t kHugePage = size_t{2} << 20;

struct FreshMapping {
    FreshMapping(size_t size, Fresh kind) {
        if (kind == Fresh::HugeAligned) {
            length = (size + kHugePage - 1) / kHugePage * kHugePage;
            void *raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (raw == MAP_FAILED) return;
            char *start = static_cast<char *>(raw);
            char *aligned = start + (kHugePage - reinterpret_cast<uintptr_t>(start) % kHugePage) % kHugePage;
            if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
            munmap(aligned + length, kHugePage - static_cast<size_t>(aligned - start));
            data = aligned;
        } else {
            length = (size + 4095) / 4096 * 4096;
            void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) return;
            data = static_cast<char *>(p);
        }
        madvise(data, length, kind == Fresh::Pages4K ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
    }
    ~FreshMapping() {
        if (data) munmap(data, length);
    }
    char *data = nullptr;
    size_t length = 0;
};

// Where the bytes of a plain read go: a buffer kept across iterations (no page faults:
// the system call alone), or fresh memory of one of the kinds above.
void ReadWhole(benchmark::State &state, bool warm_buffer, Fresh kind) {
    const std::string path = ImagePath(state.range(0));
    const size_t size = FileSize(path);
    char *warm = warm_buffer ? static_cast<char *>(std::malloc(size)) : nullptr;
    if (warm) std::memset(warm, 0, size);
    for (auto _ : state) {
        FreshMapping fresh(warm_buffer ? 0 : size, kind);
        char *buffer = warm_buffer ? warm : fresh.data;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        while (buffer && fd >= 0 && done < size) {
            const ssize_t got = read(fd, buffer + done, size - done);
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        if (fd >= 0) close(fd);
        benchmark::DoNotOptimize(buffer);
        if (done != size) {
            state.SkipWithError("read failed");
            break;
        }
    }
    std::free(warm);
    LabelImage(state, state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void BM_ReadWarmBuffer(benchmark::State &state) { ReadWhole(state, true, Fresh::Pages4K); }
void BM_ReadFresh4KPages(benchmark::State &state) { ReadWhole(state, false, Fresh::Pages4K); }
void BM_ReadFreshHugeUnaligned(benchmark::State &state) { ReadWhole(state, false, Fresh::HugeUnaligned); }
void BM_ReadFreshHugeAligned(benchmark::State &state) { ReadWhole(state, false, Fresh::HugeAligned); }

// Writing every 32-bit pixel of fresh memory once, as a decoder fills a new surface: on
// either kind of huge-page mapping, and (Zeroed) after clearing it first, the pass that
// fresh surfaces no longer get. Bytes: the surface's size.
void FillFresh(benchmark::State &state, Fresh kind, bool zero_first) {
    const size_t size = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1)) * 4;
    for (auto _ : state) {
        FreshMapping fresh(size, kind);
        if (!fresh.data) {
            state.SkipWithError("mmap failed");
            break;
        }
        if (zero_first) std::memset(fresh.data, 0, size);
        uint32_t *pixels = reinterpret_cast<uint32_t *>(fresh.data);
        std::fill(pixels, pixels + size / 4, 0x00336699u);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

void BM_FillFreshHugeUnaligned(benchmark::State &state) { FillFresh(state, Fresh::HugeUnaligned, false); }
void BM_FillFreshHugeAligned(benchmark::State &state) { FillFresh(state, Fresh::HugeAligned, false); }
void BM_FillFreshHugeAlignedZeroed(benchmark::State &state) { FillFresh(state, Fresh::HugeAligned, true); }

// A new device bitmap of the layer made from 32-bit pixels by CreateBitmap: the layer's
// surface storage under the same fill (plus reading the source). Bytes: the surface's size.
void BM_FillLayerBitmap(benchmark::State &state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const size_t size = static_cast<size_t>(width) * height * 4;
    std::vector<uint32_t> source(size / 4, 0x00336699u);
    for (auto _ : state) {
        HBITMAP bitmap = CreateBitmap(width, height, 1, 32, source.data());
        if (bitmap == NULL) {
            state.SkipWithError("CreateBitmap failed");
            break;
        }
        DeleteObject(bitmap);
        winlayer::ClearCallLog();
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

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

// Writes all `size` bytes, in as many calls as it takes.
bool WriteAll(int fd, const char *bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t put = write(fd, bytes + done, size - done);
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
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
        const bool written = fd >= 0 && (split ? WriteAll(fd, bytes, 14) && WriteAll(fd, bytes + 14, size - 14)
                                               : WriteAll(fd, bytes, size));
        if (fd >= 0) close(fd);
        if (!written) {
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

// SaveDibFile's two writes (the 14-byte file header, then the block) with the block's
// bytes in a huge-page mapping at a page boundary or 2 KiB past it, where the layer puts
// large blocks: at the boundary every page the kernel copies runs 14 bytes out of step
// with the page it lands in (4K aliasing). range(1): the offset.
void BM_WriteBlockBehindHeader(benchmark::State &state) {
    const std::string source = ImagePath(state.range(0));
    const size_t size = FileSize(source), offset = static_cast<size_t>(state.range(1));
    FreshMapping block(size + offset, Fresh::HugeAligned);
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const bool loaded = block.data && in >= 0 && read(in, block.data + offset, size) == static_cast<ssize_t>(size);
    if (in >= 0) close(in);
    const std::string path = SavedPath();
    for (auto _ : state) {
        if (!loaded) {
            state.SkipWithError("could not read the source image");
            break;
        }
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        char header[14];
        std::memcpy(header, block.data + offset, sizeof header);
        const bool written = fd >= 0 && WriteAll(fd, header, sizeof header) &&
                             WriteAll(fd, block.data + offset + sizeof header, size - sizeof header);
        if (fd >= 0) close(fd);
        if (!written) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetLabel(bench::StandardImages()[state.range(0)].name + std::string(" at +") + std::to_string(offset));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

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

// The greeting's picture drawn straight from its packed DIB (StretchDIBits through
// DrawDibStretched) to the picture window's size. Bytes: destination pixels x 4.
void BM_DrawDibPicture(benchmark::State &state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    winlayer::SetScreenSize(width, height);
    PackedDib dib = LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
    if (dib == NULL) {
        state.SkipWithError("the picture resource did not load");
        return;
    }
    const int cy = height - height / 10;
    const int cx = static_cast<int>(cy * SPLASH_WIDTH_FACTOR);
    HDC screen = GetDC(NULL);
    for (auto _ : state) {
        if (!DrawDibStretched(screen, (width - cx) / 2, (height - cy) / 2, cx, cy, dib, NULL, 0, 0, -1, -1, SRCCOPY,
                              DIB_RGB_COLORS)) {
            state.SkipWithError("DrawDibStretched failed");
            break;
        }
        winlayer::ClearCallLog();
    }
    ReleaseDC(NULL, screen);
    GlobalFree(dib);
    state.SetLabel(std::to_string(cx) + "x" + std::to_string(cy) + " on " + std::to_string(width) + "x" +
                   std::to_string(height));
    state.SetBytesProcessed(state.iterations() * int64_t{cx} * cy * 4);
}

// A standard image drawn with DrawDibStretched into a 1024 x 768 memory DC: range(1) 0
// shrinks it onto the whole canvas, 1 at zoom -3 (its top-left corner shows), 2 at its
// own size; range(2) the stretch mode (0: the DC's first, BLACKONWHITE, which combines).
void BM_DrawDibStretched(benchmark::State &state) {
    PackedDib dib = LoadDibFile(ImagePath(state.range(0)).c_str());
    if (dib == NULL) {
        state.SkipWithError("LoadDibFile failed");
        return;
    }
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 1024, 768);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    const int mode = static_cast<int>(state.range(2));
    if (mode != 0) SetStretchBltMode(dc, mode);
    const int zoom = static_cast<int>(state.range(1));
    const int w = zoom == 0 ? 1024 : zoom == 1 ? -3 : -1, h = zoom == 0 ? 768 : w;
    for (auto _ : state) {
        if (!DrawDibStretched(dc, 0, 0, w, h, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS)) {
            state.SkipWithError("DrawDibStretched failed");
            break;
        }
        winlayer::ClearCallLog();
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    GlobalFree(dib);
    state.SetLabel(bench::StandardImages()[state.range(0)].name +
                   std::string(zoom == 0   ? ", fitted"
                               : zoom == 1 ? ", zoom -3"
                                           : ", own size") +
                   (mode == HALFTONE       ? ", HALFTONE"
                    : mode == COLORONCOLOR ? ", COLORONCOLOR"
                                           : ", BLACKONWHITE"));
}

// A large picture shrunk onto a 4K-high window in stretch mode range(0), in at most
// range(1) bands (0: one per usable core): 4000 x 5000 onto 1900 x 2160, as the greeting
// will draw custom pictures. COLORONCOLOR is the baseline HALFTONE is measured against.
void BM_StretchLargeShrink(benchmark::State &state) {
    const int mode = static_cast<int>(state.range(0));
    winlayer::SetRowBandLimits(static_cast<int>(state.range(1)), 0);
    HDC source = CreateCompatibleDC(NULL), target = CreateCompatibleDC(NULL);
    HBITMAP big = CreateBitmap(4000, 5000, 1, 32, NULL), window = CreateBitmap(1900, 2160, 1, 32, NULL);
    HGDIOBJ old_source = SelectObject(source, big), old_target = SelectObject(target, window);
    // A pattern that changes every pixel, so that no run of equal pixels helps.
    std::vector<uint32_t> pixels(size_t{4000} * 5000);
    uint32_t value = 12345;
    for (uint32_t &p : pixels) p = (value = value * 1103515245u + 12345u) >> 8;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 4000;
    info.bmiHeader.biHeight = -5000;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    SetDIBits(source, big, 0, 5000, pixels.data(), &info, DIB_RGB_COLORS);
    SetStretchBltMode(target, mode);
    for (auto _ : state) {
        if (!StretchBlt(target, 0, 0, 1900, 2160, source, 0, 0, 4000, 5000, SRCCOPY)) {
            state.SkipWithError("StretchBlt failed");
            break;
        }
        winlayer::ClearCallLog();
    }
    SelectObject(source, old_source);
    SelectObject(target, old_target);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(big);
    DeleteObject(window);
    winlayer::SetRowBandLimits(0, 0);
    state.SetLabel(std::string(mode == HALFTONE ? "HALFTONE" : "COLORONCOLOR") + ", bands " +
                   (state.range(1) ? std::to_string(state.range(1)) : std::string("all usable")));
    state.SetItemsProcessed(state.iterations() * int64_t{1900} * 2160);
}

// ---- Rows to 32-bit pixels: 24 bits and the colour-table lookups ---------------------

// An image of width x height at `bits` a pixel, random bytes, in a buffer kept across
// iterations.
struct PackedImage {
    PackedImage(int width, int height, int bits)
        : width(width), height(height), stride(static_cast<size_t>(width) * bits / 8) {
        bytes.resize(stride * static_cast<size_t>(height));
        uint32_t v = 12345;
        for (uint8_t &b : bytes) b = static_cast<uint8_t>((v = v * 1103515245u + 12345u) >> 24);
    }
    int width, height;
    size_t stride;  // a multiple of 4 for the widths measured
    std::vector<uint8_t> bytes;
};

// The baseline of ours for 24 bits: the plain SSSE3 loop, four pixels a shuffle (a
// 16-byte load of which 12 bytes are used), the row's last pixels one at a time.
__attribute__((target("ssse3"))) void ShuffleRow(const uint8_t *row, int count, uint32_t *dst) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    for (; 3 * x + 16 <= 3 * count; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), _mm_shuffle_epi8(in, order));
    }
    for (; x < count; ++x) dst[x] = row[3 * x] | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
}

// The limit for the lookups: the same 32-bit pixels written with no lookup at all, each
// byte of an 8-bit row widened (AVX2, eight pixels a step).
__attribute__((target("avx2"))) void WidenRow(const uint8_t *row, int count, uint32_t *dst) {
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i in = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + x), _mm256_cvtepu8_epi32(in));
    }
    for (; x < count; ++x) dst[x] = row[x];
}

// Converts a whole image of range(2) bits a pixel into fresh whole huge pages each
// iteration (what a new surface gets). `threads` < 0: the baseline (24 bits: the SSSE3
// shuffle; 8 bits: the widening limit) on one thread; otherwise the layer's row decoder
// in its bands, at most `threads` of them (0: one per usable core).
void ConvertImage(benchmark::State &state, int threads, const std::string &note = "") {
    const int bits = static_cast<int>(state.range(2));
    const PackedImage image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), bits);
    // The row layout of the format; the image itself is larger than the layer's surfaces
    // may be, so the header describes one row.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.width;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    winlayer::gdi::DibFormat format;
    if (!winlayer::gdi::ParseDibFormat(&header, &format)) {
        state.SkipWithError("ParseDibFormat failed");
        return;
    }
    // A grey ramp as the colour table.
    uint32_t colors[256];
    for (uint32_t i = 0; i < 256; ++i) colors[i] = i * 0x010101u;
    winlayer::gdi::IndexedColors table;
    winlayer::gdi::MakeIndexedColors(colors, 256, &table);
    const auto baseline = bits == 24 ? ShuffleRow : WidenRow;
    const size_t out_bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    if (threads >= 0) winlayer::SetRowBandLimits(threads, 0);
    for (auto _ : state) {
        FreshMapping fresh(out_bytes, Fresh::HugeAligned);
        if (!fresh.data) {
            state.SkipWithError("mmap failed");
            break;
        }
        auto *out = reinterpret_cast<uint32_t *>(fresh.data);
        const uint8_t *in = image.bytes.data();
        if (threads < 0) {
            for (int y = 0; y < image.height; ++y)
                baseline(in + image.stride * static_cast<size_t>(y), image.width,
                         out + static_cast<size_t>(image.width) * static_cast<size_t>(y));
        } else {
            winlayer::ForRowBands(image.height, int64_t{image.width} * image.height, winlayer::kDecodeBandPixels,
                                  [&](int first, int last) {
                                      for (int y = first; y < last; ++y)
                                          winlayer::gdi::DecodeDibRow(
                                              format, &table, in + image.stride * static_cast<size_t>(y), image.width,
                                              out + static_cast<size_t>(image.width) * static_cast<size_t>(y));
                                  });
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    winlayer::SetRowBandLimits(0, 0);
    const std::string what =
        threads >= 0 ? "layer, " + (threads ? std::to_string(threads) : std::string("all usable")) + " threads"
        : bits == 24 ? "SSSE3 shuffle, 1 thread"
                     : "widening limit, 1 thread";
    state.SetLabel(std::to_string(image.width) + "x" + std::to_string(image.height) + " " + std::to_string(bits) +
                   "-bit " + what + note);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out_bytes));
    state.SetItemsProcessed(state.iterations() * int64_t{image.width} * image.height);
}

void BM_Convert24Shuffle(benchmark::State &state) { ConvertImage(state, -1); }
void BM_Convert24Layer(benchmark::State &state) { ConvertImage(state, static_cast<int>(state.range(3))); }
void BM_ConvertWidenLimit(benchmark::State &state) { ConvertImage(state, -1); }
// range(4): the converters of the best instruction set (0) or of the baseline (3).
void BM_ConvertIndexedLayer(benchmark::State &state) {
    const auto set = static_cast<winlayer::gdi::InstructionSet>(state.range(4));
    winlayer::gdi::LimitConverters(set);
    ConvertImage(state, static_cast<int>(state.range(3)),
                 set == winlayer::gdi::InstructionSet::Baseline ? ", baseline converters" : "");
    winlayer::gdi::LimitConverters(winlayer::gdi::InstructionSet::Best);
}

// CreateDIBitmap of a standard image, its rows in at most range(1) bands (0: one per
// usable core).
void BM_DdbFromDibBands(benchmark::State &state) {
    winlayer::SetRowBandLimits(static_cast<int>(state.range(1)), 0);
    BM_DdbFromDib(state);
    winlayer::SetRowBandLimits(0, 0);
    state.SetLabel(bench::StandardImages()[state.range(0)].name + std::string(", bands ") +
                   (state.range(1) ? std::to_string(state.range(1)) : std::string("all usable")));
}

// The greeting's paint with the stretch in at most range(2) bands (0: one per usable core).
void BM_StretchBltPictureBands(benchmark::State &state) {
    winlayer::SetRowBandLimits(static_cast<int>(state.range(2)), 0);
    BM_StretchBltPicture(state);
    winlayer::SetRowBandLimits(0, 0);
}

void CopySizes(benchmark::internal::Benchmark *b) { b->Arg(1 << 10)->Arg(1 << 20)->Arg(192 << 20)->UseRealTime(); }
void Images(benchmark::internal::Benchmark *b) { b->DenseRange(0, 2)->UseRealTime(); }
// Surfaces whose size is an odd number of 4 KiB pages, then the decoded standard images.
void SurfaceSizes(benchmark::internal::Benchmark *b) {
    b->Args({1000, 1000})->Args({1366, 1000})->Args({4096, 4096})->Args({8192, 8192})->UseRealTime();
}

BENCHMARK(BM_CopyBytes)->Apply(CopySizes);
BENCHMARK(BM_memcpy)->Apply(CopySizes);
BENCHMARK(BM_LoadDibFile)->Apply(Images);
BENCHMARK(BM_ReadWarmBuffer)->Apply(Images);
BENCHMARK(BM_ReadFresh4KPages)->Apply(Images);
BENCHMARK(BM_ReadFreshHugeUnaligned)->Apply(Images);
BENCHMARK(BM_ReadFreshHugeAligned)->Apply(Images);
BENCHMARK(BM_FillFreshHugeUnaligned)->Apply(SurfaceSizes);
BENCHMARK(BM_FillFreshHugeAligned)->Apply(SurfaceSizes);
BENCHMARK(BM_FillFreshHugeAlignedZeroed)->Apply(SurfaceSizes);
BENCHMARK(BM_FillLayerBitmap)->Apply(SurfaceSizes);
BENCHMARK(BM_SaveDibFile)->Apply(Images);
BENCHMARK(BM_WriteFile)->Apply(Images);
BENCHMARK(BM_WriteFileSplit)->Apply(Images);
BENCHMARK(BM_WriteBlockBehindHeader)->ArgsProduct({{0, 1, 2}, {0, 2048}})->UseRealTime();
// The decodes, conversions and stretches run in bands on several threads: their CPU
// column is the whole process's, their time the wall clock's.
BENCHMARK(BM_DdbFromDib)->Apply(Images)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert24Shuffle)
    ->Args({8192, 8192, 24})
    ->Args({16384, 16384, 24})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert24Layer)
    ->ArgsProduct({{8192}, {8192}, {24}, {1, 2, 0}})
    ->ArgsProduct({{16384}, {16384}, {24}, {1, 2, 0}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWidenLimit)
    ->Args({8192, 8192, 8})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertIndexedLayer)
    ->ArgsProduct({{8192}, {8192}, {1, 4, 8}, {1}, {0, 3}})
    ->ArgsProduct({{8192}, {8192}, {1, 4, 8}, {0}, {0}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdbFromDibBands)
    ->ArgsProduct({{0, 1}, {1, 2, 0}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBltPicture)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDibPicture)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDibStretched)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {0, COLORONCOLOR, HALFTONE}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchLargeShrink)
    ->ArgsProduct({{COLORONCOLOR, HALFTONE}, {1, 0}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchBltPictureBands)
    ->ArgsProduct({{3840}, {2160}, {1, 2, 0}})
    ->ArgsProduct({{8192}, {8192}, {1, 2, 0}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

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
