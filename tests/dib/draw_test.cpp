// Stretched drawing read back from the destination's pixels: the whole-image and zoom
// shorthands, a partial source, the raster operation alone without a DIB, and the
// device context's palette as it was before.
#include "dib.h"
#include "dc_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace {

using dibtest::Canvas;

// A 100 x 50 DIB whose colour tells the source pixel: red = x, green = y.
uint32_t Source(int x, int y) { return (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x40; }

class DrawDib : public testing::Test {
protected:
    void SetUp() override { dib_ = dibtest::Dib24(100, 50, Source); }
    void TearDown() override { GlobalFree(dib_); }
    HGLOBAL dib_ = NULL;
};

TEST_F(DrawDib, ZoomFactorsOfTheWholeImage) {
    Canvas canvas(220, 120);
    ASSERT_TRUE(DrawDibStretched(canvas.dc(), 5, 7, -2, -2, dib_, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    // 200 x 100 at (5, 7): every destination pixel is the source pixel it doubles.
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3) ASSERT_EQ(canvas.Pixel(5 + x, 7 + y), Source(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(canvas.Pixel(5 + 199, 7 + 99), Source(99, 49));
    EXPECT_EQ(canvas.CountOther(0, 0, 220, 7, 0xFFFFFF), 0);
    EXPECT_EQ(canvas.CountOther(0, 107, 220, 120, 0xFFFFFF), 0);
    EXPECT_EQ(canvas.CountOther(0, 0, 5, 120, 0xFFFFFF), 0);
    EXPECT_EQ(canvas.CountOther(205, 0, 220, 120, 0xFFFFFF), 0);
}

TEST_F(DrawDib, UnequalZoomAndTheSourceSize) {
    Canvas canvas(110, 160);
    ASSERT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, -1, -3, dib_, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.Pixel(99, 149), Source(99, 49));
    EXPECT_EQ(canvas.Pixel(42, 31), Source(42, 10));
    EXPECT_EQ(canvas.Pixel(100, 0), 0xFFFFFFu);
    EXPECT_EQ(canvas.Pixel(0, 150), 0xFFFFFFu);
}

TEST_F(DrawDib, PartialSourceCountsRowsFromTheBottom) {
    Canvas canvas(40, 20);
    // Source x 10..29, rows 0..9 from the bottom of the bottom-up DIB (top rows 40..49).
    ASSERT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, 20, 10, dib_, NULL, 10, 0, 20, 10, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.Pixel(0, 0), Source(10, 40));
    EXPECT_EQ(canvas.Pixel(19, 9), Source(29, 49));
    EXPECT_EQ(canvas.Pixel(20, 0), 0xFFFFFFu);
}

TEST_F(DrawDib, NothingDrawnIsFalse) {
    Canvas canvas(10, 10);
    EXPECT_FALSE(DrawDibStretched(canvas.dc(), 0, 0, 10, 10, dib_, NULL, 200, 200, 10, 10, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.CountOther(0, 0, 10, 10, 0xFFFFFF), 0);
}

// The platform reads every row the header describes; a block that holds fewer is refused
// instead of being read past its end.
TEST_F(DrawDib, ABlockShorterThanItsRowsIsNotDrawn) {
    HGLOBAL shrunk = GlobalReAlloc(dib_, 40 + 300 * 49, GMEM_MOVEABLE);
    ASSERT_NE(shrunk, nullptr);
    dib_ = shrunk;
    Canvas canvas(100, 50);
    EXPECT_FALSE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib_, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.CountOther(0, 0, 100, 50, 0xFFFFFF), 0);
}

// Zoom factors at the limits of int: the product does not fit, so nothing is drawn (and
// the most negative width is never negated).
TEST_F(DrawDib, ZoomBeyondIntIsFalse) {
    Canvas canvas(10, 10);
    for (int zoom : {INT_MIN, INT_MIN + 1, -42949673}) {
        SCOPED_TRACE(zoom);
        EXPECT_FALSE(
            DrawDibStretched(canvas.dc(), 0, 0, zoom, zoom, dib_, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
        EXPECT_FALSE(DrawDibStretched(canvas.dc(), 0, 0, -1, zoom, dib_, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    }
    EXPECT_EQ(canvas.CountOther(0, 0, 10, 10, 0xFFFFFF), 0);
}

// A 127 x 64 RLE8 image whose stream leaves pixels unwritten: a delta skips the first five
// pixels of the bottom row, one run paints the rest of it red, and the end of the bitmap
// leaves every row above.
HGLOBAL SkippingRle() {
    const uint8_t stream[] = {0, 2, 5, 0, 122, 1, 0, 1};
    std::vector<uint8_t> bytes(40 + 4 * 256 + sizeof(stream), 0);
    BITMAPINFOHEADER h{40, 127, 64, 1, 8, BI_RLE8, sizeof(stream), 0, 0, 256, 0};
    std::memcpy(bytes.data(), &h, 40);
    bytes[40 + 4 * 1 + 2] = 0xFF;  // entry 1: red
    std::memcpy(bytes.data() + 40 + 4 * 256, stream, sizeof(stream));
    return dibtest::BlockOf(bytes);
}

// The whole-image shorthand takes every row of a top-down DIB (|biHeight| of them), as it
// does of a bottom-up one: the same pixels stored either way draw the same picture at any
// zoom (tests/wine/probes/toolkit_reads.txt: the platform draws nothing for a negative
// source height). Sizes and zooms come from a fixed seed.
TEST(DrawDibStretched, TheWholeImageOfATopDownDibIsEveryRow) {
    std::mt19937 random(2101);
    for (int round = 0; round < 12; ++round) {
        const LONG width = 1 + static_cast<LONG>(random() % 9), height = 1 + static_cast<LONG>(random() % 6);
        const int zoom = -1 - static_cast<int>(random() % 3);
        SCOPED_TRACE(testing::Message() << width << " x " << height << " zoom " << zoom);
        HGLOBAL bottom_up = dibtest::Dib24(width, height, Source);
        // The same rows stored top row first, under a negative height.
        std::vector<uint8_t> bytes(GlobalSize(bottom_up));
        std::memcpy(bytes.data(), GlobalLock(bottom_up), bytes.size());
        GlobalUnlock(bottom_up);
        const DWORD stride = dibtest::Stride(width, 24);
        std::vector<uint8_t> flipped(bytes);
        for (LONG y = 0; y < height; ++y)
            std::memcpy(flipped.data() + 40 + stride * y, bytes.data() + 40 + stride * (height - 1 - y), stride);
        const LONG negative = -height;
        std::memcpy(flipped.data() + 8, &negative, sizeof(negative));
        HGLOBAL top_down = dibtest::BlockOf(flipped);

        Canvas canvas(30, 20);
        for (HGLOBAL dib : {bottom_up, top_down}) {
            PatBlt(canvas.dc(), 0, 0, 30, 20, WHITENESS);
            ASSERT_TRUE(
                DrawDibStretched(canvas.dc(), 1, 2, zoom, zoom, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
            const int w = width * -zoom, h = height * -zoom;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(canvas.Pixel(1 + x, 2 + y), Source(x / -zoom, y / -zoom)) << x << "," << y;
            EXPECT_EQ(canvas.CountOther(1 + w, 0, 30, 20, 0xFFFFFF), 0);
            EXPECT_EQ(canvas.CountOther(0, 2 + h, 30, 20, 0xFFFFFF), 0);
        }
        GlobalFree(bottom_up);
        GlobalFree(top_down);
    }
}

// Drawn at a zoom of -1000 the call costs what reaches the device context (Wine draws it
// in a tenth of a second), and the skipped pixels of a stretched image draw black. The
// canvas shows the bottom row's fifth (skipped) and sixth (red) pixels.
TEST(DrawDibStretched, AnRleImageWithSkippedPixelsDrawsAtAnyZoom) {
    HGLOBAL dib = SkippingRle();
    Canvas canvas(200, 100);
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), -4900, 100 - 64000, -1000, -1000, dib, NULL, 0, 0, -1, -1, SRCCOPY,
                                 DIB_RGB_COLORS));
    EXPECT_EQ(canvas.CountOther(0, 0, 100, 100, 0x000000), 0);
    EXPECT_EQ(canvas.CountOther(100, 0, 200, 100, 0xFF0000), 0);
    // The top rows were never written: drawn at (0, 0), the canvas is black.
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, -1000, -1000, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.CountOther(0, 0, 200, 100, 0x000000), 0);
    // Into a destination rectangle 127 million pixels wide: the call succeeds on both, but
    // what it draws differs. Wine 8 leaves the canvas as it was at such coordinates (its
    // arithmetic does not reach them); the layer draws the pixels that land there.
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), -4999950, 100 - 64000000, 127000000, 64000000, dib, NULL, 0, 0, -1, -1,
                                 SRCCOPY, DIB_RGB_COLORS));
    GlobalFree(dib);
}

// A pixel of a ternary raster operation: each bit of the result is the bit of the
// operation's index byte that the pattern, source and destination bits select.
uint32_t Ternary(DWORD rop, uint32_t pattern, uint32_t source, uint32_t destination) {
    const unsigned index = (rop >> 16) & 0xFF;
    uint32_t out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        const unsigned p = (pattern >> bit) & 1, s = (source >> bit) & 1, d = (destination >> bit) & 1;
        out |= uint32_t((index >> (p << 2 | s << 1 | d)) & 1) << bit;
    }
    return out;
}

