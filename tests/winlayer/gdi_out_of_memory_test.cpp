// Allocation failure at every step of the calls that make or draw pixels: each gives its
// failure result with ERROR_NOT_ENOUGH_MEMORY, never an exception, and leaves nothing
// behind; the pixel and block limits refuse what a 32-bit process could not hold.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using winlayer::HandleKind;

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

// A 127 x 64 RLE8 DIB whose stream skips pixels, so that drawing it needs scratch
// surfaces as well as the decoded picture.
std::vector<uint8_t> SkippingRle() {
    const uint8_t stream[] = {0, 2, 5, 0, 122, 1, 0, 1};
    std::vector<uint8_t> dib(40 + 4 * 256 + sizeof(stream), 0);
    BITMAPINFOHEADER h{40, 127, 64, 1, 8, BI_RLE8, sizeof(stream), 0, 0, 256, 0};
    std::memcpy(dib.data(), &h, sizeof(h));
    dib[40 + 4 + 2] = 0xFF;
    std::memcpy(dib.data() + 40 + 4 * 256, stream, sizeof(stream));
    return dib;
}

size_t LiveObjects() {
    return winlayer::LiveHandles(HandleKind::Bitmap) + winlayer::LiveHandles(HandleKind::DeviceContext) +
           winlayer::LiveHandles(HandleKind::GlobalBlock);
}

