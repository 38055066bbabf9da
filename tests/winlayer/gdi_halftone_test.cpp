// HALFTONE stretching: the layer against Wine's recorded answers (probes/halftone_*.txt),
// and against a slow reference written from the rule those answers follow, over seeded
// random sizes, rectangles, raster operations and targets.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "canvas_fixture.h"
#include "gdi32/gdi_private.h"
#include "gdi32/halftone.h"
#include "gdi32/stretch.h"
#include "halftone_reference.h"

namespace {

class GdiHalftone : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

// A 32-bit bottom-up DIB of an image given top row first.
struct Dib {
    BITMAPINFO info{};
    std::vector<uint32_t> bits;
    Dib(int w, int h, const std::vector<uint32_t> &image) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bits.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[static_cast<size_t>((h - 1 - y) * w + x)] = image[static_cast<size_t>(y * w + x)];
    }
};

// ---- Wine's recorded answers ------------------------------------------------------------

// One case of probes/halftone_random.txt.
struct Recorded {
    int index = 0, kind = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0, dx = 0, dy = 0, dw = 0, dh = 0;
    std::vector<uint32_t> image, blt, dib;
    int blt_outside = 0, dib_outside = 0;
};

std::vector<uint32_t> HexList(std::istringstream &in, int *outside) {
    std::vector<uint32_t> out;
    std::string word;
    while (in >> word) {
        if (word == "|") {
            in >> *outside;
            break;
        }
        out.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    }
    return out;
}

std::vector<Recorded> LoadRecorded(const std::string &name) {
    std::ifstream file(std::string(SPLASH_PROBE_DIR) + "/" + name);
    std::vector<Recorded> cases;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "case") {
            Recorded c;
            std::string skip;
            in >> c.index >> skip >> c.kind >> skip >> c.w >> c.h >> skip >> c.sx >> c.sy >> c.sw >> c.sh >> skip >>
                c.dx >> c.dy >> c.dw >> c.dh;
            cases.push_back(c);
        } else if (word == "image" && !cases.empty()) {
            int unused = 0;
            cases.back().image = HexList(in, &unused);
        } else if (word == "blt" && !cases.empty()) {
            cases.back().blt = HexList(in, &cases.back().blt_outside);
        } else if (word == "dib" && !cases.empty()) {
            cases.back().dib = HexList(in, &cases.back().dib_outside);
        }
    }
    return cases;
}

constexpr int kCanvas = 40;
constexpr uint32_t kUntouched = 0x5A5A5A;

// The destination rectangle's bounding box on a canvas of `size` whose origin lies at
// (offset, offset) of the recorded canvas.
struct Box {
    int x0, y0, x1, y1;
};
Box BoxOf(const Recorded &c, int offset, int size) {
    Box b{c.dw > 0 ? c.dx : c.dx + c.dw + 1, c.dh > 0 ? c.dy : c.dy + c.dh + 1, 0, 0};
    b.x1 = b.x0 + std::abs(c.dw);
    b.y1 = b.y0 + std::abs(c.dh);
    b.x0 = std::max(b.x0, -offset);
    b.y0 = std::max(b.y0, -offset);
    b.x1 = std::min(b.x1, size - offset);
    b.y1 = std::min(b.y1, size - offset);
    return b;
}

// What the layer draws for a recorded case through StretchBlt (dib false) or
// StretchDIBits, on a canvas of `size` whose origin lies at (offset, offset) of the
// recorded one: the pixels of the box clipped to the recorded canvas, and the count of
// changed pixels elsewhere on the canvas.
std::vector<uint32_t> Draw(const Recorded &c, bool dib, int offset, int size, int *outside) {
    Canvas canvas(size, size, [](int, int) { return kUntouched; });
    SetStretchBltMode(canvas.dc, HALFTONE);
    const int dx = c.dx + offset, dy = c.dy + offset;
    if (dib) {
        const Dib d(c.w, c.h, c.image);
        StretchDIBits(canvas.dc, dx, dy, c.dw, c.dh, c.sx, c.h - c.sy - c.sh, c.sw, c.sh, d.bits.data(), &d.info,
                      DIB_RGB_COLORS, SRCCOPY);
    } else {
        Canvas source(c.w, c.h, [&](int x, int y) { return c.image[static_cast<size_t>(y * c.w + x)]; });
        StretchBlt(canvas.dc, dx, dy, c.dw, c.dh, source.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY);
    }
    const Box full = BoxOf(c, offset, size), seen = BoxOf(c, 0, kCanvas);
    std::vector<uint32_t> box;
    for (int y = seen.y0; y < seen.y1; ++y)
        for (int x = seen.x0; x < seen.x1; ++x) box.push_back(canvas.At(x + offset, y + offset));
    *outside = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int rx = x - offset, ry = y - offset;
            const bool in_box = rx >= full.x0 && rx < full.x1 && ry >= full.y0 && ry < full.y1;
            if (!in_box && canvas.At(x, y) != kUntouched) ++*outside;
        }
    return box;
}

std::string CaseText(const Recorded &c) {
    std::ostringstream s;
    s << "case " << c.index << " kind " << c.kind << " image " << c.w << "x" << c.h << " src " << c.sx << "," << c.sy
      << " " << c.sw << "x" << c.sh << " dst " << c.dx << "," << c.dy << " " << c.dw << "x" << c.dh;
    return s.str();
}

