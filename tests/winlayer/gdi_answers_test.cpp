// Answers of calls beside drawing DIBs that the layer takes from the platform: pixels set
// on a 1-bit bitmap, palette-index colours, FillRect's brush origin and hollow brushes,
// scan-line subsets of top-down requests and of headers of other heights, negative bitmap
// sizes, and clean answers at extreme coordinates. Wine's recorded answers are in
// tests/wine/probes/layer_answers.txt and topdown_subsets.txt.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

class GdiAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        dc_ = CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        DeleteDC(dc_);
        winlayer::Reset();
    }
    HDC dc_ = nullptr;
};

// Every "mono SetPixel" line Wine recorded: the colour answered and read back.
TEST_F(GdiAnswers, SetPixelOnAMonochromeBitmapAnswersAsWineRecorded) {
    HBITMAP mono = CreateBitmap(4, 4, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc_, mono);
    std::ifstream recorded(SPLASH_PROBE_DIR "/layer_answers.txt");
    ASSERT_TRUE(recorded) << "layer_answers.txt";
    std::string line;
    int checked = 0;
    while (std::getline(recorded, line)) {
        unsigned colour, answer, read;
        if (std::sscanf(line.c_str(), "mono SetPixel %x -> %x %x", &colour, &answer, &read) != 3) continue;
        EXPECT_EQ(SetPixel(dc_, 1, 2, colour), answer) << line;
        EXPECT_EQ(GetPixel(dc_, 1, 2), read) << line;
        ++checked;
    }
    EXPECT_GT(checked, 500);
    SelectObject(dc_, old);
    DeleteObject(mono);
}

// PALETTEINDEX(i) is entry i of the selected palette (entry 0 past its end) in SetPixel,
// FillRect and PatBlt alike; any other flag byte leaves the plain colour. Palettes and
// colours from a fixed seed.
TEST_F(GdiAnswers, PaletteIndexColoursResolveInTheSelectedPalette) {
    std::mt19937 random(2929);
    HDC screen = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 4, 1);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc_, canvas);
    for (int round = 0; round < 200; ++round) {
        const int size = 1 + static_cast<int>(random() % 24);
        std::vector<BYTE> bytes(sizeof(LOGPALETTE) + size * sizeof(PALETTEENTRY));
        auto *logical = reinterpret_cast<LOGPALETTE *>(bytes.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(size);
        for (int i = 0; i < size; ++i) logical->palPalEntry[i] = {BYTE(random()), BYTE(random()), BYTE(random()), 0};
        HPALETTE palette = CreatePalette(logical);
        HPALETTE before = SelectPalette(dc_, palette, FALSE);
        const bool index = random() % 2;
        const UINT which = random() % 3 == 0 ? static_cast<UINT>(random() % 0x10000) : static_cast<UINT>(random() % 30);
        const DWORD flags = index ? (random() % 2 ? 0x01u : 0xFFu) : (random() % 2 ? 0x02u : 0x10u);
        const COLORREF colour = index ? (flags << 24) | which : (flags << 24) | (random() & 0xFFFFFF);
        COLORREF expected = colour & 0xFFFFFF;
        if (index) {
            const PALETTEENTRY &e = logical->palPalEntry[which < UINT(size) ? which : 0];
            expected = RGB(e.peRed, e.peGreen, e.peBlue);
        }
        SCOPED_TRACE(testing::Message() << std::hex << colour << " palette of " << std::dec << size);
        EXPECT_EQ(SetPixel(dc_, 0, 0, colour), expected);
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT one{1, 0, 2, 1};
        EXPECT_EQ(FillRect(dc_, &one, brush), 1);
        HGDIOBJ old_brush = SelectObject(dc_, brush);
        EXPECT_TRUE(PatBlt(dc_, 2, 0, 1, 1, PATCOPY));
        SelectObject(dc_, old_brush);
        EXPECT_EQ(GetPixel(dc_, 1, 0), expected);
        EXPECT_EQ(GetPixel(dc_, 2, 0), expected);
        DeleteObject(brush);
        SelectPalette(dc_, before, FALSE);
        DeleteObject(palette);
    }
    // DIBINDEX(n) names a DIB section's table entry; on these bitmaps it is black, as Wine
    // sets it (the differential's pixel pairs).
    for (const COLORREF dib_index : {0x10FF0000u, 0x10FF0003u, 0x10FFFFFFu}) {
        EXPECT_EQ(SetPixel(dc_, 3, 0, dib_index), 0u) << std::hex << dib_index;
        EXPECT_EQ(GetPixel(dc_, 3, 0), 0u);
    }
    SelectObject(dc_, old);
    DeleteObject(canvas);
}

