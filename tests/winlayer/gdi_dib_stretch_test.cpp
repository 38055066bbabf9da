// StretchDIBits as Wine 8 draws it (probes 7 and 7b): the return value, source rows
// counted from the bottom of a bottom-up DIB, negative extents that mirror, source
// rectangles reaching outside the image, and the pixels RLE streams skip.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <windows.h>
#include <winlayer.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gdi32/gdi_private.h"

namespace {

using Grid = std::vector<std::string>;

class GdiDibStretch : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        dc = CreateCompatibleDC(nullptr);
        target = CreateBitmap(16, 12, 1, 32, nullptr);
        stock = SelectObject(dc, target);
    }
    void TearDown() override {
        SelectObject(dc, stock);
        DeleteObject(target);
        DeleteDC(dc);
        winlayer::Reset();
    }

    void Clear() { winlayer::gdi::LookupBitmap(target)->surface.Resize(16, 12, 0xFFFFFF); }

    // The destination's top-left w x h pixels: ".." for untouched white, else the code
    // the source pixel carries in its green byte (hex digits, `digits` of them).
    Grid Show(int w, int h, int digits = 2) {
        const winlayer::Surface &s = winlayer::gdi::LookupBitmap(target)->surface;
        Grid grid;
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) {
                const uint32_t p = s.Row(y)[x];
                char cell[8];
                if (p == 0xFFFFFF)
                    std::snprintf(cell, sizeof cell, "%s", digits == 2 ? ".." : ".");
                else
                    std::snprintf(cell, sizeof cell, digits == 2 ? "%02x" : "%x",
                                  (p >> 8) & (digits == 2 ? 0xFF : 0xF));
                row += (x ? " " : "") + std::string(cell);
            }
            grid.push_back(row);
        }
        return grid;
    }
    // True when nothing outside the top-left w x h pixels was drawn.
    bool RestUntouched(int w, int h) {
        const winlayer::Surface &s = winlayer::gdi::LookupBitmap(target)->surface;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if ((x >= w || y >= h) && s.Row(y)[x] != 0xFFFFFF) return false;
        return true;
    }

    HDC dc = nullptr;
    HBITMAP target = nullptr;
    HGDIOBJ stock = nullptr;
};

// A bottom-up 32-bit DIB whose pixels carry a code in their green byte.
struct CodedDib {
    BITMAPINFOHEADER header;
    std::vector<uint32_t> bits;
    CodedDib(int w, int h, uint32_t (*code)(int row_from_top, int col)) : bits(static_cast<size_t>(w * h)) {
        header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        for (int i = 0; i < w * h; ++i) bits[i] = 0x100010 | code(h - 1 - i / w, i % w) << 8;
    }
    const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(&header); }
};

struct Case {
    const char *what;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    int result;
    Grid drawn;  // the destination's top-left corner; everything else stays white
};