bool ReachesPastCanvas(const Recorded &c) {
    const Box b = BoxOf(c, 40, 3 * kCanvas), seen = BoxOf(c, 0, kCanvas);
    return b.x0 != seen.x0 || b.y0 != seen.y0 || b.x1 != seen.x1 || b.y1 != seen.y1;
}

bool ReachesPastImage(int pos, int extent, int image) {
    const int lo = extent > 0 ? pos : pos + extent + 1, hi = lo + std::abs(extent);
    return lo < 0 || hi > image;
}

// The rows [sy + sh + 1, sy + 1) (top row 0) a bottom-up DIB read upwards (sh < 0) is
// drawn from: one meeting the image and reaching below it slides up into it, one
// reaching from above it two rows into it slides down to its top
// (probes/halftone_backwards.txt).
int SlidUpwards(int sy, int sh, int height) {
    const int lo = sy + sh + 1, hi = sy + 1;
    if (hi <= 0 || lo >= height) return sy;
    if (hi > height) return height - 1;
    if (lo < 0 && hi >= 2) return -sh - 1;
    return sy;
}

// Which pixels of a recorded case's box Wine paints from beyond the image's row or
// column: the last pixel of an axis walked backwards past the image where the platform
// spreads the part on the image over one pixel fewer (the reference's `outside`).
std::vector<bool> PaintedFromOutside(const Recorded &c, bool dib) {
    const int sy = dib && c.sh < 0 ? SlidUpwards(c.sy, c.sh, c.h) : c.sy;
    reference::HalftoneAxis xa, ya;
    const bool drawn =
        reference::HalftoneAxisOf(c.sx, c.sw, c.w, c.dw, &xa) && reference::HalftoneAxisOf(sy, c.sh, c.h, c.dh, &ya);
    const Box seen = BoxOf(c, 0, kCanvas);
    const int left = c.dw > 0 ? c.dx : c.dx + c.dw + 1, top = c.dh > 0 ? c.dy : c.dy + c.dh + 1;
    std::vector<bool> mask;
    for (int y = seen.y0; y < seen.y1; ++y)
        for (int x = seen.x0; x < seen.x1; ++x)
            mask.push_back(drawn && (x - left == xa.outside || y - top == ya.outside));
    return mask;
}