// A top-down DIB drawn with any raster operation is drawn, and reported drawn: the
// platform answers these draws with a negative count of lines (-|biHeight|), which is no
// failure. Whole, zoomed and partial sources; a source off the image draws nothing.
TEST(DrawDibStretched, ATopDownDibIsDrawnWithEveryRasterOperation) {
    const DWORD rops[] = {SRCCOPY,    SRCPAINT, SRCAND,   SRCINVERT, SRCERASE,  NOTSRCCOPY, NOTSRCERASE, MERGECOPY,
                          MERGEPAINT, PATCOPY,  PATPAINT, PATINVERT, DSTINVERT, BLACKNESS,  WHITENESS};
    const uint32_t ground = 0x5A3CC3, brush = 0x3366CC;
    // 3 x 2, stored top row first.
    auto colour = [](int x, int y) { return 0x102030u * uint32_t(1 + x + 3 * y); };
    std::vector<uint8_t> bytes(40 + 2 * dibtest::Stride(3, 24), 0);
    BITMAPINFOHEADER h{40, 3, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(bytes.data(), &h, 40);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t *p = bytes.data() + 40 + dibtest::Stride(3, 24) * y + 3 * x;
            p[0] = colour(x, y) & 0xFF, p[1] = (colour(x, y) >> 8) & 0xFF, p[2] = colour(x, y) >> 16;
        }
    HGLOBAL dib = dibtest::BlockOf(bytes);
    struct Shape {
        int width, height, srcX, srcWidth, zoom;  // every row of the image
    };
    const Shape shapes[] = {{-1, -1, 0, -1, 1}, {-2, -2, 0, -1, 2}, {2, 2, 1, 2, 1}, {6, 4, 0, 3, 2}};
    Canvas canvas(12, 8);
    HBRUSH solid = CreateSolidBrush(dibtest::Ref(brush)), grounding = CreateSolidBrush(dibtest::Ref(ground));
    HGDIOBJ old = SelectObject(canvas.dc(), solid);
    SetStretchBltMode(canvas.dc(), COLORONCOLOR);
    const RECT all{0, 0, 12, 8};
    for (DWORD rop : rops)
        for (const Shape &shape : shapes) {
            SCOPED_TRACE(testing::Message() << std::hex << rop << std::dec << " zoom " << shape.zoom);
            FillRect(canvas.dc(), &all, grounding);
            EXPECT_TRUE(DrawDibStretched(canvas.dc(), 1, 1, shape.width, shape.height, dib, NULL, shape.srcX, 0,
                                         shape.srcWidth, shape.srcWidth < 0 ? -1 : 2, rop, DIB_RGB_COLORS));
            const int columns = (3 - shape.srcX) * shape.zoom;
            for (int y = 0; y < 2 * shape.zoom; ++y)
                for (int x = 0; x < columns; ++x)
                    ASSERT_EQ(canvas.Pixel(1 + x, 1 + y),
                              Ternary(rop, brush, colour(shape.srcX + x / shape.zoom, y / shape.zoom), ground))
                        << x << "," << y;
            EXPECT_EQ(canvas.CountOther(1 + columns, 0, 12, 8, ground), 0);
            EXPECT_EQ(canvas.CountOther(0, 1 + 2 * shape.zoom, 12, 8, ground), 0);
            EXPECT_FALSE(DrawDibStretched(canvas.dc(), 1, 1, 3, 2, dib, NULL, 5, 0, 3, 2, rop, DIB_RGB_COLORS));
        }
    SelectObject(canvas.dc(), old);
    DeleteObject(solid);
    DeleteObject(grounding);
    GlobalFree(dib);
}

