// The blits: StretchBlt's source mapping for the greeting's two sizes (as Wine maps
// 192 x 560 onto 251 x 692 and 156 x 432), combining by stretch mode, raster
// operations, mirroring, clipping, PatBlt's negative extents and monochrome targets.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "gdi32/gdi_private.h"

namespace {

class GdiBlit : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

// The documented mappings, written out independently of the layer's code.
// Enlarging: destination d shows source ceil((d + 0.5) * S / D) - 1.
int EnlargedSource(int d, int S, int D) {
    int numerator = (2 * d + 1) * S, denominator = 2 * D;
    return (numerator + denominator - 1) / denominator - 1;
}
// Shrinking: source s lands on destination ceil((s + 0.5) * D / S) - 1, a centre on the
// edge of two destination pixels going to the lower one (probes/stretch_groups.txt).
std::vector<std::vector<int>> ShrinkGroups(int S, int D) {
    std::vector<std::vector<int>> groups(D);
    for (int s = 0; s < S; ++s) groups[((2 * s + 1) * D + 2 * S - 1) / (2 * S) - 1].push_back(s);
    return groups;
}

uint32_t Code(int x, int y) { return static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x); }

TEST_F(GdiBlit, DefaultModeIsBlackOnWhiteAndModesReturnThePrevious) {
    Canvas canvas(2, 2);
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 10, 10}});
    for (HDC dc : {canvas.dc, screen}) {
        EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
        EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
        EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
        EXPECT_EQ(SetStretchBltMode(dc, 5), 0);
        EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), COLORONCOLOR);
        EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
    }
    EXPECT_EQ(SetStretchBltMode(nullptr, COLORONCOLOR), 0);
    winlayer::gdi::DeleteScreenDC(screen);
}

TEST_F(GdiBlit, EnlargingTheGreetingPicksTheNearestSourcePixel) {
    Canvas source(192, 560, Code);
    Canvas dest(251, 692);
    // The values Wine showed, ties going down.
    EXPECT_EQ(EnlargedSource(125, 192, 251), 95);
    for (auto [d, s] : {std::pair{86, 69}, {259, 209}, {432, 349}, {605, 489}})
        EXPECT_EQ(EnlargedSource(d, 560, 692), s);
    const int wine_x[] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 10, 11, 11, 12, 13, 14, 14};
    for (int d = 0; d < 20; ++d) EXPECT_EQ(EnlargedSource(d, 192, 251), wine_x[d]);

    for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
        SetStretchBltMode(dest.dc, mode);
        dest.Fill([](int, int) { return 0xFFFFFFu; });
        ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 251, 692, source.dc, 0, 0, 192, 560, SRCCOPY));
        int wrong = 0;
        for (int y = 0; y < 692; ++y)
            for (int x = 0; x < 251; ++x)
                if (dest.At(x, y) != Code(EnlargedSource(x, 192, 251), EnlargedSource(y, 560, 692))) ++wrong;
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
}