// Every recorded case: the layer draws what Wine drew, through both functions, but for
// three kinds of case:
// - a destination reaching past the canvas: Wine squeezes the whole stretch into the
//   part on the canvas (clipping changes the mapping); the layer draws the part of the
//   unclipped stretch that lies on the canvas;
// - a source read backwards past the image: the pixels Wine paints from beyond the
//   image's row or column (the layer repeats the walk's last pixel there);
// - a source read forwards past the image onto a mirrored destination: Wine paints
//   pixels from before the image's row there too, and its two functions disagree; what
//   the layer draws is not fitted to it (it puts the part on the image where the plain
//   draw puts it), only both functions are checked to draw alike.
// A bottom-up DIB read upwards slides into the image, so there the two functions differ.
TEST_F(GdiHalftone, RecordedRandomCasesMatchWine) {
    const std::vector<Recorded> cases = LoadRecorded("halftone_random.txt");
    ASSERT_EQ(cases.size(), 700u);
    int compared = 0, backwards = 0, outside_pixels = 0;
    for (const Recorded &c : cases) {
        SCOPED_TRACE(CaseText(c));
        const bool past_x = ReachesPastImage(c.sx, c.sw, c.w), past_y = ReachesPastImage(c.sy, c.sh, c.h);
        const bool past = past_x || past_y;
        if ((past_x && c.sw > 0 && c.dw < 0) || (past_y && c.sh > 0 && c.dh < 0)) {
            int blt_outside = 0, dib_outside = 0;
            if (!(past_y && c.sh < 0)) {
                EXPECT_EQ(Draw(c, false, 0, kCanvas, &blt_outside), Draw(c, true, 0, kCanvas, &dib_outside));
            }
            continue;
        }
        if (!(past && c.sh < 0)) {
            // but for what they paint from beyond the image
            const std::vector<bool> mask = PaintedFromOutside(c, false);
            ASSERT_EQ(c.blt.size(), c.dib.size());
            for (size_t i = 0; i < c.blt.size(); ++i) {
                if (!mask[i]) {
                    ASSERT_EQ(c.blt[i], c.dib[i]) << "Wine's two functions agree";
                }
            }
        }
        for (bool dib : {false, true}) {
            SCOPED_TRACE(dib ? "StretchDIBits" : "StretchBlt");
            int outside = 0;
            const std::vector<uint32_t> got = Draw(c, dib, 0, kCanvas, &outside);
            if (ReachesPastCanvas(c)) {
                int unclipped_outside = 0;
                EXPECT_EQ(got, Draw(c, dib, 40, 3 * kCanvas, &unclipped_outside));
                continue;
            }
            ++compared;
            backwards += past && (c.sw < 0 || c.sh < 0);
            const std::vector<uint32_t> &recorded = dib ? c.dib : c.blt;
            const std::vector<bool> mask = PaintedFromOutside(c, dib);
            ASSERT_EQ(got.size(), recorded.size());
            EXPECT_EQ(outside, dib ? c.dib_outside : c.blt_outside);
            for (size_t i = 0; i < got.size(); ++i) {
                outside_pixels += mask[i];
                if (!mask[i]) {
                    EXPECT_EQ(got[i], recorded[i]) << "pixel " << i;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(backwards, 90);  // 53 cases read backwards past the image, through both functions
    EXPECT_GT(outside_pixels, 0);
}

// probes/halftone_backwards.c run on the layer: a source read backwards past the image,
// along each axis, through StretchDIBits (bottom-up and top-down) and StretchBlt, onto
// plain and mirrored destinations. Every pixel is Wine's but for the one Wine paints from
// beyond the image's row (its value changes from run to run; the layer repeats the walk's
// last pixel there) and for a top-down DIB's rows, which Wine counts from the bottom: the
// layer counts them from the top, so down a top-down DIB it draws what StretchBlt draws.
// PATCOPY paints the pixels the stretch draws.
struct BackwardsCase {
    char axis = 'x';
    std::string function;
    int n = 0, pos = 0, ext = 0, d = 0, ret = 0;
    DWORD rop = SRCCOPY;
    std::vector<std::string> pixels;
};

std::vector<BackwardsCase> LoadBackwards() {
    std::ifstream file(std::string(SPLASH_PROBE_DIR) + "/halftone_backwards.txt");
    std::vector<BackwardsCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('#')) continue;  // the record's note of the Wine it ran under
        std::istringstream in(line);
        BackwardsCase c;
        std::string skip, rop;
        in >> c.axis >> c.function >> skip >> c.n >> skip >> c.pos >> c.ext >> skip >> skip >> skip >> c.d >> rop >>
            skip >> c.ret;
        c.rop = rop == "PATCOPY" ? PATCOPY : SRCCOPY;
        in.ignore(1);  // the colon
        for (std::string word; in >> word;) c.pixels.push_back(word);
        cases.push_back(c);
    }
    return cases;
}

// The probe's draw on the layer: the answer and the pixels as the probe prints them.
std::pair<int, std::vector<std::string>> DrawBackwards(const BackwardsCase &c, const std::string &function) {
    constexpr int kAcross = 3;
    constexpr uint32_t kLeft = 0x333333;
    const bool down = c.axis == 'y';
    const int w = down ? kAcross : c.n, h = down ? c.n : kAcross;
    std::vector<uint32_t> top_down(static_cast<size_t>(w * h)), bottom_up(top_down.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int along = down ? y : x, other = down ? x : y;
            top_down[static_cast<size_t>(y * w + x)] = static_cast<uint32_t>(10 + 20 * along) << (down ? 8 : 0) |
                                                       static_cast<uint32_t>(50 + 40 * other) << (down ? 0 : 8);
        }
    for (int y = 0; y < h; ++y) std::copy_n(top_down.begin() + y * w, w, bottom_up.begin() + (h - 1 - y) * w);
    Canvas canvas(40, 40, [](int, int) { return kLeft; });
    Canvas source(w, h, [&](int x, int y) { return top_down[static_cast<size_t>(y * w + x)]; });
    SetStretchBltMode(canvas.dc, HALFTONE);
    SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = function == "tdn" ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const void *bits = function == "tdn" ? top_down.data() : bottom_up.data();
    const int at = 2, start = c.d > 0 ? at : at - c.d - 1;
    int ret;
    if (function == "blt")
        ret = down ? StretchBlt(canvas.dc, 1, start, 1, c.d, source.dc, 1, c.pos, 1, c.ext, c.rop)
                   : StretchBlt(canvas.dc, start, 1, c.d, 1, source.dc, c.pos, 1, c.ext, 1, c.rop);
    else
        ret = down ? StretchDIBits(canvas.dc, 1, start, 1, c.d, 1, c.pos, 1, c.ext, bits, &info, DIB_RGB_COLORS, c.rop)
                   : StretchDIBits(canvas.dc, start, 1, c.d, 1, c.pos, 1, c.ext, 1, bits, &info, DIB_RGB_COLORS, c.rop);
    std::vector<std::string> pixels;
    for (int i = at - 1; i <= at + std::abs(c.d); ++i) {
        const uint32_t v = down ? canvas.At(1, i) : canvas.At(i, 1);
        const uint32_t along = (v >> (down ? 8 : 0)) & 0xFF, other = (v >> (down ? 0 : 8)) & 0xFF;
        char text[16];
        if (v == kLeft)
            std::snprintf(text, sizeof text, ".");
        else if (((v >> 16) & 0xFF) == 0 && other == 90)
            std::snprintf(text, sizeof text, "%u", along);
        else
            std::snprintf(text, sizeof text, "#%06x", winlayer::gdi::ColorrefFromRgb(v & 0xFFFFFF));
        pixels.push_back(text);
    }
    return {ret, pixels};
}

TEST_F(GdiHalftone, BackwardsSourcesMatchWine) {
    const std::vector<BackwardsCase> cases = LoadBackwards();
    ASSERT_EQ(cases.size(), 5500u);
    int outside = 0;
    for (const BackwardsCase &c : cases) {
        SCOPED_TRACE(std::string(1, c.axis) + " " + c.function + " n " + std::to_string(c.n) + " src " +
                     std::to_string(c.pos) + " " + std::to_string(c.ext) + " onto " + std::to_string(c.d));
        const auto [ret, pixels] = DrawBackwards(c, c.function);
        EXPECT_EQ(ret, c.ret);
        // The pixel painted from beyond the image: the reference's, on the rows a DIB
        // read upwards is drawn from (sy counted from the bottom row in either row order,
        // then slid into the image; counted from the top).
        int pos = c.pos;
        if (c.axis == 'y' && c.function != "blt") pos = SlidUpwards(c.n - c.pos - c.ext, c.ext, c.n);
        reference::HalftoneAxis axis;
        const bool reads = c.rop == SRCCOPY && c.d != c.ext;  // not a plain copy
        const int64_t from_outside =
            reads && reference::HalftoneAxisOf(pos, c.ext, c.n, c.d, &axis) ? axis.outside : -1;
        ASSERT_EQ(pixels.size(), c.pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (static_cast<int64_t>(i) == from_outside + 1) {
                ++outside;
                continue;
            }
            EXPECT_EQ(pixels[i], c.pixels[i]) << "pixel " << i;
        }
    }
    EXPECT_GT(outside, 1000);
}

// ---- Tables of Wine's answers ----------------------------------------------------------

// The lines of a probe's answer, each split at its first `sep` into name and rest.
std::vector<std::pair<std::string, std::string>> ProbeLines(const std::string &name, char sep) {
    std::ifstream file(std::string(SPLASH_PROBE_DIR) + "/" + name);
    std::vector<std::pair<std::string, std::string>> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // Wine's console writes CR LF
        if (line.starts_with('#')) continue;                        // the Wine it ran under
        const size_t at = line.find(sep);
        if (at == std::string::npos) continue;
        std::string key = line.substr(0, at);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        lines.emplace_back(key, line.substr(at + 1));
    }
    return lines;
}

// The case: two pixels, black and white, enlarged across to 5 (and more).
TEST_F(GdiHalftone, TwoPixelsEnlargedBlendAtTheirPositions) {
    Canvas source(2, 1, [](int x, int) { return x ? 0xFFFFFFu : 0u; });
    const std::vector<std::pair<int, std::vector<uint32_t>>> cases = {
        {5, {0x000000, 0x666666, 0xCCCCCC, 0xFFFFFF, 0xFFFFFF}},
        {4, {0x000000, 0x808080, 0xFFFFFF, 0xFFFFFF}},
        {7, {0x000000, 0x494949, 0x929292, 0xDBDBDB, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {1, {0x000000}},
    };
    for (const auto &[width, expected] : cases) {
        Canvas dest(12, 2, [](int, int) { return 0x123456u; });
        SetStretchBltMode(dest.dc, HALFTONE);
        ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, width, 1, source.dc, 0, 0, 2, 1, SRCCOPY));
        for (int x = 0; x < width; ++x) EXPECT_EQ(dest.At(x, 0), expected[static_cast<size_t>(x)]) << width << " " << x;
        EXPECT_EQ(dest.At(width, 0), width < 12 ? 0x123456u : dest.At(width, 0));
        EXPECT_EQ(dest.At(0, 1), 0x123456u);
    }
}

// probes/halftone_rows.c run on the layer: the sign of each row's weight against the
// exact one, by the way halves round, is Wine's for every row.
TEST_F(GdiHalftone, RowPositionsRoundAsWinesRunningSum) {
    constexpr int kWidth = 512, kHeight = 256;
    Canvas source(kWidth, 16, [](int, int) { return 0u; });
    Canvas dest(kWidth, kHeight, [](int, int) { return 0u; });
    SetStretchBltMode(dest.dc, HALFTONE);
    auto probe = [&](int sh, int dh) {
        const int d = std::min(dh, 255), w = 2 * d;
        for (int i = 0; i < sh; ++i)
            for (int j = 0; j < d; ++j) {
                source.Pixels().Row(i)[j] = static_cast<uint32_t>((i % 2) * (j + 1)) * 0x010101u;
                source.Pixels().Row(i)[d + j] = static_cast<uint32_t>(((i + 1) % 2) * (j + 1)) * 0x010101u;
            }
        StretchBlt(dest.dc, 0, 0, w, dh, source.dc, 0, 0, w, sh, SRCCOPY);
        std::string signs;
        for (int y = 0; y < dh; ++y) {
            const int i0 = y * sh / dh, n = y * sh % dh;
            if (n == 0 || i0 >= sh - 1) continue;
            bool above = false, below = false;
            for (int j = 0; j < d; ++j)
                for (int half = 0; half < 2; ++half) {
                    const bool increasing = half == 0 ? i0 % 2 == 0 : i0 % 2 == 1;
                    const int twice = 2 * (j + 1) * (increasing ? n : dh - n);
                    if (twice % dh != 0 || (twice / dh) % 2 == 0) continue;
                    const int got = static_cast<int>(dest.At(half * d + j, y) & 0xFF);
                    ((got * 2 * dh > twice) == increasing ? above : below) = true;
                }
            if (above || below) signs += above && below ? '0' : above ? '+' : '-';
        }
        return signs;
    };
    std::ifstream file(std::string(SPLASH_PROBE_DIR) + "/halftone_rows.txt");
    std::string line;
    int compared = 0;
    while (std::getline(file, line)) {
        if (line.starts_with('#')) continue;  // the record's note of the Wine it ran under
        std::istringstream in(line);
        int sh = 0, dh = 0;
        std::string recorded;
        in >> sh >> dh >> recorded;
        EXPECT_EQ(probe(sh, dh), recorded) << sh << " rows onto " << dh;
        ++compared;
    }
    EXPECT_EQ(compared, 318);
}

// probes/halftone_geometry.c run on the layer. Two of Wine's answers are faults the
// layer does not follow: a destination past the canvas's left edge gets the whole
// stretch squeezed into its visible part (the layer shows the visible part of the
// stretch), and a top-down DIB's rows are counted from its bottom (the layer counts
// them from the top, as Wine does in every other mode: the y lines of StretchDIBits
// then show what StretchBlt's do, read upwards too).
TEST_F(GdiHalftone, PlacesEachPixelWhereWineDoes) {
    std::vector<uint32_t> image(100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image[static_cast<size_t>(y * 10 + x)] = (20u * (x + 1)) << 16 | (20u * (y + 1)) << 8 | 0x11;
    Canvas source(10, 10, [&](int x, int y) { return image[static_cast<size_t>(y * 10 + x)]; });
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 10;
    info.bmiHeader.biHeight = -10;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // Draws one case onto a canvas `shift` pixels wider on the left, reading the axis's
    // channel along the 40 pixels from `shift`.
    auto show = [&](bool dib, int axis, int dx, int dw, int sx, int sw, int shift) {
        Canvas dest(64 + shift, 64 + shift, [](int, int) { return 0u; });
        SetStretchBltMode(dest.dc, HALFTONE);
        const int at = dx + 8 + shift;
        if (axis == 0) {
            if (dib)
                StretchDIBits(dest.dc, at, 0, dw, 1, sx, 0, sw, 1, image.data(), &info, DIB_RGB_COLORS, SRCCOPY);
            else
                StretchBlt(dest.dc, at, 0, dw, 1, source.dc, sx, 0, sw, 1, SRCCOPY);
        } else {
            if (dib)
                StretchDIBits(dest.dc, 0, at, 1, dw, 0, sx, 1, sw, image.data(), &info, DIB_RGB_COLORS, SRCCOPY);
            else
                StretchBlt(dest.dc, 0, at, 1, dw, source.dc, 0, sx, 1, sw, SRCCOPY);
        }
        std::string out;
        for (int i = 0; i < 40; ++i) {
            const uint32_t v = axis ? dest.At(0, i + shift) : dest.At(i + shift, 0);
            char text[8];
            std::snprintf(text, sizeof text, " %3u", (v >> (axis ? 8 : 16)) & 0xFF);
            out += text;
        }
        return out;
    };
    struct Case {
        const char *name;
        int dx, dw, sx, sw;
    };
    const Case cases[] = {
        {"plain 0,4 -> 13", 0, 13, 0, 4},
        {"inner 3,4 -> 13", 0, 13, 3, 4},
        {"inner 3,4 -> 3", 0, 3, 3, 4},
        {"last 6,4 -> 13", 0, 13, 6, 4},
        {"past right 8,4 -> 13", 0, 13, 8, 4},
        {"past left -2,4 -> 13", 0, 13, -2, 4},
        {"past both -2,14 -> 20", 0, 20, -2, 14},
        {"mirror dst 3,4 -> 12,-13", 12, -13, 3, 4},
        {"mirror src 6,-4 -> 13", 0, 13, 6, -4},
        {"mirror both 6,-4 -> 12,-13", 12, -13, 6, -4},
        {"clip left 3,4 -> -12,25", -12 - 8, 25, 3, 4},
        {"shrink 0,10 -> 4", 0, 4, 0, 10},
        {"shrink 1,7 -> 3", 0, 3, 1, 7},
        {"mirror shrink 9,-10 -> 4", 0, 4, 9, -10},
        {"mirror dst shrink 0,10->3,-4", 3, -4, 0, 10},
        {"own 2,5 -> 5", 0, 5, 2, 5},
    };
    const auto lines = ProbeLines("halftone_geometry.txt", ':');
    ASSERT_EQ(lines.size(), 64u);
    size_t k = 0;
    for (int axis = 0; axis < 2; ++axis)
        for (bool dib : {false, true})
            for (const Case &c : cases) {
                const auto &[key, recorded] = lines[k++];
                SCOPED_TRACE(key);
                const std::string got = show(dib, axis, c.dx, c.dw, c.sx, c.sw, 0);
                if (std::string(c.name).rfind("clip", 0) == 0) {
                    // The stretch as drawn from x = 0 of a canvas 20 pixels wider on the left.
                    EXPECT_EQ(got, show(dib, axis, c.dx, c.dw, c.sx, c.sw, 20));
                    EXPECT_NE(got, recorded);
                } else {
                    EXPECT_EQ(got, recorded);
                }
            }
}

// probes/halftone_canvases.c run on the layer: the 4 x 2 image onto 7 x 3 with each
// raster operation, on the screen, from RLE with skipped pixels, and the fourth byte.
TEST_F(GdiHalftone, CanvasesAndRasterOperationsMatchWine) {
    const std::vector<uint32_t> image = {0x000000, 0xffffff, 0x808080, 0x204060,
                                         0xff0000, 0x00ff00, 0x0000ff, 0x123456};
    std::map<std::string, std::string> recorded;
    for (const auto &[key, rest] : ProbeLines("halftone_canvases.txt", ':')) recorded[key] = rest;
    Canvas source(4, 2, [&](int x, int y) { return image[static_cast<size_t>(y * 4 + x)]; });
    auto pixels = [](HDC dc, int w, int h) {
        std::string out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                char text[8];
                std::snprintf(text, sizeof text, " %06x", static_cast<unsigned>(GetPixel(dc, x, y)));
                out += text;
            }
            if (y + 1 < h) out += " /";
        }
        return out;
    };
    const std::pair<const char *, DWORD> rops[] = {
        {"SRCCOPY", SRCCOPY},     {"SRCINVERT", SRCINVERT},   {"SRCAND", SRCAND},    {"SRCPAINT", SRCPAINT},
        {"MERGECOPY", MERGECOPY}, {"NOTSRCCOPY", NOTSRCCOPY}, {"SRCERASE", SRCERASE}};
    for (const auto &[name, rop] : rops) {
        SCOPED_TRACE(name);
        Canvas dest(16, 8, [](int, int) { return 0x306090u; });
        HBRUSH brush = CreateSolidBrush(RGB(0x55, 0xaa, 0x0f));
        HGDIOBJ old = SelectObject(dest.dc, brush);
        SetStretchBltMode(dest.dc, HALFTONE);
        ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 7, 3, source.dc, 0, 0, 4, 2, rop));
        EXPECT_EQ(pixels(dest.dc, 7, 3), recorded["blt compat 4x2->7x3 " + std::string(name)]);
        SelectObject(dest.dc, old);
        DeleteObject(brush);
    }
    // The screen draws as a memory bitmap does, through both functions.
    const Dib dib(4, 2, image);
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{100, 100}, {RECT{100, 100, 164, 164}});
    SetStretchBltMode(screen, HALFTONE);
    PatBlt(screen, 0, 0, 64, 64, BLACKNESS);
    StretchBlt(screen, 0, 0, 7, 3, source.dc, 0, 0, 4, 2, SRCCOPY);
    EXPECT_EQ(pixels(screen, 7, 3), recorded["screen window blt"]);
    PatBlt(screen, 0, 0, 64, 64, BLACKNESS);
    EXPECT_EQ(StretchDIBits(screen, 0, 0, 7, 3, 0, 0, 4, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(pixels(screen, 7, 3), recorded["screen window dib"]);
    winlayer::gdi::DeleteScreenDC(screen);

    // RLE8 with skipped pixels: painted in entry 0 when stretched, left alone at own size.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[3];
    } rle_info{};
    const uint8_t rle[] = {2, 1, 0, 0, 1, 2, 0, 2, 2, 0, 0, 1};
    rle_info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 2, 1, 8, BI_RLE8, sizeof rle, 0, 0, 3, 0};
    rle_info.c[0].rgbRed = 0x40;
    rle_info.c[1].rgbGreen = 0xff;
    rle_info.c[2].rgbBlue = 0xff;
    for (const auto &[w, h, name] : {std::tuple{7, 3, "rle8 7x3"}, std::tuple{4, 2, "rle8 own"}}) {
        Canvas dest(16, 8, [](int, int) { return 0xFFFFFFu; });
        SetStretchBltMode(dest.dc, HALFTONE);
        EXPECT_EQ(StretchDIBits(dest.dc, 0, 0, w, h, 0, 0, 4, 2, rle, reinterpret_cast<BITMAPINFO *>(&rle_info),
                                DIB_RGB_COLORS, SRCCOPY),
                  2);
        EXPECT_EQ(pixels(dest.dc, w, h), recorded[name]) << name;
    }

    // The fourth byte: 0 where blended, kept at own size (a plain copy), and a combining
    // raster operation leaves the destination's.
    const std::vector<uint32_t> alpha = {0xff000000, 0x80ffffff, 0x10808080, 0x00204060,
                                         0xffff0000, 0x0000ff00, 0x400000ff, 0x12123456};
    const Dib alpha_dib(4, 2, alpha);
    for (const auto &[w, h, rop, name] :
         {std::tuple{7, 3, SRCCOPY, "dib alpha onto section ret 2"}, std::tuple{4, 2, SRCCOPY, "dib alpha own size"},
          std::tuple{7, 3, SRCINVERT, "dib alpha SRCINVERT"}}) {
        Canvas dest(16, 8, [](int, int) { return 0x77777777u; });
        SetStretchBltMode(dest.dc, HALFTONE);
        StretchDIBits(dest.dc, 0, 0, w, h, 0, 0, 4, 2, alpha_dib.bits.data(), &alpha_dib.info, DIB_RGB_COLORS, rop);
        std::string got;
        for (int x = 0; x < w; ++x) {
            char text[10];
            std::snprintf(text, sizeof text, " %08x", dest.At(x, 0));
            got += text;
        }
        EXPECT_EQ(got, recorded[name]) << name;
    }
}