TEST(DrawDibStretched, WithoutADibTheRasterOperationFillsTheRectangle) {
    Canvas canvas(20, 20);
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 3, 4, 6, 5, NULL, NULL, 0, 0, -1, -1, BLACKNESS, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.CountOther(3, 4, 9, 9, 0x000000), 0);
    EXPECT_EQ(canvas.CountOther(0, 0, 20, 4, 0xFFFFFF), 0);
    EXPECT_EQ(canvas.CountOther(9, 0, 20, 20, 0xFFFFFF), 0);
    EXPECT_EQ(canvas.CountOther(0, 9, 20, 20, 0xFFFFFF), 0);
    EXPECT_EQ(canvas.CountOther(0, 0, 3, 20, 0xFFFFFF), 0);
}

TEST(DrawDibStretched, WithoutADibNegativeExtentsAreNoZoom) {
    // PatBlt's own reading of negative extents: x 3..5, y 3..4 (not a zoom of anything).
    Canvas canvas(10, 10);
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 5, 4, -3, -2, NULL, NULL, 0, 0, -1, -1, BLACKNESS, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.CountOther(3, 3, 6, 5, 0x000000), 0);
    int black = 10 * 10 - canvas.CountOther(0, 0, 10, 10, 0x000000);
    EXPECT_EQ(black, 6);
}

TEST_F(DrawDib, ThePaletteOfTheDeviceContextIsBackAfterwards) {
    Canvas canvas(100, 50);
    std::vector<uint8_t> bytes(40 + 8, 0);
    BITMAPINFOHEADER h{40, 1, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    std::memcpy(bytes.data(), &h, 40);
    bytes[44] = bytes[45] = bytes[46] = 0xFF;
    HPALETTE palette = PaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER *>(bytes.data()));
    ASSERT_NE(palette, nullptr);
    HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_PAL);
    ASSERT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib_, palette, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), before);
    EXPECT_EQ(canvas.Pixel(60, 20), Source(60, 20));
    // A failed draw puts it back too.
    EXPECT_FALSE(DrawDibStretched(canvas.dc(), 0, 0, 10, 10, dib_, palette, 500, 0, 10, 10, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), before);
    DeleteObject(palette);
}

}  // namespace
