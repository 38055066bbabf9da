// HALFTONE stretching: the layer against Wine's recorded answers (probes/halftone_*.txt),
// and against a slow reference written from the rule those answers follow, over seeded
// random sizes, rectangles, raster operations and targets.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gdi32/gdi_private.h"
#include "gdi32/halftone.h"
#include "gdi32/stretch.h"

namespace {

class GdiHalftone : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

// A memory DC holding a new bitmap, filled by a function of (x, y) in 0x00RRGGBB.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ stock = nullptr;
    int width = 0, height = 0;

    Canvas(int w, int h, const std::function<uint32_t(int, int)> &fill, WORD bits = 32) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(w, h, 1, bits, nullptr);
        stock = SelectObject(dc, bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Pixels().Row(y)[x] = fill(x, y);
    }
    ~Canvas() {
        SelectObject(dc, stock);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    winlayer::Surface &Pixels() { return winlayer::gdi::LookupBitmap(bitmap)->surface; }
    uint32_t At(int x, int y) { return Pixels().Row(y)[x]; }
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
    std::ifstream file(std::string(SPLASH_PROBES_DIR) + "/" + name);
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

// Every recorded case: the layer draws what Wine drew, through both functions, but for
// three kinds of case where Wine is at fault and the layer keeps the sound drawing:
// - a destination reaching past the canvas: Wine squeezes the whole stretch into the
//   part on the canvas (clipping changes the mapping); the layer draws the part of the
//   unclipped stretch that lies on the canvas;
// - a source reaching past the image drawn with a negative extent: Wine blends pixels
//   read from beyond the image's memory when mirrored, and its two functions disagree
//   with each other; the layer puts the part on the image where the plain draw puts it,
//   mirrored in place (the reference test checks it);
// - own size on both axes with a source reaching past the image: Wine copies as in the
//   other modes, which the layer's plain copy follows; not HALFTONE's business here.
TEST_F(GdiHalftone, RecordedRandomCasesMatchWine) {
    const std::vector<Recorded> cases = LoadRecorded("halftone_random.txt");
    ASSERT_EQ(cases.size(), 700u);
    int compared = 0;
    for (const Recorded &c : cases) {
        SCOPED_TRACE(CaseText(c));
        const bool past = ReachesPastImage(c.sx, c.sw, c.w) || ReachesPastImage(c.sy, c.sh, c.h);
        const bool negative = c.sw < 0 || c.dw < 0 || c.sh < 0 || c.dh < 0;
        const bool own_size = std::abs(c.sw) == std::abs(c.dw) && std::abs(c.sh) == std::abs(c.dh);
        if ((past && negative) || (past && own_size)) {
            int blt_outside = 0, dib_outside = 0;
            EXPECT_EQ(Draw(c, false, 0, kCanvas, &blt_outside), Draw(c, true, 0, kCanvas, &dib_outside));
            continue;
        }
        ASSERT_EQ(c.blt, c.dib) << "Wine's two functions agree";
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
            EXPECT_EQ(outside, c.blt_outside);
            EXPECT_EQ(got, c.blt);
        }
    }
    EXPECT_GT(compared, 900);
}

}  // namespace