// On a 1-bit bitmap FillRect paints a dithered brush's pattern where PatBlt puts it, from
// the brush origin; a hollow brush paints nothing and is success. Greys, origins and
// rectangles from a fixed seed.
TEST_F(GdiAnswers, FillRectDithersFromTheBrushOriginAsPatBlt) {
    HBITMAP fill = CreateBitmap(20, 12, 1, 1, nullptr), blt = CreateBitmap(20, 12, 1, 1, nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc_, fill), old_other = SelectObject(other, blt);
    std::mt19937 random(2930);
    for (int round = 0; round < 300; ++round) {
        const int v = static_cast<int>(random() % 256);
        HBRUSH brush = CreateSolidBrush(RGB(v, (v * 7) & 0xFF, 255 - v));
        const int ox = static_cast<int>(random() % 40) - 20, oy = static_cast<int>(random() % 40) - 20;
        const int left = static_cast<int>(random() % 20), top = static_cast<int>(random() % 12);
        const RECT r{left, top, left + 1 + static_cast<int>(random() % 12), top + 1 + static_cast<int>(random() % 8)};
        SCOPED_TRACE(testing::Message() << "grey " << v << " origin " << ox << "," << oy);
        for (HDC d : {dc_, other}) {
            PatBlt(d, 0, 0, 20, 12, round % 2 ? WHITENESS : BLACKNESS);
            SetBrushOrgEx(d, ox, oy, nullptr);
        }
        EXPECT_EQ(FillRect(dc_, &r, brush), 1);
        HGDIOBJ old_brush = SelectObject(other, brush);
        PatBlt(other, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
        SelectObject(other, old_brush);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(GetPixel(dc_, x, y), GetPixel(other, x, y)) << x << "," << y;
        DeleteObject(brush);
    }
    const RECT all{0, 0, 20, 12};
    PatBlt(dc_, 0, 0, 20, 12, WHITENESS);
    EXPECT_EQ(FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    EXPECT_EQ(GetPixel(dc_, 5, 5), RGB(255, 255, 255));
    SelectObject(dc_, old);
    SelectObject(other, old_other);
    DeleteDC(other);
    DeleteObject(fill);
    DeleteObject(blt);
}

// Scan lines count from the bottom row in both row orders: a top-down request for scan
// lines [start, start + n) holds the rows the bottom-up request holds, top row first; a
// top-down SetDIBits of those rows writes the same rows. Sizes and subsets from a seed.
TEST_F(GdiAnswers, TopDownScanSubsetsAreTheBottomUpOnesTurnedOver) {
    std::mt19937 random(2931);
    HDC screen = GetDC(nullptr);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + static_cast<int>(random() % 5), h = 1 + static_cast<int>(random() % 7);
        const UINT start = random() % (h + 2), count = random() % (h + 3);
        SCOPED_TRACE(testing::Message() << w << " x " << h << " start " << start << " count " << count);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ old = SelectObject(dc_, bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc_, x, y, RGB(x * 30, y * 30, round & 0xFF));
        SelectObject(dc_, old);
        BITMAPINFOHEADER header{sizeof header, w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<DWORD> up(size_t(w) * (h + 3), 0xEE), down(up);
        const int got_up =
            GetDIBits(screen, bitmap, start, count, up.data(), reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS);
        header.biHeight = -h;
        const int got_down = GetDIBits(screen, bitmap, start, count, down.data(),
                                       reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS);
        ASSERT_EQ(got_down, got_up);
        ASSERT_EQ(got_up, start < UINT(h) ? int(std::min<UINT>(count, h - start)) : 0);
        for (int k = 0; k < got_up; ++k)
            for (int x = 0; x < w; ++x) ASSERT_EQ(down[size_t(k) * w + x], up[size_t(got_up - 1 - k) * w + x]) << k;
        // Written back top-down onto a blank bitmap: the same rows, the others black.
        HBITMAP blank = CreateCompatibleBitmap(screen, w, h);
        if (got_up > 0) {
            EXPECT_EQ(SetDIBits(screen, blank, start, UINT(got_up), down.data(),
                                reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS),
                      got_up);
        }
        old = SelectObject(dc_, blank);
        for (int y = 0; y < h; ++y) {
            const int scan = h - 1 - y;
            const bool written = scan >= int(start) && scan < int(start) + got_up;
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(GetPixel(dc_, x, y), written ? RGB(x * 30, y * 30, round & 0xFF) : 0u) << x << "," << y;
        }
        SelectObject(dc_, old);
        DeleteObject(blank);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
}

// A header of another height than the bitmap's lays the DIB's top row on the bitmap's
// top row; scan lines below the bitmap are read as black and not counted, and written
// nowhere (tests/wine/probes/topdown_subsets.txt, recorded for a 4-row bitmap). Sizes,
// heights, row orders and subsets from a fixed seed.
TEST_F(GdiAnswers, ScanSubsetsOfHeadersOfOtherHeightsKeepTheTopRowsTogether) {
    std::mt19937 random(2932);
    HDC screen = GetDC(nullptr);
    const DWORD kFill = 0xEEEEEE;
    for (int round = 0; round < 400; ++round) {
        const int w = 1 + static_cast<int>(random() % 4), rows = 1 + static_cast<int>(random() % 6);
        const int tall = 1 + static_cast<int>(random() % (rows + 5));
        const bool top_down = random() % 2;
        const UINT start = random() % (tall + 2), count = random() % (tall + 3);
        SCOPED_TRACE(testing::Message() << w << " x " << rows << " through " << (top_down ? -tall : tall) << " start "
                                        << start << " count " << count);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, rows);
        HGDIOBJ old = SelectObject(dc_, bitmap);
        auto shown = [&](int x, int y) { return RGB(0x20 + x * 30, 0x10 + y * 30, round & 0xFF); };
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc_, x, y, shown(x, y));
        SelectObject(dc_, old);
        BITMAPINFOHEADER header{sizeof header, w, top_down ? -tall : tall, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<DWORD> bits(size_t(w) * (tall + 3), kFill);
        const int got = GetDIBits(screen, bitmap, start, count, bits.data(), reinterpret_cast<BITMAPINFO *>(&header),
                                  DIB_RGB_COLORS);

        const int lines = start < UINT(tall) ? int(std::min<UINT>(count, tall - start)) : 0;
        // The DIB row (top row 0) that block row k holds.
        auto dib_row = [&](int k, int block) { return tall - 1 - int(start) - (top_down ? block - 1 - k : k); };
        int on_bitmap = 0;
        for (int k = 0; k < lines; ++k) on_bitmap += dib_row(k, lines) < rows;
        ASSERT_EQ(got, on_bitmap);
        const bool untouched = lines == 0 || (on_bitmap == 0 && top_down && dib_row(0, lines) > rows);
        for (int k = 0; k < tall + 3; ++k)
            for (int x = 0; x < w; ++x) {
                const DWORD pixel = bits[size_t(k) * w + x] & 0xFFFFFF;
                if (untouched || k >= lines) {
                    ASSERT_EQ(pixel, kFill) << "row " << k;
                } else {
                    const int d = dib_row(k, lines);
                    const COLORREF c = d < rows ? shown(x, d) : 0;
                    ASSERT_EQ(pixel, DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c))
                        << "row " << k;
                }
            }

        // A block of `count` rows whose row k is green 0x80 + k, written back.
        std::vector<DWORD> block(size_t(w) * (count + 1));
        for (size_t i = 0; i < block.size(); ++i) block[i] = DWORD(0x80 + i / w) << 8;
        const int set = SetDIBits(screen, bitmap, start, count, block.data(), reinterpret_cast<BITMAPINFO *>(&header),
                                  DIB_RGB_COLORS);
        EXPECT_EQ(set, top_down ? int(count) : lines);
        old = SelectObject(dc_, bitmap);
        for (int y = 0; y < rows; ++y) {
            // The block row that lands on bitmap row y, if any: a top-down block is read
            // no further than the header's height of rows.
            const int scan = tall - 1 - y;
            int k = -1;
            if (scan >= int(start) && scan < int(start + count))
                k = top_down ? int(start + count) - 1 - scan : scan - int(start);
            if (top_down && k >= tall) k = -1;
            if (!top_down && scan >= tall) k = -1;
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(GetPixel(dc_, x, y), k < 0 ? shown(x, y) : RGB(0, 0x80 + k, 0)) << x << "," << y;
        }
        SelectObject(dc_, old);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiAnswers, NegativeCompatibleBitmapSizesAreTheirMagnitudes) {
    struct Case {
        int width, height;
        LONG made_width, made_height;
        WORD bits;
    } cases[] = {{-3, 2, 3, 2, 32}, {3, -2, 3, 2, 32}, {-3, -2, 3, 2, 32}, {0, -2, 1, 1, 1}, {-16, 9, 16, 9, 32}};
    HDC screen = GetDC(nullptr);
    for (const Case &c : cases) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, c.width, c.height);
        ASSERT_NE(bitmap, nullptr) << c.width << " x " << c.height;
        BITMAP info{};
        ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, c.made_width);
        EXPECT_EQ(info.bmHeight, c.made_height);
        EXPECT_EQ(info.bmBitsPixel, c.bits);
        DeleteObject(bitmap);
    }
    SetLastError(0);
    EXPECT_EQ(CreateCompatibleBitmap(screen, INT_MIN, 2), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    ReleaseDC(nullptr, screen);
}