// The 4 x 4 probe: each pixel shows (row from the top)(column).
TEST_F(GdiDibStretch, FourByFourCasesAsWineDrewThem) {
    const CodedDib dib(4, 4, [](int row, int col) { return uint32_t(row * 16 + col); });
    const Grid normal = {"00 01 02 03", "10 11 12 13", "20 21 22 23", "30 31 32 33"};
    const Grid flipped = {"30 31 32 33", "20 21 22 23", "10 11 12 13", "00 01 02 03"};
    const Case cases[] = {
        {"1:1", 0, 0, 4, 4, 0, 0, 4, 4, 4, normal},
        {"twice the size",
         0,
         0,
         8,
         8,
         0,
         0,
         4,
         4,
         4,
         {"00 00 01 01 02 02 03 03", "00 00 01 01 02 02 03 03", "10 10 11 11 12 12 13 13", "10 10 11 11 12 12 13 13",
          "20 20 21 21 22 22 23 23", "20 20 21 21 22 22 23 23", "30 30 31 31 32 32 33 33", "30 30 31 31 32 32 33 33"}},
        {"negative source height from row 0", 0, 0, 4, 4, 0, 0, 4, -4, 0, {}},
        {"negative source height from row 3", 0, 0, 4, 4, 0, 3, 4, -4, 4, flipped},
        {"negative source height from row 4", 0, 0, 4, 4, 0, 4, 4, -4, 4, flipped},
        {"negative source height, enlarged", 0, 0, 8, 8, 0, 0, 4, -4, 0, {}},
        {"source width -1", 0, 0, 4, 4, 0, 0, -1, 4, 4, {"00 00 00 00", "10 10 10 10", "20 20 20 20", "30 30 30 30"}},
        {"source width -1 at column 3",
         0,
         0,
         4,
         4,
         3,
         0,
         -1,
         4,
         4,
         {"03 03 03 03", "13 13 13 13", "23 23 23 23", "33 33 33 33"}},
        {"source width -4 from column 4",
         0,
         0,
         4,
         4,
         4,
         0,
         -4,
         4,
         4,
         {".. 03 02 01", ".. 13 12 11", ".. 23 22 21", ".. 33 32 31"}},
        {"source width 0", 0, 0, 4, 4, 0, 0, 0, 4, 0, {}},
        {"source height 0", 0, 0, 4, 4, 0, 0, 4, 0, 0, {}},
        {"negative destination height",
         0,
         4,
         4,
         -4,
         0,
         0,
         4,
         4,
         4,
         {".. .. .. ..", flipped[0], flipped[1], flipped[2], flipped[3]}},
        {"negative destination width",
         4,
         0,
         -4,
         4,
         0,
         0,
         4,
         4,
         4,
         {".. 03 02 01 00", ".. 13 12 11 10", ".. 23 22 21 20", ".. 33 32 31 30"}},
        {"the bottom two rows", 0, 0, 4, 2, 0, 0, 4, 2, 4, {normal[2], normal[3]}},
        {"rows 2 and 3 from the bottom", 0, 0, 4, 2, 0, 2, 4, 2, 4, {normal[0], normal[1]}},
        {"source past the right edge",
         0,
         0,
         4,
         4,
         2,
         0,
         4,
         4,
         4,
         {"02 03 .. ..", "12 13 .. ..", "22 23 .. ..", "32 33 .. .."}},
        {"destination fully clipped", 100, 100, 4, 4, 0, 0, 4, 4, 4, {}},
        // Wine 8 also answers the height for an empty destination, drawing nothing.
        {"destination width 0", 0, 0, 0, 4, 0, 0, 4, 4, 4, {}},
        {"destination height 0", 0, 0, 4, 0, 0, 0, 4, 4, 4, {}},
        {"source fully outside", 0, 0, 4, 4, 20, 20, 4, 4, 0, {}},
        // Wine 8 draws column 0 at x = 3 here, but at x = 1 for the same cut on the other
        // side (source width -4 from column 4, above); the layer keeps the mirrored
        // mapping on both sides, so column 0 lands where the mapping puts it.
        {"source width -4 from column 0",
         0,
         0,
         4,
         4,
         0,
         0,
         -4,
         4,
         4,
         {"00 .. .. ..", "10 .. .. ..", "20 .. .. ..", "30 .. .. .."}},
    };
    for (const Case &c : cases) {
        Clear();
        EXPECT_EQ(StretchDIBits(dc, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, dib.bits.data(), dib.Info(),
                                DIB_RGB_COLORS, SRCCOPY),
                  c.result)
            << c.what;
        const int rows = static_cast<int>(c.drawn.size());
        const int cols = rows ? static_cast<int>((c.drawn[0].size() + 1) / 3) : 0;
        EXPECT_EQ(Show(cols, rows), c.drawn) << c.what;
        EXPECT_TRUE(RestUntouched(cols, rows)) << c.what;
    }
}

TEST_F(GdiDibStretch, PartlyOffTheDestination) {
    const CodedDib dib(4, 4, [](int row, int col) { return uint32_t(row * 16 + col); });
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 14, 10, 4, 4, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 4);
    const winlayer::Surface &s = winlayer::gdi::LookupBitmap(target)->surface;
    EXPECT_EQ(s.Row(10)[14], 0x100010u);
    EXPECT_EQ(s.Row(11)[15], 0x101110u);
}