TEST_F(OutOfMemory, EveryPixelAllocationFailingGivesTheFailureResult) {
    const std::vector<uint8_t> rle = SkippingRle();
    const auto *info = reinterpret_cast<const BITMAPINFO *>(rle.data());
    const uint8_t *bits = rle.data() + 40 + 4 * 256;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(200, 100, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    HDC screen = GetDC(nullptr);

    const struct {
        const char *name;
        std::function<bool()> call;  // true on success; releases what it made
    } calls[] = {
        {"CreateCompatibleBitmap",
         [&] {
             HBITMAP b = CreateCompatibleBitmap(screen, 300, 200);
             return b && DeleteObject(b);
         }},
        {"CreateDIBitmap",
         [&] {
             HBITMAP b = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
             return b && DeleteObject(b);
         }},
        {"StretchDIBits at zoom 1000",
         [&] {
             return StretchDIBits(dc, -4900, 100 - 64000, 127000, 64000, 0, 0, 127, 64, bits, info, DIB_RGB_COLORS,
                                  SRCCOPY) == 64;
         }},
        {"StretchBlt onto itself",
         [&] { return StretchBlt(dc, 0, 0, 200, 100, dc, 10, 10, 50, 50, SRCCOPY) != FALSE; }},
        {"GetDIBits as RLE8",
         [&] {
             std::vector<uint8_t> query(40 + 4 * 256, 0);
             auto *q = reinterpret_cast<BITMAPINFO *>(query.data());
             q->bmiHeader = BITMAPINFOHEADER{40, 200, 100, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};
             SelectObject(dc, old);
             const int got = GetDIBits(dc, canvas, 0, 100, nullptr, q, DIB_RGB_COLORS);
             SelectObject(dc, canvas);
             return got != 0;
         }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        const size_t before = LiveObjects();
        unsigned failures = 0;
        for (unsigned nth = 1; nth < 16; ++nth) {
            winlayer::FailAllocation(nth);
            SetLastError(0);
            const bool ok = c.call();
            const DWORD error = GetLastError();
            winlayer::FailAllocation(0);
            EXPECT_EQ(LiveObjects(), before) << "allocation " << nth;
            if (ok) break;
            ++failures;
            EXPECT_EQ(error, DWORD(ERROR_NOT_ENOUGH_MEMORY)) << "allocation " << nth;
        }
        EXPECT_GE(failures, 1u) << "the call never allocated";
    }
    ReleaseDC(nullptr, screen);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

// Drawing a small DIB into a destination millions of pixels across takes scratch no
// larger than the surface it reaches.
TEST_F(OutOfMemory, ScratchIsSizedToTheClippedDestination) {
    const std::vector<uint8_t> rle = SkippingRle();
    const auto *info = reinterpret_cast<const BITMAPINFO *>(rle.data());
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(200, 100, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    EXPECT_EQ(StretchDIBits(dc, -5, -5, 0x7FFFFFF0, 0x7FFFFFF0, 0, 0, 127, 64, rle.data() + 40 + 4 * 256, info,
                            DIB_RGB_COLORS, SRCCOPY),
              64);
    EXPECT_LE(winlayer::LargestAllocation(), size_t{200} * 100 * 4);
    // What lands on the canvas is the top-left source pixel, which the stream skipped:
    // stretched, it draws black.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 199, 99), RGB(0, 0, 0));
    // 127 million pixels wide, the bottom row's sixth pixel (red) starts at column 50.
    EXPECT_EQ(StretchDIBits(dc, -4999950, 100 - 64000000, 127000000, 64000000, 0, 0, 127, 64, rle.data() + 40 + 4 * 256,
                            info, DIB_RGB_COLORS, SRCCOPY),
              64);
    EXPECT_EQ(GetPixel(dc, 49, 99), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 50, 99), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 199, 0), RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

// One block may take up to 2 GiB - 1, what a 32-bit process could ever get: a request
// just above is refused for its size, one just below is not (its pages are never
// touched, so it costs nothing here).
// A draw decodes only the source pixels that reach the canvas, in bands of at most
// 16 MiB: tiny images claiming 8192 x 8192, drawn at three and a thousand times their
// size, shrunk onto the whole canvas combining or not, and combined onto one row and
// onto one pixel. Each one's top-left pixel is
// red, and lands on the canvas's.
TEST_F(OutOfMemory, DrawsDecodeOnlyWhatReachesTheCanvas) {
    constexpr int kSide = 8192;
    struct Claim {
        const char *what;
        WORD bits;
        DWORD compression;
    };
    const Claim claims[] = {{"rle8", 8, BI_RLE8}, {"rle4", 4, BI_RLE4}, {"rgb24", 24, BI_RGB}};
    // Uncompressed rows of the claimed size, untouched but for the top row: the system
    // backs them only where they are written or read.
    const size_t rgb_bytes = size_t{kSide} * 3 * kSide;
    void *mapping =
        mmap(nullptr, rgb_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto *rgb = static_cast<uint8_t *>(mapping);
    rgb[size_t{kSide - 1} * kSide * 3 + 2] = 0xFF;  // the stored last row is the top one
    for (const Claim &claim : claims) {
        std::vector<uint8_t> info(40 + 4 * 256, 0);
        info[40 + 4 + 2] = 0xFF;  // entry 1 is red
        // RLE: deltas up to the top row, a run of entry 1 there, the end.
        std::vector<uint8_t> stream;
        for (int row = 0; row < kSide - 1; row += 255)
            stream.insert(stream.end(), {0, 2, 0, static_cast<uint8_t>(std::min(255, kSide - 1 - row))});
        stream.insert(stream.end(), {255, static_cast<uint8_t>(claim.bits == 4 ? 0x11 : 1), 0, 1});
        const bool rle = claim.compression != BI_RGB;
        const BITMAPINFOHEADER h{40,
                                 kSide,
                                 kSide,
                                 1,
                                 claim.bits,
                                 claim.compression,
                                 rle ? static_cast<DWORD>(stream.size()) : 0,
                                 0,
                                 0,
                                 rle ? DWORD{256u >> (8 - claim.bits)} : 0,
                                 0};
        std::memcpy(info.data(), &h, sizeof h);
        const void *bits = rle ? static_cast<const void *>(stream.data()) : rgb;
        const struct {
            int w, h, mode;
        } draws[] = {{3 * kSide, 3 * kSide, BLACKONWHITE},
                     {1000 * kSide, 1000 * kSide, BLACKONWHITE},
                     {1024, 768, BLACKONWHITE},
                     {1024, 768, COLORONCOLOR},
                     {1024, 1, BLACKONWHITE},
                     {1, 1, WHITEONBLACK}};
        for (const auto &d : draws) {
            winlayer::Reset();
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP canvas = CreateBitmap(1024, 768, 1, 32, nullptr);
            HGDIOBJ old = SelectObject(dc, canvas);
            SetStretchBltMode(dc, d.mode);
            EXPECT_EQ(StretchDIBits(dc, 0, 0, d.w, d.h, 0, 0, kSide, kSide, bits,
                                    reinterpret_cast<const BITMAPINFO *>(info.data()), DIB_RGB_COLORS, SRCCOPY),
                      kSide)
                << claim.what;
            EXPECT_LE(winlayer::LargestAllocation(), size_t{16} << 20) << claim.what << " onto " << d.w << "x" << d.h;
            if (d.w > kSide) {
                EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << claim.what << " onto " << d.w;
            }
            SelectObject(dc, old);
            DeleteObject(canvas);
            DeleteDC(dc);
        }
    }
    munmap(mapping, rgb_bytes);
}

TEST_F(OutOfMemory, TheBlockLimitIsWhatA32BitProcessCouldGet) {
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0x80000000u), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(GlobalReAlloc(small, 0x80000000u, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(small), 16u);
    HGLOBAL large = GlobalReAlloc(small, 0x7FFFFFFFu, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(GlobalSize(large), 0x7FFFFFFFu);
    EXPECT_EQ(winlayer::LargestAllocation(), size_t{0x7FFFFFFF});
    GlobalFree(large);
    HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 0x7FFFFFFFu);
    EXPECT_NE(fresh, nullptr);
    GlobalFree(fresh);
}

}  // namespace