// Every coordinate and extent at the ends of int and next to them (sums that overflow
// included), drawn through each call onto a small canvas: each call answers cleanly
// (StretchDIBits 0 or the height with its sign, a BOOL, the colour SetPixel sets). The platform's own arithmetic fails
// at some of these (Wine divides by zero), so they stay out of the comparison with it.
TEST_F(GdiAnswers, ExtremeCoordinatesGetCleanAnswers) {
    const int ends[] = {INT_MIN, INT_MIN + 1, -65536, -1, 0, 1, 3, 65535, 0x8000000, INT_MAX - 1, INT_MAX};
    std::mt19937 random(2932);
    auto pick = [&] { return ends[random() % (sizeof ends / sizeof ends[0])]; };
    HDC screen = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 8, 8), source = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc_, canvas), old_src = SelectObject(src, source);
    const DWORD pixels[6] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0F1E2D};
    const DWORD rops[] = {SRCCOPY, SRCINVERT, PATCOPY, BLACKNESS};
    const int modes[] = {COLORONCOLOR, HALFTONE, BLACKONWHITE};
    for (int round = 0; round < 4000; ++round) {
        int v[8];
        for (int &x : v) x = pick();
        const DWORD rop = rops[random() % 4];
        SetStretchBltMode(dc_, modes[random() % 3]);
        const LONG height = random() % 2 ? 2 : -2;
        BITMAPINFOHEADER header{sizeof header, 3, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " " << v[4] << " "
                                        << v[5] << " " << v[6] << " " << v[7] << " rop " << std::hex << rop);
        const int lines = StretchDIBits(dc_, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], pixels,
                                        reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS, rop);
        EXPECT_TRUE(lines == 0 || lines == 2 || lines == -2) << lines;
        if (height > 0 || rop == SRCCOPY) {
            EXPECT_GE(lines, 0);
        }
        const BOOL stretched = StretchBlt(dc_, v[0], v[1], v[2], v[3], src, v[4], v[5], v[6], v[7], rop);
        EXPECT_TRUE(stretched == TRUE || stretched == FALSE);
        const BOOL copied = BitBlt(dc_, v[0], v[1], v[2], v[3], src, v[4], v[5], rop);
        EXPECT_TRUE(copied == TRUE || copied == FALSE);
        EXPECT_TRUE(PatBlt(dc_, v[0], v[1], v[2], v[3], rop == SRCCOPY ? BLACKNESS : rop) || rop == SRCINVERT);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, static_cast<BYTE>(random() % 2 ? AC_SRC_ALPHA : 0)};
        const BOOL blended = AlphaBlend(dc_, v[0], v[1], v[2], v[3], src, v[4], v[5], v[6], v[7], blend);
        EXPECT_TRUE(blended == TRUE || blended == FALSE);
        const RECT r{v[0], v[1], v[2], v[3]};
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        const COLORREF set = SetPixel(dc_, v[4], v[5], RGB(1, 2, 3));
        EXPECT_EQ(set, RGB(1, 2, 3)) << "set inside the canvas or not";
    }
    SelectObject(dc_, old);
    SelectObject(src, old_src);
    DeleteDC(src);
    DeleteObject(canvas);
    DeleteObject(source);
}

}  // namespace

