// Bounds and roundings of the blits that a plausible slip would break without any other
// test noticing: RLE streams cut short at the very end of readable memory, HALFTONE's
// ratio rounded as a float rounds it (halves to even), two pixels onto one from past
// the bitmap's edge, and the brush origin of a dithered brush on a 1-bit bitmap.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "gdi32/rle.h"

namespace {

using winlayer::Surface;

class GdiEdges : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

// Bytes placed so that they end where readable memory ends: one byte more read is a fault.
class AtTheEdge {
public:
    explicit AtTheEdge(const std::vector<uint8_t> &bytes) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *map = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return;
        base_ = static_cast<uint8_t *>(map);
        mprotect(base_ + page_, page_, PROT_NONE);
        data_ = base_ + page_ - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    AtTheEdge(const AtTheEdge &) = delete;
    AtTheEdge &operator=(const AtTheEdge &) = delete;
    ~AtTheEdge() {
        if (base_) munmap(base_, 2 * page_);
    }
    const uint8_t *data() const { return data_; }

private:
    size_t page_ = 0;
    uint8_t *base_ = nullptr;
    uint8_t *data_ = nullptr;
};

// Streams that end inside their last command: the commands before it draw, nothing is
// read past the stream's last byte.
TEST_F(GdiEdges, RleStreamsCutInsideACommandReadNothingPastTheirEnd) {
    const struct {
        const char *what;
        int bits;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"delta without its offsets", 8, {2, 5, 0, 2}},
        {"delta with one offset", 8, {2, 5, 0, 2, 1}},
        {"absolute run of 5 with 2 of its bytes", 8, {2, 5, 0, 5, 1, 2}},
        {"RLE4 delta without its offsets", 4, {2, 0x55, 0, 2}},
        {"RLE4 absolute run of 6 with 1 of its bytes", 4, {2, 0x55, 0, 6, 0x12}},
    };
    std::vector<uint32_t> colors(256);
    for (size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<uint32_t>(i) * 0x010101u;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AtTheEdge edge(c.stream);
        ASSERT_NE(edge.data(), nullptr);
        Surface whole;
        whole.Resize(4, 2, 0xABCDEF);
        winlayer::gdi::DecodeRle(edge.data(), c.stream.size(), c.bits, colors, &whole, nullptr, true);
        // The run before the cut shows in the bottom row (the last row of the surface).
        EXPECT_EQ(whole.Row(1)[0], 0x050505u);
        EXPECT_EQ(whole.Row(1)[1], 0x050505u);

        // Each other way of reading it draws what it draws from a copy followed by more
        // commands, which a read past the end would follow.
        std::vector<uint8_t> followed = c.stream;
        followed.insert(followed.end(), {3, 7, 0, 0, 4, 9, 0, 1});
        auto windows_of = [&](const uint8_t *data) {
            winlayer::gdi::RleWindows windows(data, c.stream.size(), c.bits, colors, 4, 2, false);
            Surface part;
            part.Resize(4, 2, 0xABCDEF);
            windows.Decode({0, 1}, {0, 1, 2, 3}, &part, nullptr);
            return std::vector<uint32_t>(part.pixels.begin(), part.pixels.end());
        };
        EXPECT_EQ(windows_of(edge.data()), windows_of(followed.data()));

        // The same through StretchDIBits, which reads no further than biSizeImage says.
        auto stretched = [&](const uint8_t *data) {
            Canvas canvas(8, 4, [](int, int) { return 0xABCDEFu; });
            struct {
                BITMAPINFOHEADER header;
                RGBQUAD table[256];
            } info{};
            info.header.biSize = sizeof(BITMAPINFOHEADER);
            info.header.biWidth = 4;
            info.header.biHeight = 2;
            info.header.biPlanes = 1;
            info.header.biBitCount = static_cast<WORD>(c.bits);
            info.header.biCompression = c.bits == 8 ? BI_RLE8 : BI_RLE4;
            info.header.biSizeImage = static_cast<DWORD>(c.stream.size());
            for (int i = 0; i < 256; ++i) info.table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            for (int zoom : {1, 2})
                StretchDIBits(canvas.dc, 0, 0, 4 * zoom, 2 * zoom, 0, 0, 4, 2, data,
                              reinterpret_cast<const BITMAPINFO *>(&info), DIB_RGB_COLORS, SRCCOPY);
            return std::vector<uint32_t>(canvas.Pixels().pixels.begin(), canvas.Pixels().pixels.end());
        };
        const std::vector<uint32_t> drawn = stretched(edge.data());
        EXPECT_EQ(drawn, stretched(followed.data()));
        EXPECT_EQ(drawn[3 * 8], 0x050505u);  // the run, enlarged into the bottom rows
    }
}