TEST_F(GdiBlit, ShrinkingTheGreetingAndsEachGroupOfSourcePixels) {
    Canvas source(192, 560, [](int x, int y) { return 0xFFFFFFu ^ (1u << (x % 12)) ^ (1u << (12 + y % 12)); });
    Canvas dest(156, 432);
    ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 156, 432, source.dc, 0, 0, 192, 560, SRCCOPY));
    const auto columns = ShrinkGroups(192, 156);
    const auto rows = ShrinkGroups(560, 432);
    // The first groups as Wine formed them.
    EXPECT_EQ(columns[2], (std::vector<int>{2, 3}));
    EXPECT_EQ(columns[6], (std::vector<int>{7, 8}));
    EXPECT_EQ(rows[1], (std::vector<int>{1, 2}));
    EXPECT_EQ(rows[5], (std::vector<int>{6, 7}));
    int wrong = 0;
    for (int y = 0; y < 432; ++y) {
        for (int x = 0; x < 156; ++x) {
            uint32_t expected = 0xFFFFFF;
            for (int sy : rows[y])
                for (int sx : columns[x]) expected &= source.At(sx, sy);
            if (dest.At(x, y) != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GdiBlit, StripesShrinkToTheCombinationsWineCounted) {
    const uint32_t A = 0xF00FCC, B = 0x0FF0CC;
    struct Case {
        bool by_column;
        int mode;
        uint32_t mixed;
        int mixed_count;
    } cases[] = {{true, BLACKONWHITE, A & B, 15552},
                 {false, BLACKONWHITE, A & B, 19968},
                 {true, WHITEONBLACK, A | B, 15552},
                 {true, COLORONCOLOR, A & B, 0}};
    for (const Case &c : cases) {
        Canvas source(192, 560, [&](int x, int y) { return ((c.by_column ? x : y) % 2) ? B : A; });
        Canvas dest(156, 432);
        SetStretchBltMode(dest.dc, c.mode);
        StretchBlt(dest.dc, 0, 0, 156, 432, source.dc, 0, 0, 192, 560, SRCCOPY);
        int mixed = 0, other = 0;
        for (int y = 0; y < 432; ++y)
            for (int x = 0; x < 156; ++x) {
                uint32_t v = dest.At(x, y);
                if (v == c.mixed)
                    ++mixed;
                else if (v != A && v != B)
                    ++other;
            }
        EXPECT_EQ(mixed, c.mixed_count) << "mode " << c.mode << (c.by_column ? " columns" : " rows");
        EXPECT_EQ(other, 0);
    }
}

TEST_F(GdiBlit, DeletingScansKeepsTheLastColumnAndTheFirstRowOfEachGroup) {
    Canvas source(192, 560, Code);
    const auto columns = ShrinkGroups(192, 156);
    const auto rows = ShrinkGroups(560, 432);
    for (int mode : {STRETCH_DELETESCANS}) {
        Canvas dest(156, 432);
        SetStretchBltMode(dest.dc, mode);
        StretchBlt(dest.dc, 0, 0, 156, 432, source.dc, 0, 0, 192, 560, SRCCOPY);
        const int wine_x[] = {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13};
        const int wine_y[] = {0, 1, 3, 4, 5, 6, 8, 9, 10, 12};
        for (int d = 0; d < 11; ++d) EXPECT_EQ(dest.At(d, 0), Code(wine_x[d], 0)) << d;
        for (int d = 0; d < 10; ++d) EXPECT_EQ(dest.At(0, d), Code(0, wine_y[d])) << d;
        int wrong = 0;
        for (int y = 0; y < 432; ++y)
            for (int x = 0; x < 156; ++x)
                if (dest.At(x, y) != Code(columns[x].back(), rows[y].front())) ++wrong;
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
}

// The greeting's paint: the picture stretched to the window's outer size from the
// client origin of a bordered child, the strip past the client area clipped.
TEST_F(GdiBlit, GreetingPaintIsTheEnlargementClippedToTheClientArea) {
    winlayer::SetScreenSize(1024, 768);
    Canvas source(192, 560, Code);
    HDC paint = winlayer::gdi::CreateScreenDC(POINT{387, 39}, {RECT{387, 39, 636, 729}});
    EXPECT_TRUE(StretchBlt(paint, 0, 0, 251, 692, source.dc, 0, 0, 192, 560, SRCCOPY));
    int wrong = 0;
    for (int y = 0; y < 690; ++y)
        for (int x = 0; x < 249; ++x)
            if (winlayer::ScreenPixel(387 + x, 39 + y) !=
                Code(EnlargedSource(x, 192, 251), EnlargedSource(y, 560, 692)))
                ++wrong;
    EXPECT_EQ(wrong, 0);
    for (auto [x, y] : {std::pair{636, 39}, {637, 100}, {400, 729}, {386, 39}, {387, 38}})
        EXPECT_EQ(winlayer::ScreenPixel(x, y), 0u) << x << "," << y;
    winlayer::gdi::DeleteScreenDC(paint);
}

TEST_F(GdiBlit, WhiteOnBlackKeepsAThinWhiteLine) {
    Canvas source(8, 1, [](int x, int) { return x == 5 ? 0xFFFFFFu : 0u; });
    for (auto [mode, survives] : {std::pair{WHITEONBLACK, true}, {BLACKONWHITE, false}}) {
        Canvas dest(2, 1, [](int, int) { return 0x123456u; });
        SetStretchBltMode(dest.dc, mode);
        StretchBlt(dest.dc, 0, 0, 2, 1, source.dc, 0, 0, 8, 1, SRCCOPY);
        EXPECT_EQ(dest.At(1, 0), survives ? 0xFFFFFFu : 0u) << mode;
        EXPECT_EQ(dest.At(0, 0), 0u);
    }
}

TEST_F(GdiBlit, RasterOperations) {
    // Wine combines all 32 bits of colour pixels, the fourth byte too (probes/rops.txt
    // used these values).
    const uint32_t S = 0x80A0B0C0, D = 0x40102030, P = 0x112233;
    struct Case {
        DWORD rop;
        uint32_t result;
    } cases[] = {{SRCCOPY, S},         {SRCPAINT, S | D}, {SRCAND, S & D},         {SRCINVERT, S ^ D},
                 {SRCERASE, S & ~D},   {NOTSRCCOPY, ~S},  {NOTSRCERASE, ~(S | D)}, {MERGECOPY, P & S},
                 {MERGEPAINT, ~S | D}, {PATCOPY, P},      {PATPAINT, P | ~S | D},  {PATINVERT, P ^ D},
                 {DSTINVERT, ~D},      {BLACKNESS, 0},    {WHITENESS, 0xFFFFFFFF}};
    Canvas source(1, 1, [&](int, int) { return S; });
    Canvas dest(1, 1);
    HBRUSH brush = CreateSolidBrush(winlayer::gdi::ColorrefFromRgb(P));
    HGDIOBJ old_brush = SelectObject(dest.dc, brush);
    for (const Case &c : cases) {
        dest.Fill([&](int, int) { return D; });
        EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 1, 1, source.dc, 0, 0, c.rop)) << std::hex << c.rop;
        EXPECT_EQ(dest.At(0, 0), c.result) << std::hex << c.rop;
    }
    dest.Fill([&](int, int) { return D; });
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 1, 1, source.dc, 0, 0, 0x00AA0029)) << "an operation the layer lacks";
    EXPECT_FALSE(StretchBlt(dest.dc, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, SRCCOPY)) << "no source";
    EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, BLACKNESS)) << "no source needed";
    EXPECT_EQ(dest.At(0, 0), 0u);
    SelectObject(dest.dc, old_brush);
    DeleteObject(brush);
}