// The 8 x 8 probe, vertical: each pixel shows its DIB row (0 = the bottom row), and
// the destination column is read from the top. A negative source height takes the rows
// below sy - 1 (sy - 2 downwards), sliding back inside the image when it reaches past it.
TEST_F(GdiDibStretch, NegativeSourceHeightsOnEightRows) {
    const CodedDib dib(8, 8, [](int row, int) { return uint32_t(7 - row); });
    struct Vertical {
        int sy, sh, result;
        std::string column;
    };
    const Vertical cases[] = {
        {0, -8, 0, ". . . . . . . ."},
        {1, -8, 0, ". . . . . . . ."},
        {2, -8, 8, "0 1 2 3 4 5 6 7"},
        {5, -8, 8, "0 1 2 3 4 5 6 7"},
        {9, -8, 8, "0 1 2 3 4 5 6 7"},
        {0, -2, 0, ". ."},
        {1, -2, 0, ". ."},
        {2, -2, 8, "0 1"},
        {3, -2, 8, "0 1"},
        {4, -2, 8, "1 2"},
        {9, -2, 8, "6 7"},
        {1, -1, 0, "."},
        {2, -1, 8, "0"},
        {7, -1, 8, "5"},
        {9, -1, 8, "7"},
        {0, 2, 8, "1 0"},
        {4, 2, 8, "5 4"},
        {6, 2, 8, "7 6"},
        {8, 2, 0, ". ."},
    };
    for (const Vertical &c : cases) {
        Clear();
        const int n = std::abs(c.sh);
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, n, 0, c.sy, 1, c.sh, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
                  c.result)
            << c.sy << "," << c.sh;
        std::string column;
        for (const std::string &cell : Show(1, n, 1)) column += (column.empty() ? "" : " ") + cell;
        EXPECT_EQ(column, c.column) << c.sy << "," << c.sh;
    }
}

// Horizontal: each pixel shows its column.
TEST_F(GdiDibStretch, NegativeSourceWidthsOnEightColumns) {
    const CodedDib dib(8, 8, [](int, int col) { return uint32_t(col); });
    struct Horizontal {
        int dw, sx, sw, result;
        std::string row;
    };
    const Horizontal cases[] = {
        {8, 7, -8, 8, "7 6 5 4 3 2 1 0"},
        {8, 8, -8, 8, ". 7 6 5 4 3 2 1"},
        {2, 1, -2, 8, "1 0"},
        {2, 7, -2, 8, "7 6"},
        {2, 8, -2, 8, ". 7"},
        {2, 9, -2, 0, ". ."},
        {1, 4, -1, 8, "4"},
        {1, 8, -1, 0, "."},
        {4, 0, -1, 8, "0 0 0 0"},
        {4, 4, -1, 8, "4 4 4 4"},
        {4, 8, -1, 0, ". . . ."},
        // Wine 8 draws these two on the opposite side (". . . . 3 2 1 0" and
        // "7 6 5 4 3 2 . ."), unlike the cut by one column above; the layer keeps each
        // column where the mirrored mapping puts it.
        {8, 3, -8, 8, "3 2 1 0 . . . ."},
        {8, 9, -8, 8, ". . 7 6 5 4 3 2"},
    };
    for (const Horizontal &c : cases) {
        Clear();
        EXPECT_EQ(
            StretchDIBits(dc, 0, 0, c.dw, 1, c.sx, 0, c.sw, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY),
            c.result)
            << c.sx << "," << c.sw;
        EXPECT_EQ(Show(c.dw, 1, 1)[0], c.row) << c.sx << "," << c.sw;
    }
}

// sy counts from the bottom row of a top-down DIB too, as the platform counts it
// (probes/dib_shrink.txt, shrink_past.txt): sy = 0, h = 2 is the bottom two rows.
TEST_F(GdiDibStretch, TopDownSourceCountsFromTheBottom) {
    CodedDib dib(4, 4, [](int row, int col) { return uint32_t((3 - row) * 16 + col); });
    dib.header.biHeight = -4;  // the same memory read top-down: memory row r is row r from the top
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 4);
    EXPECT_EQ(Show(4, 4), (Grid{"00 01 02 03", "10 11 12 13", "20 21 22 23", "30 31 32 33"}));
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 4);
    EXPECT_EQ(Show(4, 4), (Grid{"20 21 22 23", "20 21 22 23", "30 31 32 33", "30 31 32 33"}));
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 2, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 4);
    EXPECT_EQ(Show(4, 2), (Grid{"00 01 02 03", "10 11 12 13"}));
}