// Onto a 1-bit bitmap Wine paints every pixel black, white sources too (a fault). The
// layer blends, then turns the blend into white when it is the background colour and
// into black otherwise, as every other stretch onto a 1-bit bitmap does.
TEST_F(GdiHalftone, OntoOneBitTheBlendMeetsTheBackgroundRule) {
    std::map<std::string, std::string> recorded;
    for (const auto &[key, rest] : ProbeLines("halftone_canvases.txt", ':')) recorded[key] = rest;
    EXPECT_EQ(recorded["blt mono src onto mono"].find("ffffff"), std::string::npos) << "Wine paints no white";
    Canvas source(
        4, 2, [](int x, int y) { return (x == 0 && y == 0) || (x == 2 && y == 1) ? 0u : 0xFFFFFFu; }, 1);
    Canvas mono(
        16, 8, [](int, int) { return 0u; }, 1);
    Canvas colour(16, 8, [](int, int) { return 0u; });
    for (HDC dc : {mono.dc, colour.dc}) {
        SetStretchBltMode(dc, HALFTONE);
        ASSERT_TRUE(StretchBlt(dc, 0, 0, 7, 3, source.dc, 0, 0, 4, 2, SRCCOPY));
    }
    int white = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(mono.At(x, y), colour.At(x, y) == 0xFFFFFF ? 0xFFFFFFu : 0u) << x << "," << y;
            white += mono.At(x, y) == 0xFFFFFF;
        }
    EXPECT_GT(white, 0);
}