// A 16777217 x 1 DIB onto 2 pixels: the ratio 8388608.5 is a float's tie and goes to the
// even 8388608, so the second pixel lies on column 8388608 (red), not 8388609 (blue).
TEST_F(GdiEdges, HalftoneRatioTiesGoToEven) {
    constexpr int kWidth = 16777217;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD table[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kWidth;
    info.header.biHeight = 1;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.table[0] = RGBQUAD{0x00, 0x00, 0xFF, 0};  // red
    info.table[1] = RGBQUAD{0xFF, 0x00, 0x00, 0};  // blue
    std::vector<uint8_t> bits((kWidth + 31) / 32 * 4, 0);
    for (int x = 8388609; x < kWidth; ++x) bits[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    Canvas canvas(2, 1, [](int, int) { return 0x123456u; });
    SetStretchBltMode(canvas.dc, HALFTONE);
    ASSERT_EQ(StretchDIBits(canvas.dc, 0, 0, 2, 1, 0, 0, kWidth, 1, bits.data(),
                            reinterpret_cast<const BITMAPINFO *>(&info), DIB_RGB_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
    EXPECT_EQ(canvas.At(1, 0), 0xFF0000u);
}

// Two pixels onto one in HALFTONE are the first of them only where both lie on the
// bitmap; a pair reaching past its edge is stretched as any other draw.
TEST_F(GdiEdges, HalftoneTwoOntoOnePastTheBitmapIsStretched) {
    Canvas source(4, 1, [](int x, int) { return x == 0 ? 0xC8140Au : 0x0A14C8u; });
    const struct {
        int sx, sw;
        uint32_t expected;
    } cases[] = {
        {0, 2, 0xC8140A},  // both on the bitmap: the first as it stands
        {-1, 2, 0xC8140A},
        {3, 2, 0x0A14C8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sx);
        Canvas dest(3, 3, [](int, int) { return 0x123456u; });
        SetStretchBltMode(dest.dc, HALFTONE);
        StretchBlt(dest.dc, 1, 1, 1, 1, source.dc, c.sx, 0, c.sw, 1, SRCCOPY);
        EXPECT_EQ(dest.At(1, 1), c.expected);
        EXPECT_EQ(dest.At(0, 1), 0x123456u);
        EXPECT_EQ(dest.At(2, 1), 0x123456u);
    }
}

// On a 1-bit bitmap a dithered brush's cell (0, 0) lies at the brush origin: the
// pattern drawn with origin (3, 5) is the one drawn with origin (0, 0) moved by (3, 5).
TEST_F(GdiEdges, BrushOriginMovesTheDitherOnAOneBitBitmap) {
    auto draw = [](int ox, int oy, bool merge) {
        Canvas target(
            16, 16, [](int, int) { return 0u; }, 1);
        Canvas white(
            16, 16, [](int, int) { return 0xFFFFFFu; }, 1);
        HBRUSH brush = CreateSolidBrush(RGB(0xD6, 0x88, 0xD8));
        HGDIOBJ old = SelectObject(target.dc, brush);
        SetBrushOrgEx(target.dc, ox, oy, nullptr);
        if (merge)
            BitBlt(target.dc, 0, 0, 16, 16, white.dc, 0, 0, MERGECOPY);
        else
            PatBlt(target.dc, 0, 0, 16, 16, PATCOPY);
        SelectObject(target.dc, old);
        DeleteObject(brush);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) pixels.push_back(target.At(x, y) ? 1 : 0);
        return pixels;
    };
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "MERGECOPY" : "PATCOPY");
        const std::vector<uint32_t> plain = draw(0, 0, merge), moved = draw(3, 5, merge);
        int differences = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t expected = plain[static_cast<size_t>(((y + 16 - 5) % 8) * 16 + (x + 16 - 3) % 8)];
                differences += moved[static_cast<size_t>(y * 16 + x)] != expected;
            }
        EXPECT_EQ(differences, 0);
        EXPECT_NE(moved, plain);
    }
}

}  // namespace