// Wine leaves the pixels an RLE stream skips untouched only when the whole image is
// drawn at its own size; every other draw (stretched, partial, mirrored) paints them
// in the colour of entry 0 (probes/rle_stretch.txt).
TEST_F(GdiDibStretch, RleSkippedPixelsTakeEntryZeroUnlessDrawnWholeAtItsOwnSize) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[3];
    } info{{sizeof(BITMAPINFOHEADER), 4, 2, 1, 8, BI_RLE8, 8, 0, 0, 3, 0},
           {{0, 0, 0, 0}, {0x10, 0x01, 0x10, 0}, {0x10, 0x02, 0x10, 0}}};
    const uint8_t stream[] = {2, 1, 0, 2, 1, 1, 1, 2};  // two of 1, delta to (3, 1), one of 2; no end
    const uint8_t complete[] = {2, 1, 0, 2, 1, 1, 1, 2, 0, 1};
    const auto *bmi = reinterpret_cast<BITMAPINFO *>(&info);
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, stream, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    EXPECT_EQ(Show(4, 2, 1), (Grid{". . . .", "1 1 . ."})) << "the top row never ended, so it is not drawn";
    info.header.biSizeImage = sizeof complete;
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 4, 2, complete, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    EXPECT_EQ(Show(4, 2, 1), (Grid{". . . 2", "1 1 . ."}));
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 4, 0, 0, 4, 2, complete, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
    EXPECT_EQ(Show(8, 4, 1), (Grid{"0 0 0 0 0 0 2 2", "0 0 0 0 0 0 2 2", "1 1 1 1 0 0 0 0", "1 1 1 1 0 0 0 0"}));
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 3, 0, -4, 2, 0, 0, 4, 2, complete, reinterpret_cast<BITMAPINFO *>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(Show(4, 2, 1), (Grid{"2 0 0 0", "0 0 1 1"})) << "mirrored";
    Clear();
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 1, 0, 3, 2, complete, bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(Show(3, 2, 1), (Grid{"0 0 2", "1 0 0"})) << "from the second column";
}

// Wine shrinks a DIB's rows in groups counted from its bottom row, of a top-down DIB
// too: 3 rows to 2 ANDs rows 0 and 1 (BLACKONWHITE) or keeps row 0 (COLORONCOLOR:
// "cc0ff0" in GetPixel's order), and keeps row 2 (probes/dib_shrink.txt).
TEST_F(GdiDibStretch, ShrinkingGroupsRowsFromTheBottom) {
    const uint32_t shown[3] = {0xF00FCC, 0x0FF0CC, 0x333333};
    const struct {
        int mode;
        uint32_t top, bottom;
    } cases[] = {{BLACKONWHITE, 0x0000CC, 0x333333}, {COLORONCOLOR, 0xF00FCC, 0x333333}};
    for (bool top_down : {false, true}) {
        BITMAPINFOHEADER header{sizeof header, 1, top_down ? -3 : 3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        uint32_t bits[3];
        for (int y = 0; y < 3; ++y) bits[top_down ? y : 2 - y] = shown[y];
        for (const auto &c : cases) {
            Clear();
            SetStretchBltMode(dc, c.mode);
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 2, 0, 0, 1, 3, bits, reinterpret_cast<BITMAPINFO *>(&header),
                                    DIB_RGB_COLORS, SRCCOPY),
                      3);
            const winlayer::Surface &s = winlayer::gdi::LookupBitmap(target)->surface;
            EXPECT_EQ(s.Row(0)[0], c.top) << "mode " << c.mode << (top_down ? " top-down" : " bottom-up");
            EXPECT_EQ(s.Row(1)[0], c.bottom) << "mode " << c.mode << (top_down ? " top-down" : " bottom-up");
        }
    }
}