TEST_F(GdiBlit, NegativeExtentsMirror) {
    Canvas source(4, 2, [](int x, int y) { return Code(x + 1, y); });
    struct Case {
        int dx, dw, sx, sw;
        uint32_t row[4];  // destination row 0, 0xFFFFFF where nothing was drawn
    } cases[] = {
        {0, 4, 0, 4, {Code(1, 0), Code(2, 0), Code(3, 0), Code(4, 0)}},
        {3, -4, 0, 4, {Code(4, 0), Code(3, 0), Code(2, 0), Code(1, 0)}},
        {0, 4, 3, -4, {Code(4, 0), Code(3, 0), Code(2, 0), Code(1, 0)}},
        {3, -4, 3, -4, {Code(1, 0), Code(2, 0), Code(3, 0), Code(4, 0)}},
        {0, 4, 4, -4, {0xFFFFFF, Code(4, 0), Code(3, 0), Code(2, 0)}},  // column 4 lies off the source
    };
    for (const Case &c : cases) {
        Canvas dest(4, 1);
        SetStretchBltMode(dest.dc, COLORONCOLOR);
        EXPECT_TRUE(StretchBlt(dest.dc, c.dx, 0, c.dw, 1, source.dc, c.sx, 0, c.sw, 1, SRCCOPY));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dest.At(x, 0), c.row[x]) << c.dx << "," << c.dw << "," << c.sx << "," << c.sw;
    }
    Canvas flipped(1, 2);
    StretchBlt(flipped.dc, 0, 1, 1, -2, source.dc, 0, 0, 1, 2, SRCCOPY);
    EXPECT_EQ(flipped.At(0, 0), Code(1, 1));
    EXPECT_EQ(flipped.At(0, 1), Code(1, 0));
}