namespace {

// A 32-bit bitmap of the screen's format holding the given pixels, one row.
HBITMAP Row32(const std::vector<DWORD> &pixels, int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    BITMAPINFOHEADER h{sizeof h, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO *>(&h),
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

std::vector<DWORD> Read32(HBITMAP bitmap, int width, int height) {
    HDC screen = GetDC(nullptr);
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    BITMAPINFOHEADER h{sizeof h, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO *>(&h),
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

// Every one-pixel blend Wine recorded in alpha_pixels.txt, per-pixel and constant alpha:
// all four bytes, the sums past 255 of sources that are not premultiplied among them.
TEST_F(GdiAnswers, AlphaBlendPixelsAnswerAsWineRecorded) {
    std::ifstream recorded(SPLASH_PROBE_DIR "/alpha_pixels.txt");
    ASSERT_TRUE(recorded) << "alpha_pixels.txt";
    HDC src = CreateCompatibleDC(nullptr);
    int checked = 0;
    for (std::string line; std::getline(recorded, line);) {
        char kind[16];
        unsigned s, d, constant, answer, want;
        if (std::sscanf(line.c_str(), "%15s src %x dst %x constant %u -> %u %x", kind, &s, &d, &constant, &answer,
                        &want) != 6)
            continue;
        HBITMAP over = Row32({s}, 1, 1), under = Row32({d}, 1, 1);
        HGDIOBJ old_src = SelectObject(src, over), old_dst = SelectObject(dc_, under);
        const BYTE format = std::string(kind) == "perpixel" ? AC_SRC_ALPHA : 0;
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(constant), format};
        EXPECT_EQ(AlphaBlend(dc_, 0, 0, 1, 1, src, 0, 0, 1, 1, blend), static_cast<BOOL>(answer)) << line;
        SelectObject(src, old_src), SelectObject(dc_, old_dst);
        EXPECT_EQ(Read32(under, 1, 1)[0], want) << line;
        DeleteObject(over), DeleteObject(under);
        ++checked;
    }
    EXPECT_EQ(checked, 1765);
    DeleteDC(src);
}

// A stretch keeps the source pixels StretchBlt keeps in COLORONCOLOR: the last of a
// shrinking group along a row, the first down a column.
TEST_F(GdiAnswers, StretchedAlphaBlendKeepsThePixelsWineKept) {
    std::ifstream recorded(SPLASH_PROBE_DIR "/alpha_pixels.txt");
    ASSERT_TRUE(recorded) << "alpha_pixels.txt";
    HDC src = CreateCompatibleDC(nullptr);
    int checked = 0;
    for (std::string line; std::getline(recorded, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // recorded with CRLF
        char axis[16];
        int n, from, onto, used = 0;
        if (std::sscanf(line.c_str(), "stretch %15s %d from %d onto %d ->%n", axis, &n, &from, &onto, &used) != 4)
            continue;
        const bool row = std::string(axis) == "row";
        std::vector<DWORD> pixels(64);
        for (int i = 0; i < n; ++i) pixels[static_cast<size_t>(i)] = static_cast<DWORD>(16 * i + 16);
        HBITMAP over = row ? Row32(pixels, 64, 1) : Row32(pixels, 1, 64);
        HBITMAP under = row ? Row32(std::vector<DWORD>(64), 64, 1) : Row32(std::vector<DWORD>(64), 1, 64);
        HGDIOBJ old_src = SelectObject(src, over), old_dst = SelectObject(dc_, under);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};
        if (row)
            AlphaBlend(dc_, 0, 0, onto, 1, src, from, 0, n - from, 1, blend);
        else
            AlphaBlend(dc_, 0, 0, 1, onto, src, 0, from, 1, n - from, blend);
        SelectObject(src, old_src), SelectObject(dc_, old_dst);
        const std::vector<DWORD> got = row ? Read32(under, 64, 1) : Read32(under, 1, 64);
        std::string shown;
        for (int i = 0; i < onto; ++i) {
            const DWORD v = got[static_cast<size_t>(i)] & 0xFF;
            shown += " " + std::to_string(v ? static_cast<int>(v / 16) - 1 : -1);
        }
        EXPECT_EQ(shown, line.substr(static_cast<size_t>(used))) << line;
        DeleteObject(over), DeleteObject(under);
        ++checked;
    }
    EXPECT_EQ(checked, 360);
    DeleteDC(src);
}