// Shrinking without combining, Wine keeps source column ceil(((k + 1) S - (D - 1) / 2) / D) - 1
// for destination column k and row ceil(((k + 1) S - D / 2) / D) - 1 counted from the
// bottom, unlike StretchBlt's choice; a mirrored destination shows the same pixels in
// reverse. Rows and columns as Wine kept them (probes/shrink_pick.txt, rows shown top
// first), for bottom-up and top-down DIBs alike.
TEST_F(GdiDibStretch, ShrinkingKeepsThePixelsWineKeeps) {
    struct Shrink {
        int w, h, dw, dh;
        std::vector<int> rows, cols;
    };
    const Shrink cases[] = {
        {1, 3, 1, 2, {0, 2}, {0}},
        {5, 3, 3, 2, {0, 2}, {1, 2, 4}},
        {3, 3, 2, 2, {0, 2}, {1, 2}},
        {5, 3, 2, 2, {0, 2}, {2, 4}},
        {4, 3, 3, 2, {0, 2}, {0, 2, 3}},
        {10, 3, 3, 2, {0, 2}, {2, 6, 9}},
        {5, 4, 3, 3, {0, 1, 3}, {1, 2, 4}},
        {1, 5, 1, 2, {0, 3}, {0}},
        {1, 11, 1, 4, {0, 3, 6, 8}, {0}},
        {5, 16, 3, 11, {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15}, {1, 2, 4}},
        {16, 5, 11, 3, {0, 2, 3}, {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}},
        {5, 3, 7, 2, {0, 2}, {0, 1, 1, 2, 3, 3, 4}},  // enlarged across: as before
        {5, 3, -3, 2, {0, 2}, {4, 2, 1}},
        {1, 8, 1, -5, {6, 5, 3, 2, 0}, {0}},
    };
    for (bool top_down : {false, true}) {
        for (const Shrink &c : cases) {
            CodedDib dib(c.w, c.h, [](int row, int col) { return uint32_t(row * 16 + col); });
            if (top_down) {
                // The same rows stored top row first.
                std::vector<uint32_t> flipped;
                for (int r = c.h - 1; r >= 0; --r)
                    flipped.insert(flipped.end(), dib.bits.begin() + r * c.w, dib.bits.begin() + (r + 1) * c.w);
                dib.bits = flipped;
                dib.header.biHeight = -c.h;
            }
            const int w = std::abs(c.dw), h = std::abs(c.dh);
            Clear();
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, c.dw < 0 ? w - 1 : 0, c.dh < 0 ? h - 1 : 0, c.dw, c.dh, 0, 0, c.w, c.h, dib.bits.data(),
                          dib.Info(), DIB_RGB_COLORS, SRCCOPY);
            Grid expected;
            for (int row : c.rows) {
                std::string line;
                for (int col : c.cols) {
                    char cell[4];
                    std::snprintf(cell, sizeof cell, "%02x", row * 16 + col);
                    line += (line.empty() ? "" : " ") + std::string(cell);
                }
                expected.push_back(line);
            }
            EXPECT_EQ(Show(w, h), expected)
                << c.w << "x" << c.h << " to " << c.dw << "x" << c.dh << (top_down ? " top-down" : " bottom-up");
        }
    }
}