TEST_F(GdiBlit, BlitsAreClippedToTheSurfaceAndTheVisibleRegion) {
    Canvas source(4, 4, [](int x, int y) { return Code(x, y); });
    Canvas dest(3, 3);
    EXPECT_TRUE(BitBlt(dest.dc, -2, -2, 4, 4, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.At(0, 0), Code(2, 2));
    EXPECT_EQ(dest.At(1, 1), Code(3, 3));
    EXPECT_EQ(dest.At(2, 2), 0xFFFFFFu);

    winlayer::SetScreenSize(40, 30);
    HDC window = winlayer::gdi::CreateScreenDC(POINT{10, 10}, {RECT{10, 10, 12, 12}});
    EXPECT_TRUE(StretchBlt(window, 0, 0, 4, 4, source.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(winlayer::ScreenPixel(11, 11), Code(1, 1));
    EXPECT_EQ(winlayer::ScreenPixel(12, 10), 0u) << "outside the visible region";
    EXPECT_EQ(winlayer::ScreenPixel(10, 12), 0u);
    // Reading back from a screen DC reads the screen.
    Canvas readback(2, 2);
    EXPECT_TRUE(BitBlt(readback.dc, 0, 0, 2, 2, window, 0, 0, SRCCOPY));
    EXPECT_EQ(readback.At(1, 0), Code(1, 0));
    winlayer::gdi::DeleteScreenDC(window);
}

TEST_F(GdiBlit, HugeExtentsVisitOnlyWhatIsOnTheSurfaces) {
    Canvas source(2, 2, [](int x, int y) { return Code(x, y); });
    Canvas dest(4, 4);
    EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, 2000000000, 2000000000, source.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(dest.At(3, 3), Code(0, 0));
    SetStretchBltMode(dest.dc, WHITEONBLACK);
    EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, 1, 1, source.dc, 0, 0, 2000000000, 2000000000, SRCCOPY));
    EXPECT_EQ(dest.At(0, 0), Code(0, 0) | Code(1, 0) | Code(0, 1) | Code(1, 1));
    EXPECT_TRUE(StretchBlt(dest.dc, 3, 3, INT_MIN, INT_MIN, source.dc, 1, 1, INT_MIN, INT_MIN, SRCCOPY));
    EXPECT_TRUE(PatBlt(dest.dc, INT_MAX, INT_MAX, INT_MIN, INT_MIN, BLACKNESS));
    EXPECT_EQ(dest.At(0, 0), 0u);
    EXPECT_TRUE(PatBlt(dest.dc, -1000000000, -1000000000, 2000000000, 2000000000, WHITENESS));
    EXPECT_EQ(dest.At(3, 3), 0xFFFFFFFFu);
}

TEST_F(GdiBlit, BlitOntoItsOwnSurfaceReadsTheOriginal) {
    Canvas canvas(4, 1, [](int x, int) { return Code(x, 0); });
    EXPECT_TRUE(BitBlt(canvas.dc, 1, 0, 3, 1, canvas.dc, 0, 0, SRCCOPY));
    for (int x = 1; x < 4; ++x) EXPECT_EQ(canvas.At(x, 0), Code(x - 1, 0));
}

TEST_F(GdiBlit, MonochromeTargetsAndSources) {
    Canvas colour(3, 1, [](int x, int) { return x == 0 ? 0xFFFFFFu : x == 1 ? 0xFF0000u : 0xFEFEFEu; });
    Canvas mono(3, 1, nullptr, 1);
    mono.Fill([](int, int) { return 0u; });
    EXPECT_TRUE(BitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(mono.At(0, 0), 0xFFFFFFu) << "the background colour becomes white";
    EXPECT_EQ(mono.At(1, 0), 0u);
    EXPECT_EQ(mono.At(2, 0), 0u);
    Canvas back(3, 1, [](int, int) { return 0x123456u; });
    EXPECT_TRUE(BitBlt(back.dc, 0, 0, 3, 1, mono.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(back.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(back.At(1, 0), 0u);
    EXPECT_TRUE(PatBlt(mono.dc, 0, 0, 3, 1, DSTINVERT));
    EXPECT_EQ(mono.At(0, 0), 0u);
    EXPECT_EQ(mono.At(1, 0), 0xFFFFFFu);
}

// The pixels of an 8 x 8 white canvas that a PatBlt blackened, as a rectangle.
RECT Blackened(Canvas &canvas) {
    RECT r{100, 100, -1, -1};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (canvas.At(x, y) == 0) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST_F(GdiBlit, PatBltNormalisesNegativeExtentsAsWineDoes) {
    struct Case {
        int x, y, w, h;
        RECT filled;  // {100, 100, -1, -1}: nothing
    } cases[] = {
        {5, 4, -3, -2, {3, 3, 6, 5}},     {5, 2, -3, 2, {3, 2, 6, 4}},
        {2, 4, 3, -2, {2, 3, 5, 5}},      {2, 2, -1, -1, {2, 2, 3, 3}},
        {2, 2, 0, 2, {100, 100, -1, -1}}, {-3, 6, 20, 20, {0, 6, 8, 8}},  // clipped to the surface
    };
    for (DWORD rop : {BLACKNESS, PATCOPY}) {
        for (const Case &c : cases) {
            Canvas canvas(8, 8);
            SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
            EXPECT_TRUE(PatBlt(canvas.dc, c.x, c.y, c.w, c.h, rop));
            RECT r = Blackened(canvas);
            EXPECT_EQ(r.left, c.filled.left) << c.x << "," << c.y << "," << c.w << "," << c.h;
            EXPECT_EQ(r.top, c.filled.top);
            EXPECT_EQ(r.right, c.filled.right);
            EXPECT_EQ(r.bottom, c.filled.bottom);
            int count = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) count += canvas.At(x, y) == 0;
            EXPECT_EQ(count, r.right > r.left ? (r.right - r.left) * (r.bottom - r.top) : 0);
        }
    }
}

TEST_F(GdiBlit, PatBltOperationsUseTheSelectedBrush) {
    Canvas canvas(2, 1, [](int x, int) { return x ? 0x0000FFu : 0x00FF00u; });
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0, 0));
    SelectObject(canvas.dc, brush);
    EXPECT_TRUE(PatBlt(canvas.dc, 0, 0, 1, 1, PATINVERT));
    EXPECT_EQ(canvas.At(0, 0), 0xFFFF00u);
    EXPECT_TRUE(PatBlt(canvas.dc, 1, 0, 1, 1, PATCOPY));
    EXPECT_EQ(canvas.At(1, 0), 0xFF0000u);
    EXPECT_TRUE(PatBlt(canvas.dc, 0, 0, 2, 1, WHITENESS));
    EXPECT_EQ(canvas.At(1, 0), 0xFFFFFFFFu) << "the fourth byte too (probes/rops.txt)";
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(canvas.dc, 0, 0, 2, 1, PATCOPY)) << "a hollow brush paints nothing";
    EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(PatBlt(canvas.dc, 0, 0, 2, 1, SRCCOPY)) << "PatBlt has no source";
    EXPECT_FALSE(PatBlt(nullptr, 0, 0, 2, 1, BLACKNESS));
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

// The recorded answers of probes/mono_brush.c: the 8 x 8 pattern lines ("COLORREF row0 ...
// row7 count"), and each drawing's rows of 0 and 1 under its label.
struct MonoBrushProbe {
    struct Pattern {
        COLORREF colour;
        uint8_t rows[8];
    };
    std::vector<Pattern> patterns;
    std::map<std::string, std::vector<std::string>> drawings;
};

MonoBrushProbe ReadMonoBrushProbe() {
    MonoBrushProbe probe;
    std::ifstream in(SPLASH_PROBE_DIR "/mono_brush.txt");
    std::string line, label;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // Wine wrote the lines with CR LF
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (w.size() == 10 && w[0].size() == 6) {
            MonoBrushProbe::Pattern p{static_cast<COLORREF>(std::stoul(w[0], nullptr, 16)), {}};
            for (int i = 0; i < 8; ++i) p.rows[i] = static_cast<uint8_t>(std::stoul(w[1 + i], nullptr, 16));
            probe.patterns.push_back(p);
        } else if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && !label.empty()) {
            probe.drawings[label].push_back(line.substr(2));
        } else {
            label = line;
        }
    }
    return probe;
}

std::vector<std::string> RowsOf(Canvas &canvas) {
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.height; ++y) {
        std::string row;
        for (int x = 0; x < canvas.width; ++x) row += canvas.At(x, y) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// A solid brush on a 1-bit bitmap is an 8 x 8 ordered dither of its grey level, counted
// from the bitmap's top left corner, in PatBlt, FillRect and the pattern of every raster
// operation: Wine's patterns for 1,536 colours and its drawings, pixel for pixel.
TEST_F(GdiBlit, SolidBrushesAreDitheredOnMonochromeBitmaps) {
    const MonoBrushProbe probe = ReadMonoBrushProbe();
    ASSERT_EQ(probe.patterns.size(), 256u * 4 + 512) << "the recorded patterns";
    Canvas cell(8, 8, nullptr, 1);
    for (const auto &p : probe.patterns) {
        HBRUSH brush = CreateSolidBrush(p.colour);
        HGDIOBJ previous = SelectObject(cell.dc, brush);
        ASSERT_TRUE(PatBlt(cell.dc, 0, 0, 8, 8, PATCOPY));
        for (int y = 0; y < 8; ++y) {
            uint8_t row = 0;
            for (int x = 0; x < 8; ++x) row = static_cast<uint8_t>(row << 1 | (cell.At(x, y) ? 1 : 0));
            ASSERT_EQ(row, p.rows[y]) << std::hex << "colour " << p.colour << ", row " << y;
        }
        SelectObject(cell.dc, previous);
        DeleteObject(brush);
    }

    Canvas odd(13, 11, nullptr, 1);
    Canvas source(16, 8, [](int x, int) { return (x / 4) % 2 ? 0xFFFFFFu : 0u; });
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[2];
        DWORD rows[8];
    } dib = {{sizeof(BITMAPINFOHEADER), 16, 8, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
             {{0, 0, 0, 0}, {255, 255, 255, 0}},
             {0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F}};
    auto white = [&] { odd.Fill([](int, int) { return 0xFFFFFFu; }); };
    auto stripes = [&] { odd.Fill([](int, int y) { return y % 2 ? 0u : 0xFFFFFFu; }); };
    HBRUSH dark = CreateSolidBrush(RGB(0x30, 0x30, 0x30)), grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    std::vector<std::pair<std::string, std::function<void()>>> drawings = {
        {"13x11 bitmap, 303030 PATCOPY at 3,2 9x8", [&] { white(), PatBlt(odd.dc, 3, 2, 9, 8, PATCOPY); }},
        {"13x11 bitmap, 303030 PATCOPY whole", [&] { PatBlt(odd.dc, 0, 0, 13, 11, PATCOPY); }},
        {"13x11 black, 303030 PATINVERT",
         [&] { PatBlt(odd.dc, 0, 0, 13, 11, BLACKNESS), PatBlt(odd.dc, 0, 0, 13, 11, PATINVERT); }},
        {"white, 303030 PATCOPY at 5,4 -4x-3", [&] { white(), PatBlt(odd.dc, 5, 4, -4, -3, PATCOPY); }},
        {"white, FillRect 2,1-10,9 with the 303030 brush", [&] {
             const RECT r{2, 1, 10, 9};
             white(), FillRect(odd.dc, &r, dark);
         }}};
    const std::pair<const char *, DWORD> rops[] = {
        {"MERGECOPY", MERGECOPY}, {"PATPAINT", PATPAINT}, {"PATINVERT", PATINVERT}};
    for (const auto &[name, rop] : rops) {
        const std::string n = name;
        const DWORD r = rop;
        drawings.push_back({"stripes, BitBlt " + n + " 808080 brush, source columns 0000111100001111 at 1,1 -> 1",
                            [&, r] { stripes(), BitBlt(odd.dc, 1, 1, 12, 8, source.dc, 0, 0, r); }});
        drawings.push_back({"stripes, StretchBlt " + n + " 16x8 onto 13x11 -> 1",
                            [&, r] { stripes(), StretchBlt(odd.dc, 0, 0, 13, 11, source.dc, 0, 0, 16, 8, r); }});
        drawings.push_back({"stripes, StretchDIBits " + n + " 1-bit 16x8 onto 13x11 -> 8", [&, r] {
                                stripes(), StretchDIBits(odd.dc, 0, 0, 13, 11, 0, 0, 16, 8, dib.rows,
                                                         reinterpret_cast<BITMAPINFO *>(&dib), DIB_RGB_COLORS, r);
                            }});
    }
    drawings.push_back({"white, StretchDIBits PATCOPY -> 8", [&] {
                            white(), StretchDIBits(odd.dc, 0, 0, 13, 11, 0, 0, 16, 8, dib.rows,
                                                   reinterpret_cast<BITMAPINFO *>(&dib), DIB_RGB_COLORS, PATCOPY);
                        }});
    for (size_t i = 0; i < drawings.size(); ++i) {
        const auto &[label, draw] = drawings[i];
        SCOPED_TRACE(label);
        const auto recorded = probe.drawings.find(label);
        ASSERT_NE(recorded, probe.drawings.end());
        HGDIOBJ previous = SelectObject(odd.dc, i < 5 ? dark : grey);
        draw();
        EXPECT_EQ(RowsOf(odd), recorded->second);
        SelectObject(odd.dc, previous);
    }
    DeleteObject(dark);
    DeleteObject(grey);

    // A colour bitmap keeps the brush's own colour.
    Canvas colour(2, 2);
    SelectObject(colour.dc, GetStockObject(GRAY_BRUSH));
    EXPECT_TRUE(PatBlt(colour.dc, 0, 0, 2, 2, PATCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(colour.At(x, y), 0x808080u);
}

// PatBlt reads only the operation's code (bits 16 to 23): one that needs a source fails
// and draws nothing but leaves the error as it was; every other code draws, those
// StretchBlt does not take too (probes/patblt_source.txt: a 404040 pixel with a 112233
// brush, and a white 1-bit pixel with the black brush).
TEST_F(GdiBlit, PatBltWithASourceOperationFailsWithoutAnError) {
    const struct {
        DWORD rop;
        BOOL result;
        uint32_t colour, mono;
    } cases[] = {
        {PATCOPY, TRUE, 0x112233, 0x000000},      {DSTINVERT, TRUE, 0xBFBFBF, 0x000000},
        {SRCCOPY, FALSE, 0x404040, 0xFFFFFF},     {SRCAND, FALSE, 0x404040, 0xFFFFFF},
        {SRCINVERT, FALSE, 0x404040, 0xFFFFFF},   {SRCPAINT, FALSE, 0x404040, 0xFFFFFF},
        {SRCERASE, FALSE, 0x404040, 0xFFFFFF},    {NOTSRCCOPY, FALSE, 0x404040, 0xFFFFFF},
        {NOTSRCERASE, FALSE, 0x404040, 0xFFFFFF}, {MERGECOPY, FALSE, 0x404040, 0xFFFFFF},
        {MERGEPAINT, FALSE, 0x404040, 0xFFFFFF},  {0x00AA0029, TRUE, 0x404040, 0xFFFFFF},
        {0x00A000C9, TRUE, 0x000000, 0x000000},   {0x00B8074A, FALSE, 0x404040, 0xFFFFFF},
        {0x00CC0000, FALSE, 0x404040, 0xFFFFFF},  {0x12345678, FALSE, 0x404040, 0xFFFFFF},
    };
    Canvas colour(2, 1), mono(2, 1, nullptr, 1);
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    SelectObject(colour.dc, brush);
    SelectObject(mono.dc, GetStockObject(BLACK_BRUSH));
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        colour.Fill([](int, int) { return 0x404040u; });
        mono.Fill([](int, int) { return 0xFFFFFFu; });
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(PatBlt(colour.dc, 0, 0, 1, 1, c.rop), c.result);
        EXPECT_EQ(GetLastError(), 0xDEADBEEFu);
        EXPECT_EQ(PatBlt(mono.dc, 0, 0, 1, 1, c.rop), c.result);
        EXPECT_EQ(GetLastError(), 0xDEADBEEFu);
        EXPECT_EQ(colour.At(0, 0) & 0xFFFFFF, c.colour);
        EXPECT_EQ(mono.At(0, 0), c.mono);
        EXPECT_EQ(colour.At(1, 0), 0x404040u);
        EXPECT_EQ(mono.At(1, 0), 0xFFFFFFu);
    }
    SelectObject(colour.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST_F(GdiBlit, StretchSurfaceDrawsADecodedImageOntoATarget) {
    winlayer::Surface image;
    image.Resize(2, 2);
    image.pixels = {0x111111, 0x222222, 0x333333, 0x444444};
    Canvas dest(4, 4);
    winlayer::gdi::Target target;
    ASSERT_TRUE(winlayer::gdi::ResolveTarget(winlayer::gdi::LookupDC(dest.dc), &target));
    EXPECT_TRUE(winlayer::gdi::StretchSurface(target, 0, 0, 4, 4, image, 0, 0, 2, 2, SRCCOPY, COLORONCOLOR));
    EXPECT_EQ(dest.At(0, 0), 0x111111u);
    EXPECT_EQ(dest.At(3, 0), 0x222222u);
    EXPECT_EQ(dest.At(0, 3), 0x333333u);
    EXPECT_EQ(dest.At(3, 3), 0x444444u);
    EXPECT_FALSE(winlayer::gdi::StretchSurface(target, 0, 0, 4, 4, image, 0, 0, 2, 2, 0x00AA0029, COLORONCOLOR));
}

// A source of extent 0 along one axis, onto one pixel in COLORONCOLOR, on, before or
// past the bitmap: nothing is drawn and the call succeeds (Wine answers 1 in every case of
// tests/wine/probes/blt_zero_extent.txt, e.g. "dst 1x1 src 0,-2 0x3 -> 1").
TEST_F(GdiBlit, AZeroSourceExtentOntoOnePixelDrawsNothing) {
    struct Case {
        int dw, dh, sx, sy, sw, sh;
    };
    const Case cases[] = {
        {1, 1, 0, -5, 0, 5}, {1, 1, 0, -5, 5, 0}, {1, 1, -5, 0, 5, 0}, {1, 1, -5, 0, 0, 5},  {1, 1, 0, 0, 0, 5},
        {1, 1, 0, 0, 5, 0},  {1, 1, -1, 0, 0, 3}, {1, 1, 0, -1, 3, 0}, {1, -1, 0, -5, 0, 5}, {-1, 1, -5, 0, 5, 0},
        {1, 1, 3, 0, 0, 3},  {1, 1, 0, 2, 3, 0},  {1, 1, 4, 0, 0, 3},  {1, 1, 0, 3, 3, 0},   {1, 1, 0, -2, 0, 3},
        {1, 1, -2, 0, 3, 0}, {1, 1, 3, -2, 0, 3}, {1, 1, -2, 2, 3, 0}, {1, 1, 0, 4, 0, 3},   {1, 1, 4, 0, 3, 0},
        {1, 1, 0, 0, 0, 3},  {1, 1, 0, 0, 3, 0},
    };
    Canvas source(4, 3, [](int x, int y) { return 0x010163u + Code(10 * x, 10 * y) * 0x100; });
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "dst " << c.dw << "x" << c.dh << " src " << c.sx << "," << c.sy << " "
                                        << c.sw << "x" << c.sh);
        Canvas dest(8, 8, [](int, int) { return 0u; });
        SetStretchBltMode(dest.dc, COLORONCOLOR);
        EXPECT_EQ(StretchBlt(dest.dc, 2, 2, c.dw, c.dh, source.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY), TRUE);
        int drawn = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) drawn += dest.At(x, y) != 0;
        EXPECT_EQ(drawn, 0);
    }
}

}  // namespace