// ---- The layer against the reference ------------------------------------------------------

int Between(std::mt19937 &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// One axis of a random draw: a position and signed extent that may reach past `size` on
// either side, or lie wholly off it now and then.
void RandomRect(std::mt19937 &rng, int size, int most, int *pos, int *extent) {
    const int length = Between(rng, 1, most);
    const int start = Between(rng, 0, 5) == 0 ? Between(rng, -length - 4, size + 4) : Between(rng, -2, size - 1);
    const bool mirrored = Between(rng, 0, 2) == 0;
    *pos = mirrored ? start + length - 1 : start;
    *extent = mirrored ? -length : length;
}

// Seeded random draws through StretchBlt and StretchDIBits (bottom-up and top-down DIBs)
// onto 32-bit bitmaps, 1-bit bitmaps and the screen with a clip of several rectangles,
// with every source-reading raster operation the layer carries out and a brush: each
// one draws what the reference draws on a copy of the same target.
TEST_F(GdiHalftone, RandomDrawsMatchTheReference) {
    if (!reference::kHalftoneReference) GTEST_SKIP() << "the reference needs an 80-bit long double";
    std::mt19937 rng(20261225);
    const DWORD rops[] = {SRCCOPY,    SRCPAINT,    SRCAND,    SRCINVERT, SRCERASE,
                          NOTSRCCOPY, NOTSRCERASE, MERGECOPY, MERGEPAINT};
    winlayer::SetScreenSize(160, 120);
    int drawn = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool large = Between(rng, 0, 40) == 0;
        const int w = Between(rng, 1, large ? 600 : 24), h = Between(rng, 1, large ? 500 : 24);
        const int kind = Between(rng, 0, 4);
        std::vector<uint32_t> image(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (uint32_t &p : image) p = Between(rng, 0, 3) == 0 ? (rng() & 1 ? 0xFFFFFFu : 0u) : rng() & 0xFFFFFF;
        int sx, sy, sw, sh, dx, dy, dw, dh;
        RandomRect(rng, w, large ? 700 : 30, &sx, &sw);
        RandomRect(rng, h, large ? 700 : 30, &sy, &sh);
        const int target = Between(rng, 0, 2);  // 32-bit bitmap, 1-bit bitmap, screen
        const int tw = target == 2 ? 160 : Between(rng, 1, large ? 700 : 60);
        const int th = target == 2 ? 120 : Between(rng, 1, large ? 600 : 60);
        RandomRect(rng, tw, large ? 800 : 70, &dx, &dw);
        RandomRect(rng, th, large ? 800 : 70, &dy, &dh);
        if (std::abs(sw) == std::abs(dw) && std::abs(sh) == std::abs(dh)) ++dw;  // own size is a plain copy
        const DWORD rop = rops[Between(rng, 0, 8)];
        const uint32_t background = Between(rng, 0, 1) ? 0xFFFFFF : image[0] & 0xFFFFFF;

        std::unique_ptr<Canvas> canvas;
        HDC dc;
        if (target == 2) {
            std::vector<RECT> clip;
            for (int n = Between(rng, 1, 3); n > 0; --n) {
                const LONG l = Between(rng, 0, 150), t = Between(rng, 0, 110);
                clip.push_back(RECT{l, t, l + Between(rng, 1, 100), t + Between(rng, 1, 100)});
            }
            dc = winlayer::gdi::CreateScreenDC(POINT{Between(rng, -5, 20), Between(rng, -5, 20)}, clip);
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x) winlayer::Screen().Row(y)[x] = rng() & 0xFFFFFF;
        } else {
            canvas = std::make_unique<Canvas>(
                tw, th, [&](int, int) { return target == 1 ? (rng() & 1 ? 0xFFFFFFu : 0u) : rng() & 0xFFFFFF; },
                target == 1 ? 1 : 32);
            dc = canvas->dc;
        }
        HBRUSH brush = CreateSolidBrush(rng() & 0xFFFFFF);
        HGDIOBJ old_brush = SelectObject(dc, brush);
        winlayer::gdi::LookupDC(dc)->bk_color = winlayer::gdi::ColorrefFromRgb(background);  // no SetBkColor here
        SetStretchBltMode(dc, HALFTONE);

        // The reference draws on a copy of the target's surface.
        winlayer::gdi::Target expected_target;
        ASSERT_TRUE(winlayer::gdi::ResolveTarget(winlayer::gdi::LookupDC(dc), &expected_target));
        winlayer::Surface expected = *expected_target.surface;
        const winlayer::Surface before = expected;
        expected_target.surface = &expected;
        winlayer::Surface source;
        source.Resize(w, h);
        std::copy(image.begin(), image.end(), source.pixels.begin());

        int ref_sx = sx, ref_sw = sw, ref_sy = sy, ref_sh = sh;
        if (kind <= 1) {
            Canvas from(w, h, [&](int x, int y) { return image[static_cast<size_t>(y * w + x)]; });
            ASSERT_TRUE(StretchBlt(dc, dx, dy, dw, dh, from.dc, sx, sy, sw, sh, rop));
        } else {
            const bool top_down = kind == 4;
            Dib dib(w, h, image);
            if (top_down) {
                dib.info.bmiHeader.biHeight = -h;
                std::copy(image.begin(), image.end(), dib.bits.begin());
            }
            // The DIB's source rectangle: counted from the bottom row, of a top-down DIB too
            // with SRCCOPY (probes/halftone_depth_rows.txt, halftone_backwards.txt); from a
            // top-down DIB's top row with any other raster operation (probes/topdown_past.txt).
            const int dib_sy = top_down && rop != SRCCOPY ? sy : h - sy - sh;
            ref_sy = sy;
            ref_sh = sh;
            // Onto one row or column with a raster operation other than SRCCOPY, one source
            // row or column is drawn: across, the first (the last when mirrored; read
            // backwards, the last or the image's when none of it lies before the image, or
            // the first onto a mirrored destination); down, the second from the top of a
            // bottom-up DIB, the top of a top-down one, the bottom one when mirrored. One
            // before the image gives way to the image's first when the source reaches two
            // pixels in (one down a bottom-up DIB).
            if (rop != SRCCOPY && std::abs(dh) == 1 && std::abs(sh) > 1) {
                const int lo = sh > 0 ? sy : sy + sh + 1, hi = lo + std::abs(sh);
                const bool mirrored = (sh < 0) != (dh < 0);
                int row = mirrored ? hi - 1 : lo + (top_down ? 0 : 1);
                if (!mirrored && row < 0 && (!top_down || hi >= 2)) row = 0;
                ref_sy = row;
                ref_sh = row >= 0 && row < h ? 1 : 0;
            }
            if (rop != SRCCOPY && std::abs(dw) == 1 && std::abs(sw) > 1) {
                const int lo = sw > 0 ? sx : sx + sw + 1, hi = lo + std::abs(sw);
                int column;
                if (sw > 0)
                    column = dw < 0 ? hi - 1 : lo >= 0 ? lo : hi >= 2 ? 0 : -1;
                else
                    column = dw < 0 ? std::max(lo, 0) : lo >= 0 ? std::min(hi - 1, w - 1) : -1;
                ref_sx = column;
                ref_sw = column >= 0 && column < w ? 1 : 0;
            }
            if (sh < 0 && !(rop != SRCCOPY && std::abs(dh) == 1 && std::abs(sh) > 1)) ref_sy = SlidUpwards(sy, sh, h);
            const bool visible = sx < w && sy < h;  // what StretchDIBits answers depends on the image only
            const int lines =
                StretchDIBits(dc, dx, dy, dw, dh, sx, dib_sy, sw, sh, dib.bits.data(), &dib.info, DIB_RGB_COLORS, rop);
            (void)visible;
            (void)lines;
        }
        if (ref_sw != 0 && ref_sh != 0)
            reference::HalftoneStretch(expected_target, dx, dy, dw, dh, source, ref_sx, ref_sy, ref_sw, ref_sh, rop);
        const winlayer::Surface &got = target == 2 ? winlayer::Screen() : canvas->Pixels();
        drawn += got.pixels != before.pixels;
        ASSERT_EQ(got.pixels, expected.pixels)
            << "image " << w << "x" << h << " src " << sx << "," << sy << " " << sw << "x" << sh << " dst " << dx << ","
            << dy << " " << dw << "x" << dh << " kind " << kind << " target " << target << " rop " << std::hex << rop;
        SelectObject(dc, old_brush);
        DeleteObject(brush);
        if (target == 2) winlayer::gdi::DeleteScreenDC(dc);
    }
    EXPECT_GT(drawn, 1200);  // about half the draws land on their target
}

}  // namespace