// A shrunk source that runs past the image: Wine keeps the pixels the whole rectangle
// would keep and draws each destination pixel whose group of source pixels meets the
// image, a kept pixel past the image moved to its last one (probes/shrink_past.txt).
TEST_F(GdiDibStretch, ShrinkingASourcePastTheImage) {
    const CodedDib across(3, 1, [](int, int col) { return uint32_t(col); });
    const CodedDib down(1, 3, [](int row, int) { return uint32_t(row); });
    struct Past {
        bool vertical;
        int d, s0, s;
        std::string shown;  // destination pixels, left to right or top to bottom
    };
    const Past cases[] = {
        {false, 2, 0, 4, "1 2"},
        {false, 3, 0, 4, "0 2 ."},
        {false, 1, 0, 7, "2"},
        {false, 4, 0, 9, "1 2 . ."},
        {false, 7, 0, 9, "0 2 . . . . ."},
        {false, 5, 0, 6, "0 1 2 . ."},
        {false, 2, -1, 4, "0 2"},
        {false, 3, -2, 5, ". 0 2"},
        {false, 5, -4, 7, ". . . 1 2"},
        {true, 2, 0, 4, "0 1"},
        {true, 3, 0, 4, ". 0 2"},
        {true, 4, 0, 5, ". 0 1 2"},
        {true, 4, 0, 9, ". . 0 1"},
        {true, 1, 0, 9, "0"},
        {true, 2, -1, 4, "0 2"},
        {true, 3, -1, 4, "0 1 ."},
        {true, 5, -4, 7, "0 1 . . ."},
    };
    for (const Past &c : cases) {
        Clear();
        SetStretchBltMode(dc, COLORONCOLOR);
        if (c.vertical)
            StretchDIBits(dc, 0, 0, 1, c.d, 0, c.s0, 1, c.s, down.bits.data(), down.Info(), DIB_RGB_COLORS, SRCCOPY);
        else
            StretchDIBits(dc, 0, 0, c.d, 1, c.s0, 0, c.s, 1, across.bits.data(), across.Info(), DIB_RGB_COLORS,
                          SRCCOPY);
        const Grid grid = Show(c.vertical ? 1 : c.d, c.vertical ? c.d : 1, 1);
        std::string shown;
        for (const std::string &cell : grid) shown += (shown.empty() ? "" : " ") + cell;
        EXPECT_EQ(shown, c.shown) << (c.vertical ? "down " : "across ") << c.s0 << "+" << c.s << " to " << c.d;
        EXPECT_TRUE(RestUntouched(c.vertical ? 1 : c.d, c.vertical ? c.d : 1));
    }
}

// Where Wine paints skipped pixels itself, a BI_RLE4 run ending on an odd column paints
// the next column too, in the next colour of its pair, and a stream that breaks off
// shows the pixels of its unfinished row; drawn whole at its own size, neither
// (probes/rle_edges.txt, each string a row, bottom row first).
TEST_F(GdiDibStretch, RleEdgesWhereSkippedPixelsArePainted) {
    struct Edge {
        const char *what;
        int bits, w;
        std::vector<uint8_t> stream;
        std::string whole, stretched;
    };
    const Edge cases[] = {
        {"rle4 run 3, eol", 4, 6, {3, 0x12, 0, 0, 2, 0x34, 0, 1}, "121... 34....", "112211220000 334400000000"},
        {"rle4 run 2 from column 1",
         4,
         6,
         {0, 2, 1, 0, 2, 0x12, 0, 0, 2, 0x34, 0, 1},
         ".12... 34....",
         "001122110000 334400000000"},
        {"rle4 run 3 from column 1",
         4,
         6,
         {0, 2, 1, 0, 3, 0x12, 0, 0, 2, 0x34, 0, 1},
         ".121.. 34....",
         "001122110000 334400000000"},
        {"rle4 absolute run of 3",
         4,
         6,
         {0, 3, 0x12, 0x30, 0, 0, 2, 0x34, 0, 1},
         "123... 34....",
         "112233000000 334400000000"},
        {"rle4 run 3, run 2 over",
         4,
         6,
         {3, 0x12, 2, 0x34, 0, 0, 2, 0x56, 0, 1},
         "12134. 56....",
         "112211334433 556600000000"},
        {"rle8 no end", 8, 4, {2, 3, 0, 0, 1, 4}, "33.. ....", "33330000 44000000"},
        {"rle8 absolute run cut", 8, 4, {2, 3, 0, 0, 1, 4, 0, 6, 1, 2}, "33.. ....", "33330000 44000000"},
        {"rle8 absolute run cut alone", 8, 4, {2, 3, 0, 0, 0, 6, 1, 2}, "33.. ....", "33330000 00000000"},
        {"rle4 run 3, no end", 4, 6, {2, 0x77, 0, 0, 3, 0x12}, "77.... ......", "777700000000 112211220000"},
    };
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[16];
    } info{};
    for (int k = 0; k < 16; ++k) info.colors[k] = RGBQUAD{0x10, static_cast<BYTE>(k), 0x10, 0};
    for (const Edge &c : cases) {
        info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                       c.w,
                                       2,
                                       1,
                                       static_cast<WORD>(c.bits),
                                       static_cast<DWORD>(c.bits == 4 ? BI_RLE4 : BI_RLE8),
                                       static_cast<DWORD>(c.stream.size()),
                                       0,
                                       0,
                                       16,
                                       0};
        for (int zoom : {1, 2}) {
            Clear();
            StretchDIBits(dc, 0, 0, c.w * zoom, 2, 0, 0, c.w, 2, c.stream.data(), reinterpret_cast<BITMAPINFO *>(&info),
                          DIB_RGB_COLORS, SRCCOPY);
            const Grid grid = Show(c.w * zoom, 2, 1);
            std::string rows;
            for (int y = 1; y >= 0; --y) {
                std::string row = grid[y];
                row.erase(std::remove(row.begin(), row.end(), ' '), row.end());
                rows += (y == 1 ? "" : " ") + row;
            }
            EXPECT_EQ(rows, zoom == 1 ? c.whole : c.stretched) << c.what << (zoom == 1 ? ", whole" : ", stretched");
        }
    }
}

// A draw reads only the rows it shows: the bits handed over may stop after them, as the
// probe of rows kept and combined hands over the top two rows of a three-row image
// (probes/dib_shrink.c). Here the rows past them lie on a page that cannot be read.
TEST_F(GdiDibStretch, DrawsReadOnlyTheRowsTheyShow) {
    const long page = sysconf(_SC_PAGESIZE);
    void *mapping =
        mmap(nullptr, 2 * static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t *>(mapping) + page, static_cast<size_t>(page), PROT_NONE), 0);
    // Two stored rows of a 4 x 4 32-bit image, ending where the unreadable page begins.
    auto *bits = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(mapping) + page - 2 * 16);
    for (int i = 0; i < 8; ++i) bits[i] = 0x100010 | uint32_t(i / 4 * 16 + i % 4) << 8;
    for (bool top_down : {false, true}) {
        const BITMAPINFOHEADER header{sizeof header, 4, top_down ? -4 : 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // Stored rows 0 and 1: the bottom two of a bottom-up image (sy 0), the top two of a
        // top-down one (sy 2: sy counts from the bottom row of either).
        const int sy = top_down ? 2 : 0;
        const Grid shown = top_down ? Grid{"00 01 02 03", "10 11 12 13"} : Grid{"10 11 12 13", "00 01 02 03"};
        for (int mode : {BLACKONWHITE, COLORONCOLOR, WHITEONBLACK}) {
            SetStretchBltMode(dc, mode);
            Clear();
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, sy, 4, 2, bits, reinterpret_cast<const BITMAPINFO *>(&header),
                                    DIB_RGB_COLORS, SRCCOPY),
                      4);
            EXPECT_EQ(Show(4, 2), shown) << "mode " << mode << (top_down ? " top-down" : " bottom-up");
            Clear();
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 6, 0, sy, 4, 2, bits, reinterpret_cast<const BITMAPINFO *>(&header),
                                    DIB_RGB_COLORS, SRCCOPY),
                      4);
            EXPECT_EQ(Show(8, 6)[5].substr(0, 5), shown[1].substr(0, 2) + " " + shown[1].substr(0, 2))
                << "enlarged, mode " << mode;
            Clear();
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 1, 0, sy, 4, 2, bits, reinterpret_cast<const BITMAPINFO *>(&header),
                                    DIB_RGB_COLORS, SRCCOPY),
                      4)
                << "shrunk, mode " << mode;
        }
    }
    munmap(mapping, 2 * static_cast<size_t>(page));
}

TEST_F(GdiDibStretch, FailuresReturnZero) {
    const CodedDib dib(4, 4, [](int, int) { return 1u; });
    winlayer::FailCall("StretchDIBits", 1);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 4);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 4, 4, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, nullptr, dib.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, 0x00123456), 0)
        << "a raster operation the layer does not carry out";
    const auto &log = winlayer::CallLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("StretchDIBits(0x", 0), 0u);
}

}  // namespace
