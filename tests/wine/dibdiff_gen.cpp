// Seeded pairs of input and operation over the drawing space: raster ops, stretch modes,
// extents, canvases, colour-table usages and palettes, random RLE streams, captures and
// CreateBitmap depths. Every pair is rebuilt from (seed, index) alone, so one line can be
// replayed on both targets; its name carries the class of the pair for the allowed table.
#include "dibdiff.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace dibdiff {
namespace {

// splitmix64: the same stream on both targets, whatever their int and long widths.
struct Rng {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(((Next() >> 32) * n) >> 32) : 0; }
    int32_t Range(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
    }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    uint8_t Byte() { return static_cast<uint8_t>(Next() >> 56); }
};

// Inputs and call of the pair being run, printed before its line with --describe.
bool g_describe = false;
std::string g_what;

void Describe(const std::string &text) {
    if (g_describe) g_what += "#   " + text + "\n";
}

std::string Hex(const uint8_t *p, size_t size) {
    std::string out;
    char byte[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", p[i]);
        out += byte;
    }
    return out;
}

std::string Num(int64_t v) { return std::to_string(v); }

struct RopInfo {
    DWORD rop;
    const char *name;
};
// The raster ops a toolkit caller passes most (the first eight), then the rest of the
// layer's set.
const RopInfo kRops[] = {
    {SRCCOPY, "SRCCOPY"},         {SRCAND, "SRCAND"},       {SRCPAINT, "SRCPAINT"},     {SRCINVERT, "SRCINVERT"},
    {NOTSRCCOPY, "NOTSRCCOPY"},   {SRCERASE, "SRCERASE"},   {BLACKNESS, "BLACKNESS"},   {PATCOPY, "PATCOPY"},
    {NOTSRCERASE, "NOTSRCERASE"}, {MERGECOPY, "MERGECOPY"}, {MERGEPAINT, "MERGEPAINT"}, {PATPAINT, "PATPAINT"},
    {PATINVERT, "PATINVERT"},     {DSTINVERT, "DSTINVERT"}, {WHITENESS, "WHITENESS"},
};
constexpr int kRopCount = sizeof kRops / sizeof kRops[0];

const RopInfo &PickRop(Rng &rng) {
    // SRCCOPY is the common case; the first eight are twice as likely as the others.
    if (rng.Chance(25)) return kRops[0];
    if (rng.Chance(60)) return kRops[rng.Range(1, 7)];
    return kRops[rng.Range(1, kRopCount - 1)];
}

const char *const kModes[] = {"", "BLACKONWHITE", "WHITEONBLACK", "COLORONCOLOR", "HALFTONE"};

// Colours that meet the rules' edges (black, white, the background, grey halves) more
// often than chance would.
DWORD PickColor(Rng &rng) {
    static const DWORD kSet[] = {0x000000, 0xFFFFFF, 0x808080, 0xFF0000, 0x00FF00,
                                 0x0000FF, 0xC0C0C0, 0x7F7F7F, 0x404040, 0x010101};
    if (rng.Chance(55)) return kSet[rng.Below(sizeof kSet / sizeof kSet[0])];
    return static_cast<DWORD>(rng.Next() & 0xFFFFFF);
}

// ---- source DIBs ------------------------------------------------------------------

struct Source {
    std::string name;  // the input's class: bit count, compression, orientation, table
    std::vector<uint8_t> block;
    LONG width = 0, height = 0;  // height as the header holds it
    WORD bits = 0;
    DWORD compression = BI_RGB;
    DWORD colors = 0;  // colour-table entries
};

// What a generated source must be: its size, its table's usage and the palette it serves.
struct SourceRequest {
    LONG width, height;
    bool pal_indices;  // the table holds palette indices (DIB_PAL_COLORS)
    uint32_t palette_size;
    int bits = 0;  // 0: random
};

void Put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    Put16(v, at, x);
    Put16(v, at + 2, x >> 16);
}

// A random RLE stream for width x height: encoded and absolute runs (odd lengths among
// them), deltas, row ends, sometimes an early end or none at all. flags gets a letter
// for each feature: d delta, e early end, x no end, o odd absolute run.
std::vector<uint8_t> RleStream(Rng &rng, LONG width, LONG height, bool four, uint32_t colors, std::string &flags) {
    std::vector<uint8_t> s;
    auto index = [&] { return static_cast<uint8_t>(rng.Below(colors)); };
    auto value = [&] { return four ? static_cast<uint8_t>(index() << 4 | index()) : index(); };
    LONG x = 0, y = 0;
    bool delta = false, odd = false;
    for (int ops = 0; y < height && ops < 96; ++ops) {
        const uint32_t r = rng.Below(100);
        if (r < 3) {
            s.insert(s.end(), {0, 1});
            flags += std::string(delta ? "d" : "") + "e" + (odd ? "o" : "");
            return s;
        }
        if (x >= width || r < 12) {
            s.insert(s.end(), {0, 0});
            x = 0, ++y;
            continue;
        }
        if (r < 20) {
            const LONG dx = rng.Range(0, std::min<LONG>(3, width - x)), dy = rng.Range(0, 1);
            s.insert(s.end(), {0, 2, static_cast<uint8_t>(dx), static_cast<uint8_t>(dy)});
            x += dx, y += dy, delta = true;
            continue;
        }
        const LONG left = width - x;
        if (r < 55 && left >= 3) {
            const LONG n = rng.Range(3, std::min<LONG>(left, 40));
            s.insert(s.end(), {0, static_cast<uint8_t>(n)});
            const LONG bytes = four ? (n + 1) / 2 : n;
            for (LONG i = 0; i < bytes; ++i)
                s.push_back(four && i == bytes - 1 && n % 2 ? static_cast<uint8_t>(index() << 4 | (rng.Byte() & 15))
                                                            : value());
            if (bytes % 2) s.push_back(0);
            if (four && n % 2) odd = true;
            x += n;
        } else {
            const LONG n = rng.Range(1, std::min<LONG>(left, 255));
            s.insert(s.end(), {static_cast<uint8_t>(n), value()});
            x += n;
        }
    }
    if (rng.Chance(90)) {
        s.insert(s.end(), {0, 1});
        flags += std::string(delta ? "d" : "") + (odd ? "o" : "");
    } else {
        flags += std::string(delta ? "d" : "") + "x" + (odd ? "o" : "");
    }
    return s;
}

Source MakeSource(Rng &rng, const SourceRequest &request) {
    Source src;
    static const int kBits[] = {1, 1, 4, 4, 4, 8, 8, 8, 8, 16, 24, 24, 32, 32};
    src.bits = static_cast<WORD>(request.bits ? request.bits : kBits[rng.Below(sizeof kBits / sizeof kBits[0])]);
    src.width = request.width;
    const bool rle = (src.bits == 8 || src.bits == 4) && rng.Chance(30);
    const bool fields = (src.bits == 16 || src.bits == 32) && rng.Chance(25);
    const bool top_down = !rle && rng.Chance(20);
    src.height = top_down ? -request.height : request.height;
    src.compression = rle ? (src.bits == 8 ? BI_RLE8 : BI_RLE4) : fields ? BI_BITFIELDS : BI_RGB;
    const DWORD full = src.bits <= 8 ? 1u << src.bits : 0;
    DWORD used = 0;
    if (full && rng.Chance(25)) used = static_cast<DWORD>(rng.Range(1, static_cast<int32_t>(full)));
    src.colors = used ? used : full;
    src.name = "b" + Num(src.bits) + (rle ? (src.bits == 8 ? "rle8" : "rle4") : "") + (fields ? "bf" : "") +
               (top_down ? "td" : "") + (used ? "u" + Num(used) : "") + (request.pal_indices && full ? "pi" : "");

    // The header: 40 bytes, or a version-4 one with the masks of BI_BITFIELDS in it.
    const DWORD header = fields ? 108 : 40;
    std::vector<uint8_t> table(4 * src.colors, 0);
    for (DWORD i = 0; i < src.colors; ++i) {
        if (request.pal_indices) {
            // Indices past the palette now and then: the platform wraps them.
            const uint32_t top = rng.Chance(80) ? request.palette_size : 2 * request.palette_size + 2;
            Put16(table, 2 * i, rng.Below(std::max<uint32_t>(top, 1)));
        } else {
            Put32(table, 4 * i, PickColor(rng));
        }
    }
    std::vector<uint8_t> bits;
    // A pixel with bits outside its colour: a 32-bit pixel's fourth byte, the top bit of a
    // 16-bit one (outside the colour when its layout is 5-5-5).
    bool fourth = false, top16 = false;
    if (rle) {
        std::string flags;
        bits = RleStream(rng, src.width, request.height, src.bits == 4, std::max<DWORD>(src.colors, 1), flags);
        src.name += flags;
    } else {
        const size_t stride = ((static_cast<size_t>(src.width) * src.bits + 31) / 32) * 4;
        bits.assign(stride * static_cast<size_t>(request.height), 0);
        for (LONG y = 0; y < request.height; ++y) {
            uint8_t *row = bits.data() + stride * static_cast<size_t>(y);
            for (LONG x = 0; x < src.width; ++x) {
                if (src.bits <= 8) {
                    // Mostly indices the table has; now and then one past it.
                    const uint32_t top = rng.Chance(95) ? src.colors : full;
                    const uint32_t v = rng.Below(top);
                    const size_t bit = static_cast<size_t>(x) * src.bits;
                    row[bit / 8] |= static_cast<uint8_t>(v << (8 - src.bits - bit % 8));
                } else if (src.bits == 16) {
                    const uint32_t v =
                        rng.Chance(50) ? (rng.Chance(50) ? 0u : 0xFFFFu) : static_cast<uint32_t>(rng.Next() & 0xFFFF);
                    row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    top16 = top16 || (v & 0x8000);
                } else {
                    const DWORD c = PickColor(rng);
                    uint8_t *p = row + static_cast<size_t>(x) * (src.bits / 8);
                    p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8),
                    p[2] = static_cast<uint8_t>(c >> 16);
                    if (src.bits == 32 && rng.Chance(20)) p[3] = rng.Byte(), fourth = fourth || p[3];
                }
            }
        }
    }
    src.block.assign(header, 0);
    Put32(src.block, 0, header);
    Put32(src.block, 4, static_cast<uint32_t>(src.width));
    Put32(src.block, 8, static_cast<uint32_t>(src.height));
    Put16(src.block, 12, 1);
    Put16(src.block, 14, src.bits);
    Put32(src.block, 16, src.compression);
    Put32(src.block, 20, static_cast<uint32_t>(bits.size()));
    Put32(src.block, 32, used);
    if (fields) {
        const bool five = src.bits == 16 && rng.Chance(50);
        const uint32_t masks[4] = {src.bits == 16 ? (five ? 0x7C00u : 0xF800u) : 0xFF0000u,
                                   src.bits == 16 ? (five ? 0x03E0u : 0x07E0u) : 0xFF00u,
                                   src.bits == 16 ? 0x1Fu : 0xFFu, 0};
        for (int i = 0; i < 4; ++i) Put32(src.block, 40 + 4 * static_cast<size_t>(i), masks[i]);
        src.name += src.bits == 16 ? (five ? "555" : "565") : "888";
        if (five && top16) src.name += "a";
    }
    if (fourth || (top16 && src.compression == BI_RGB)) src.name += "a";
    src.block.insert(src.block.end(), table.begin(), table.end());
    src.block.insert(src.block.end(), bits.begin(), bits.end());
    Describe("dib " + Num(src.width) + "x" + Num(src.height) + " bits " + Num(src.bits) + " compression " +
             Num(src.compression) + " clrUsed " + Num(used) + ": " + Hex(src.block.data(), src.block.size()));
    return src;
}

PackedDib ToBlock(const Source &src) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, src.block.size());
    if (!block) return NULL;
    void *p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return NULL;
    }
    std::memcpy(p, src.block.data(), src.block.size());
    GlobalUnlock(block);
    return block;
}

// ---- canvases, palettes, brushes --------------------------------------------------

struct Canvas {
    HBITMAP bitmap = NULL;
    std::string name;  // c32 (screen-compatible), c32a (with fourth bytes), c1 (1 bit)
};

// A canvas of random content, so that raster ops that read the destination show.
Canvas MakeCanvas(Rng &rng, int width, int height, bool mono) {
    Canvas c;
    width = std::max(width, 1), height = std::max(height, 1);
    if (mono) {
        c.name = "c1";
        c.bitmap = CreateBitmap(width, height, 1, 1, NULL);
        const size_t stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
        std::vector<uint8_t> bits(stride * static_cast<size_t>(height));
        const bool plain = rng.Chance(30);
        for (auto &b : bits) b = plain ? 0xFF : rng.Byte();
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD q[2];
        } info{{sizeof(BITMAPINFOHEADER), width, -height, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
               {{0, 0, 0, 0}, {255, 255, 255, 0}}};
        SetDIBits(g_screen, c.bitmap, 0, static_cast<UINT>(height), bits.data(), reinterpret_cast<BITMAPINFO *>(&info),
                  DIB_RGB_COLORS);
        Describe("canvas 1-bit " + Num(width) + "x" + Num(height) + " top-down rows: " + Hex(bits.data(), bits.size()));
        return c;
    }
    const bool alpha = rng.Chance(10);
    c.name = alpha ? "c32a" : "c32";
    c.bitmap = CreateCompatibleBitmap(g_screen, width, height);
    std::vector<uint8_t> bits(static_cast<size_t>(width) * height * 4);
    const bool plain = rng.Chance(30);
    const DWORD fill = PickColor(rng);
    for (size_t i = 0; i < bits.size(); i += 4) {
        const DWORD v = plain ? fill : PickColor(rng);
        bits[i] = static_cast<uint8_t>(v), bits[i + 1] = static_cast<uint8_t>(v >> 8);
        bits[i + 2] = static_cast<uint8_t>(v >> 16), bits[i + 3] = alpha ? rng.Byte() : 0;
    }
    BITMAPINFOHEADER h{sizeof h, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBits(g_screen, c.bitmap, 0, static_cast<UINT>(height), bits.data(), reinterpret_cast<BITMAPINFO *>(&h),
              DIB_RGB_COLORS);
    Describe("canvas 32-bit " + Num(width) + "x" + Num(height) +
             " top-down BGRA: " + (bits.size() <= 4096 ? Hex(bits.data(), bits.size()) : "(large)"));
    return c;
}

HPALETTE MakePalette(Rng &rng, uint32_t entries) {
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * entries);
    auto *pal = reinterpret_cast<LOGPALETTE *>(storage.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(entries);
    std::string text;
    for (uint32_t i = 0; i < entries; ++i) {
        const DWORD c = PickColor(rng);
        pal->palPalEntry[i] = {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
        char e[8];
        std::snprintf(e, sizeof e, "%06x ", static_cast<unsigned>(c & 0xFFFFFF));
        text += e;
    }
    Describe("palette (RGB as 0xBBGGRR) " + text);
    return CreatePalette(pal);
}

// ---- the pairs --------------------------------------------------------------------

// The class of an extent on one axis: S source pixels shown on D destination pixels.
// A shrink has a tie where a source pixel's centre falls on a destination pixel's edge;
// two pixels onto one are named apart (StretchBlt draws them by a path of their own).
std::string AxisClass(int32_t s, int32_t d) {
    s = s < 0 ? -s : s, d = d < 0 ? -d : d;
    if (d == s) return "same";
    if (d > s) return "enlarge";
    if (d == 1) return s == 2 ? "shrink1of2" : "shrink1";
    for (int32_t i = 0; i < s; ++i)
        if ((static_cast<int64_t>(2 * i + 1) * d) % (2 * s) == 0) return "shrinktie";
    return "shrink";
}

struct Geometry {
    // own, or the class (odd, zoom, mirrorx, mirrory, mirrorxy, mirrorsrc, mirrorsrcpast,
    // clip, past; none for plain shrinks and enlargements) and what each axis does
    std::string extent;
    LONG image_w = 1, image_h = 1;
    int x = 0, y = 0, w = 0, h = 0;      // destination (as passed)
    int sx = 0, sy = 0, sw = 0, sh = 0;  // source (as passed)
    int canvas_w = 1, canvas_h = 1;
    std::string part;  // the rows the source takes: auto (the shorthand), whole, part
};

// Destination and source rectangles of one extent class. via_toolkit: the shorthands of
// DrawDibStretched (-1 source, negative zoom) may be used.
Geometry MakeGeometry(Rng &rng, bool via_toolkit) {
    Geometry g;
    static const char *const kExtents[] = {"own",     "odd",    "zoom", "shrink", "shrink",
                                           "enlarge", "mirror", "clip", "past"};
    g.extent = kExtents[rng.Below(sizeof kExtents / sizeof kExtents[0])];
    if (g.extent == "zoom" && !via_toolkit) g.extent = "enlarge";
    g.image_w = rng.Range(1, 9), g.image_h = rng.Range(1, 6);
    g.sw = g.image_w, g.sh = g.image_h;
    g.x = rng.Range(0, 2), g.y = rng.Range(0, 2);
    g.w = g.sw, g.h = g.sh;
    if (g.extent == "own") {
        if (via_toolkit && rng.Chance(50)) g.sw = g.sh = -1;
        if (via_toolkit && rng.Chance(50)) g.w = g.h = -1;
    } else if (g.extent == "odd") {
        static const int kSizes[][2] = {{7, 3}, {1, 1}, {3000, 2}, {3, 7}, {1, 5}, {5, 1}, {2, 1}, {1, 2}};
        const auto &s = kSizes[rng.Below(sizeof kSizes / sizeof kSizes[0])];
        g.w = s[0], g.h = s[1];
        if (g.w == 3000) g.x = 0;
    } else if (g.extent == "zoom") {
        g.w = -rng.Range(1, 4), g.h = -rng.Range(1, 4);
        if (rng.Chance(50)) g.sw = g.sh = -1;
    } else if (g.extent == "shrink") {
        // Sweeps of 1 to 24 source pixels across, 1 to 12 down, onto fewer.
        g.image_w = g.sw = rng.Range(1, 24), g.image_h = g.sh = rng.Range(1, 12);
        g.w = rng.Range(1, g.sw), g.h = rng.Chance(30) ? g.sh : rng.Range(1, g.sh);
    } else if (g.extent == "enlarge") {
        g.image_w = g.sw = rng.Range(1, 6), g.image_h = g.sh = rng.Range(1, 5);
        g.w = rng.Range(g.sw, 4 * g.sw), g.h = rng.Range(g.sh, 4 * g.sh);
    } else if (g.extent == "mirror") {
        g.w = rng.Range(1, 2 * g.sw), g.h = rng.Range(1, 2 * g.sh);
        const uint32_t how = rng.Below(via_toolkit ? 4 : 5);
        if (how == 0) g.x += g.w, g.w = -g.w, g.extent = "mirrorx";
        if (how == 1) g.y += g.h, g.h = -g.h, g.extent = "mirrory";
        // A mirrored source: a negative width counts back from the column after sx, so
        // sx = width - 1 takes the whole row and sx = width one column past its right edge.
        if (how == 2) g.sx = g.sw - 1, g.sw = -g.sw, g.extent = "mirrorsrc";
        if (how == 3) g.sx = g.sw, g.sw = -g.sw, g.extent = "mirrorsrcpast";
        // Both ways at once only through a direct call: the toolkit reads that as a zoom.
        if (how == 4) g.x += g.w, g.w = -g.w, g.y += g.h, g.h = -g.h, g.extent = "mirrorxy";
    } else if (g.extent == "clip") {
        g.w = rng.Range(1, 2 * g.sw + 2), g.h = rng.Range(1, 2 * g.sh + 2);
        g.x = rng.Range(-g.w, 2), g.y = rng.Range(-g.h, 2);
        if (rng.Chance(50)) g.x = rng.Range(0, 4), g.y = rng.Range(0, 4);  // cut at the far edges instead
    } else {  // past: a source reaching past the image on one or more sides
        g.sx = rng.Range(-3, g.image_w - 1), g.sy = rng.Range(-3, g.image_h - 1);
        g.sw = rng.Range(1, g.image_w + 4), g.sh = rng.Range(1, g.image_h + 4);
        if (g.sx >= 0 && g.sx + g.sw <= g.image_w && g.sy >= 0 && g.sy + g.sh <= g.image_h) g.sw = g.image_w - g.sx + 2;
        g.w = rng.Range(1, 2 * std::abs(g.sw) + 2), g.h = rng.Range(1, 2 * std::abs(g.sh) + 2);
    }
    const bool clip = g.extent == "clip";
    // The drawn span, for the canvas size.
    const bool whole = via_toolkit && g.sw == -1 && g.sh == -1;
    const int sw = whole ? g.image_w : g.sw, sh = whole ? g.image_h : g.sh;
    int dw = g.w, dh = g.h;
    if (via_toolkit && g.w < 0 && g.h < 0) dw = -g.w * sw, dh = -g.h * sh;
    // Which way each axis goes: shrinks name their ties, the extent-1 case apart.
    if (g.extent == "shrink" || g.extent == "enlarge") g.extent.clear();
    g.extent += (g.extent.empty() ? "" : "-") + AxisClass(sw, dw) + "-" + AxisClass(sh, dh);
    if (g.extent == "own-same-same") g.extent = "own";
    dw = std::abs(dw), dh = std::abs(dh);
    g.canvas_w = std::min(std::max(g.x, 0) + dw + 2, 3002), g.canvas_h = std::min(std::max(g.y, 0) + dh + 2, 200);
    if (clip && g.x >= 0)
        g.canvas_w = std::max(1, g.x + dw - rng.Range(1, std::max(1, dw))),
        g.canvas_h = std::max(1, g.y + dh - rng.Range(0, std::max(1, dh)));
    // The rows the source takes: all of them (through the toolkit's shorthand, or
    // given), or part.
    g.part = whole ? "auto" : g.sy == 0 && g.sh == g.image_h ? "whole" : "part";
    return g;
}

std::string GeometryText(const Geometry &g) {
    return "dst " + Num(g.x) + "," + Num(g.y) + " " + Num(g.w) + "x" + Num(g.h) + " src " + Num(g.sx) + "," +
           Num(g.sy) + " " + Num(g.sw) + "x" + Num(g.sh);
}

// A solid brush of a random colour in the DC; returns the brush to delete.
HBRUSH SelectBrush(Rng &rng, HDC dc) {
    const DWORD c = PickColor(rng);
    HBRUSH brush = CreateSolidBrush(c);
    SelectObject(dc, brush);
    char text[32];
    std::snprintf(text, sizeof text, "brush %06x (0x00BBGGRR)", static_cast<unsigned>(c));
    Describe(text);
    return brush;
}

struct Pair {
    std::string image, operation, result;
};

std::string ReadCanvas(HDC dc, HGDIOBJ old, const Canvas &c) {
    SelectObject(dc, old);
    return Pixels32(c.bitmap);
}

// StretchDIBits through the toolkit's DrawDibStretched, with its shorthands, and now and
// then directly, for the extents the toolkit reads as a zoom (both mirrored at once).
Pair DrawDib(Rng &rng) {
    const RopInfo &rop = PickRop(rng);
    const int mode = rng.Range(1, 4);
    const bool pal = rng.Chance(20);
    const bool direct = rng.Chance(20);
    Geometry g = MakeGeometry(rng, !direct);
    const uint32_t palette_size = static_cast<uint32_t>(rng.Range(1, 24));
    const Source src = MakeSource(rng, {g.image_w, g.image_h, pal, palette_size});
    const bool mono = rng.Chance(20);
    Canvas canvas = MakeCanvas(rng, g.canvas_w, g.canvas_h, mono);
    HPALETTE palette = pal || rng.Chance(10) ? MakePalette(rng, palette_size) : NULL;
    HDC dc = CreateCompatibleDC(g_screen);
    HGDIOBJ old = SelectObject(dc, canvas.bitmap);
    SetStretchBltMode(dc, mode);
    HBRUSH brush = SelectBrush(rng, dc);
    Describe(std::string(direct ? "StretchDIBits " : "DrawDibStretched ") + GeometryText(g) + " rop " + rop.name +
             " mode " + kModes[mode] + " usage " + (pal ? "DIB_PAL_COLORS" : "DIB_RGB_COLORS") +
             (palette ? " with the palette selected and realised" : ""));
    PackedDib dib = ToBlock(src);
    const WORD usage = pal ? DIB_PAL_COLORS : DIB_RGB_COLORS;
    Pair p;
    if (direct) {
        HPALETTE previous = palette ? SelectPalette(dc, palette, FALSE) : NULL;
        if (palette) RealizePalette(dc);
        const uint8_t *block = src.block.data();
        const BITMAPINFOHEADER *header = reinterpret_cast<const BITMAPINFOHEADER *>(block);
        const int lines =
            StretchDIBits(dc, g.x, g.y, g.w, g.h, g.sx, g.sy, g.sw, g.sh, block + header->biSize + 4 * src.colors,
                          reinterpret_cast<const BITMAPINFO *>(block), usage, rop.rop);
        if (previous) SelectPalette(dc, previous, FALSE);
        p.result = "lines=" + Num(lines) + " " + ReadCanvas(dc, old, canvas);
    } else {
        const BOOL ok = DrawDibStretched(dc, g.x, g.y, g.w, g.h, dib, palette, g.sx, g.sy, g.sw, g.sh, rop.rop, usage);
        p.result = std::string(ok ? "drawn " : "not-drawn ") + ReadCanvas(dc, old, canvas);
    }
    p.image = src.name + (palette ? "-p" + Num(palette_size) : "");
    p.operation = std::string("sdib.") + rop.name + "." + kModes[mode] + "." + g.extent + "." + canvas.name + "." +
                  (pal ? "pal" : "rgb") + "." + g.part;
    if (dib) GlobalFree(dib);
    DeleteDC(dc);
    DeleteObject(brush);
    DeleteObject(canvas.bitmap);
    if (palette) DeleteObject(palette);
    return p;
}

// StretchBlt and BitBlt between device bitmaps: the toolkit has no such call.
Pair Blit(Rng &rng, bool stretch) {
    const RopInfo &rop = PickRop(rng);
    const int mode = rng.Range(1, 4);
    Geometry g = MakeGeometry(rng, false);
    if (!stretch) {
        // Own size; offsets may reach past the source bitmap.
        g.w = g.sw = std::abs(g.sw), g.h = g.sh = std::abs(g.sh);
        g.extent = g.extent.rfind("past", 0) == 0 ? "past" : g.extent.rfind("clip", 0) == 0 ? "clip" : "own";
        g.canvas_w = std::max(g.canvas_w, g.x + g.w + 2), g.canvas_h = std::max(g.canvas_h, g.y + g.h + 2);
    }
    const bool src_mono = rng.Chance(25), mono = rng.Chance(20);
    Canvas from = MakeCanvas(rng, g.image_w, g.image_h, src_mono);
    Canvas canvas = MakeCanvas(rng, g.canvas_w, g.canvas_h, mono);
    HDC src_dc = CreateCompatibleDC(g_screen), dc = CreateCompatibleDC(g_screen);
    HGDIOBJ src_old = SelectObject(src_dc, from.bitmap), old = SelectObject(dc, canvas.bitmap);
    SetStretchBltMode(dc, mode);
    HBRUSH brush = SelectBrush(rng, dc);
    Describe(std::string(stretch ? "StretchBlt " : "BitBlt ") + GeometryText(g) + " rop " + rop.name + " mode " +
             kModes[mode] + " source " + from.name + " " + Num(g.image_w) + "x" + Num(g.image_h));
    const BOOL ok = stretch ? StretchBlt(dc, g.x, g.y, g.w, g.h, src_dc, g.sx, g.sy, g.sw, g.sh, rop.rop)
                            : BitBlt(dc, g.x, g.y, g.w, g.h, src_dc, g.sx, g.sy, rop.rop);
    Pair p;
    p.result = "ret=" + Num(ok) + " " + ReadCanvas(dc, old, canvas);
    p.image = "s" + from.name.substr(1) + "-" + Num(g.image_w) + "x" + Num(g.image_h);
    p.operation = std::string(stretch ? "sblt." : "bitblt.") + rop.name + "." + kModes[mode] + "." + g.extent + "." +
                  canvas.name + ".rgb." + g.part;
    SelectObject(src_dc, src_old);
    DeleteDC(src_dc);
    DeleteDC(dc);
    DeleteObject(brush);
    DeleteObject(from.bitmap);
    DeleteObject(canvas.bitmap);
    return p;
}

// PatBlt with every raster op of the set (those that need a source among them), through
// the toolkit's DIB-less DrawDibStretched.
Pair Pattern(Rng &rng) {
    const RopInfo &rop = kRops[rng.Below(kRopCount)];
    const bool mono = rng.Chance(35);
    const int cw = rng.Range(1, 12), ch = rng.Range(1, 8);
    Canvas canvas = MakeCanvas(rng, cw, ch, mono);
    int x = rng.Range(-3, cw), y = rng.Range(-3, ch), w = rng.Range(-6, cw + 3), h = rng.Range(-6, ch + 3);
    HDC dc = CreateCompatibleDC(g_screen);
    HGDIOBJ old = SelectObject(dc, canvas.bitmap);
    HBRUSH brush = SelectBrush(rng, dc);
    Describe(std::string("PatBlt ") + Num(x) + "," + Num(y) + " " + Num(w) + "x" + Num(h) + " rop " + rop.name);
    SetLastError(0);
    const BOOL ok = DrawDibStretched(dc, x, y, w, h, NULL, NULL, 0, 0, -1, -1, rop.rop, DIB_RGB_COLORS);
    const DWORD error = GetLastError();
    Pair p;
    p.result = "ret=" + Num(ok) + " err=" + Num(error) + " " + ReadCanvas(dc, old, canvas);
    p.image = "none";
    p.operation = std::string("patblt.") + rop.name + ".-." + (w < 0 || h < 0 ? "negative" : "plain") + "." +
                  canvas.name + ".rgb.-";
    DeleteDC(dc);
    DeleteObject(brush);
    DeleteObject(canvas.bitmap);
    return p;
}

// DdbFromDib: CreateDIBitmap of a random DIB through a palette or none.
Pair Convert(Rng &rng) {
    const bool pal = rng.Chance(25);
    const uint32_t palette_size = static_cast<uint32_t>(rng.Range(1, 24));
    const Source src = MakeSource(rng, {rng.Range(1, 9), rng.Range(1, 6), pal, palette_size});
    HPALETTE palette = pal || rng.Chance(15) ? MakePalette(rng, palette_size) : NULL;
    Describe(std::string("DdbFromDib usage ") + (pal ? "DIB_PAL_COLORS" : "DIB_RGB_COLORS"));
    PackedDib dib = ToBlock(src);
    HBITMAP bitmap = DdbFromDib(dib, palette, pal ? DIB_PAL_COLORS : DIB_RGB_COLORS);
    Pair p;
    p.result = bitmap ? Pixels32(bitmap) : "fail";
    p.image = src.name + (palette ? "-p" + Num(palette_size) : "");
    p.operation = std::string("ddb.-.-.own.c32.") + (pal ? "pal" : "rgb") + ".whole";
    if (bitmap) DeleteObject(bitmap);
    if (dib) GlobalFree(dib);
    if (palette) DeleteObject(palette);
    return p;
}

const int kCaptureBits[] = {0, 1, 4, 8, 16, 24, 32};

// DibFromDdb: GetDIBits at every bit count, of a converted DIB or of a canvas.
Pair Capture(Rng &rng) {
    const bool pal = rng.Chance(25);
    const uint32_t palette_size = static_cast<uint32_t>(rng.Range(1, 24));
    const int bits = kCaptureBits[rng.Below(7)];
    HBITMAP bitmap = NULL;
    std::string from;
    if (rng.Chance(50)) {
        const Source src = MakeSource(rng, {rng.Range(1, 9), rng.Range(1, 6), false, 0});
        PackedDib dib = ToBlock(src);
        bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
        if (dib) GlobalFree(dib);
        from = "ddb-" + src.name;
    } else {
        const bool mono = rng.Chance(40);
        Canvas c = MakeCanvas(rng, rng.Range(1, 12), rng.Range(1, 6), mono);
        bitmap = c.bitmap;
        from = c.name;
    }
    HPALETTE palette = pal || rng.Chance(15) ? MakePalette(rng, palette_size) : NULL;
    Describe("DibFromDdb BI_RGB bits " + Num(bits) + " usage " + (pal ? "DIB_PAL_COLORS" : "DIB_RGB_COLORS") +
             (palette ? " with the palette" : ""));
    PackedDib captured =
        bitmap ? DibFromDdb(bitmap, BI_RGB, static_cast<WORD>(bits), palette, pal ? DIB_PAL_COLORS : DIB_RGB_COLORS)
               : NULL;
    Pair p;
    p.result = BlockDigest(captured);
    p.image = from + (palette ? "-p" + Num(palette_size) : "");
    p.operation =
        "cap.b" + Num(bits) + ".-.own." + from.substr(0, from.find('-')) + "." + (pal ? "pal" : "rgb") + ".whole";
    if (captured) GlobalFree(captured);
    if (bitmap) DeleteObject(bitmap);
    if (palette) DeleteObject(palette);
    return p;
}

// CreateBitmap at each depth, with and without initial bits, then its description and
// a capture.
Pair MakeBitmap(Rng &rng) {
    static const int kDepths[] = {1, 4, 8, 16, 24, 32};
    const int depth = kDepths[rng.Below(6)];
    const int w = rng.Range(1, 9), h = rng.Range(1, 5);
    const bool init = rng.Chance(70);
    const size_t stride = ((static_cast<size_t>(w) * depth + 15) / 16) * 2;  // rows of words
    std::vector<uint8_t> bits(stride * static_cast<size_t>(h));
    for (auto &b : bits) b = rng.Byte();
    const int cap = kCaptureBits[rng.Below(7)];
    Describe("CreateBitmap " + Num(w) + "x" + Num(h) + " planes 1 bits " + Num(depth) + " " +
             (init ? "from " + Hex(bits.data(), bits.size()) : "uninitialised") + "; DibFromDdb bits " + Num(cap));
    SetLastError(0);
    HBITMAP bitmap = CreateBitmap(w, h, 1, static_cast<UINT>(depth), init ? bits.data() : NULL);
    const DWORD error = GetLastError();
    Pair p;
    p.image = "none";
    p.operation = "cbmp.b" + Num(depth) + ".-." + (init ? "init" : "blank") + ".-.rgb.cap" + Num(cap);
    if (!bitmap) {
        p.result = "null err=" + Num(error);
        return p;
    }
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    PackedDib captured = DibFromDdb(bitmap, BI_RGB, static_cast<WORD>(cap), NULL, DIB_RGB_COLORS);
    p.result = "ok " + Num(info.bmWidth) + "x" + Num(info.bmHeight) + " stride " + Num(info.bmWidthBytes) + " planes " +
               Num(info.bmPlanes) + " bits " + Num(info.bmBitsPixel) + " " + BlockDigest(captured);
    if (captured) GlobalFree(captured);
    DeleteObject(bitmap);
    return p;
}

// ---- the answer families: calls beside drawing DIBs ---------------------------------

// A colour of every form a COLORREF takes: RGB, PALETTEINDEX (inside and past a
// palette), PALETTERGB, other flag bytes.
COLORREF PickColorForm(Rng &rng, std::string *form) {
    switch (rng.Below(4)) {
        case 0: *form = "rgb"; return PickColor(rng) & 0xFFFFFF;
        case 1: *form = "index"; return 0x01000000u | (rng.Chance(80) ? rng.Below(32) : rng.Below(0x10000));
        case 2: *form = "palrgb"; return 0x02000000u | (PickColor(rng) & 0xFFFFFF);
        default:
            *form = "flags";
            // DIBINDEX(n) (0x10FFnnnn) now and then.
            if (rng.Chance(10)) return 0x10FF0000u | rng.Below(0x10000);
            return (static_cast<DWORD>(rng.Range(3, 255)) << 24) | (PickColor(rng) & 0xFFFFFF);
    }
}

std::string Hex32(DWORD v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

// SetPixel and GetPixel on a 32-bit and a 1-bit canvas, inside and outside it, in every
// colour form, with the default palette or one selected.
Pair Pixels(Rng &rng) {
    const bool mono = rng.Chance(40);
    const int w = rng.Range(1, 6), h = rng.Range(1, 4);
    Canvas canvas = MakeCanvas(rng, w, h, mono);
    HDC dc = CreateCompatibleDC(g_screen);
    HGDIOBJ old = SelectObject(dc, canvas.bitmap);
    HPALETTE palette = rng.Chance(50) ? MakePalette(rng, static_cast<uint32_t>(rng.Range(1, 24))) : NULL;
    HPALETTE previous = palette ? SelectPalette(dc, palette, FALSE) : NULL;
    std::string form, answers;
    for (int k = 0; k < 4; ++k) {
        const COLORREF colour = PickColorForm(rng, &form);
        const int x = rng.Range(-1, w), y = rng.Range(-1, h);
        Describe("SetPixel " + Num(x) + "," + Num(y) + " " + Hex32(colour));
        const COLORREF set = SetPixel(dc, x, y, colour);
        answers += Hex32(set) + "/" + Hex32(GetPixel(dc, x, y)) + " ";
    }
    if (previous) SelectPalette(dc, previous, FALSE);
    Pair p;
    p.result = answers + ReadCanvas(dc, old, canvas);
    p.image = "none";
    p.operation = "pixel.-.-." + form + "." + canvas.name + "." + (palette ? "pal" : "rgb") + ".-";
    DeleteDC(dc);
    DeleteObject(canvas.bitmap);
    if (palette) DeleteObject(palette);
    return p;
}

// FillRect and PatBlt with a solid brush of any colour form, a hollow brush or a system
// colour, at any brush origin, onto a 32-bit and a 1-bit canvas.
Pair Fill(Rng &rng) {
    const bool mono = rng.Chance(50);
    const int cw = rng.Range(1, 14), ch = rng.Range(1, 10);
    Canvas canvas = MakeCanvas(rng, cw, ch, mono);
    HDC dc = CreateCompatibleDC(g_screen);
    HGDIOBJ old = SelectObject(dc, canvas.bitmap);
    std::string form = "rgb";
    // The system colours are left out: the layer's are not Wine's default theme.
    const uint32_t which = 1 + rng.Below(9);
    HBRUSH brush =
        which == 1 ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(PickColorForm(rng, &form));
    if (which == 1) form = "hollow";
    const int ox = rng.Range(-9, 9), oy = rng.Range(-9, 9);
    SetBrushOrgEx(dc, ox, oy, NULL);
    RECT r{rng.Range(-3, cw), rng.Range(-3, ch), rng.Range(-3, cw + 3), rng.Range(-3, ch + 3)};
    const bool patblt = which >= 2 && rng.Chance(30);
    Describe(std::string(patblt ? "PatBlt" : "FillRect") + " " + Num(r.left) + "," + Num(r.top) + "-" + Num(r.right) +
             "," + Num(r.bottom) + " brush origin " + Num(ox) + "," + Num(oy));
    int ret;
    if (patblt) {
        HGDIOBJ old_brush = SelectObject(dc, brush);
        ret = PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
        SelectObject(dc, old_brush);
    } else {
        ret = FillRect(dc, &r, brush);
    }
    Pair p;
    p.result = "ret=" + Num(ret) + " " + ReadCanvas(dc, old, canvas);
    p.image = "none";
    p.operation = std::string(patblt ? "patfill" : "fillrect") + ".-.-." + form + "." + canvas.name + ".rgb." +
                  (ox || oy ? "origin" : "noorigin");
    DeleteDC(dc);
    if (which >= 2) DeleteObject(brush);
    DeleteObject(canvas.bitmap);
    return p;
}

// GetDIBits and SetDIBits of every start and line count, top-down and bottom-up, at 32
// and 24 bits, of a bitmap as high as the DIB.
Pair Scan(Rng &rng) {
    const int w = rng.Range(1, 5), h = rng.Range(1, 6);
    Canvas canvas = MakeCanvas(rng, w, h, false);
    const bool top_down = rng.Chance(50), get = rng.Chance(50);
    const WORD bits = rng.Chance(70) ? 32 : 24;
    const UINT start = static_cast<UINT>(rng.Range(0, h + 1)), lines = static_cast<UINT>(rng.Range(0, h + 2));
    BITMAPINFOHEADER header{sizeof header, w, top_down ? -h : h, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    std::vector<uint8_t> buffer(stride * (h + 2), 0xEE);
    Describe(std::string(get ? "GetDIBits" : "SetDIBits") + " start " + Num(start) + " lines " + Num(lines) +
             " height " + Num(header.biHeight) + " bits " + Num(bits));
    Pair p;
    p.image = "none";
    int ret;
    std::string reach;
    if (get) {
        ret = GetDIBits(g_screen, canvas.bitmap, start, lines, buffer.data(), reinterpret_cast<BITMAPINFO *>(&header),
                        DIB_RGB_COLORS);
        reach = start < static_cast<UINT>(h) && lines > 0 ? "inside" : "none";
        p.result = "ret=" + Num(ret) + " " + Hex(buffer.data(), buffer.size());
    } else {
        for (auto &b : buffer) b = rng.Byte();
        ret = SetDIBits(g_screen, canvas.bitmap, start, lines, buffer.data(), reinterpret_cast<BITMAPINFO *>(&header),
                        DIB_RGB_COLORS);
        reach = top_down || start <= static_cast<UINT>(h) ? "inside" : "past";
        p.result = "ret=" + Num(ret) + " " + Pixels32(canvas.bitmap);
    }
    p.operation = std::string(get ? "getdib" : "setdib") + ".-.-." + reach + ".c32.b" + Num(bits) + "." +
                  (top_down ? "td" : "bu");
    DeleteObject(canvas.bitmap);
    return p;
}

// CreatePalette of any length, GetPaletteEntries of any start and count, SelectPalette
// and RealizePalette into a memory DC.
Pair Palettes(Rng &rng) {
    const uint32_t n = static_cast<uint32_t>(rng.Range(1, 30));
    HPALETTE palette = MakePalette(rng, n);
    const UINT start = static_cast<UINT>(rng.Range(0, static_cast<int>(n) + 2));
    const UINT count = rng.Chance(10) ? 0xFFFFFFFFu : static_cast<UINT>(rng.Range(0, static_cast<int>(n) + 3));
    std::vector<PALETTEENTRY> out(n + 4, PALETTEENTRY{0xEE, 0xEE, 0xEE, 0xEE});
    Describe("GetPaletteEntries start " + Num(start) + " count " + Num(count));
    const UINT got = palette ? GetPaletteEntries(palette, start, count, out.data()) : 0;
    const UINT size = palette ? GetPaletteEntries(palette, 0, 0, NULL) : 0;
    HDC dc = CreateCompatibleDC(g_screen);
    HPALETTE previous = palette ? SelectPalette(dc, palette, rng.Chance(50)) : NULL;
    const UINT realised = RealizePalette(dc);
    if (previous) SelectPalette(dc, previous, FALSE);
    DeleteDC(dc);
    Pair p;
    p.result = "got=" + Num(got) + " size=" + Num(size) + " selected=" + Num(previous != NULL) +
               " realised=" + Num(realised) + " " +
               Hex(reinterpret_cast<const uint8_t *>(out.data()), out.size() * sizeof out[0]);
    p.image = "none";
    p.operation = std::string("palette.-.-.") + (count == 0 ? "count0" : start >= n ? "past" : "inside") + ".-.rgb.-";
    if (palette) DeleteObject(palette);
    return p;
}

// CreateCompatibleBitmap and CreateBitmap of any size, negative and zero ones too, and
// what GetObject says of them.
Pair Bitmaps(Rng &rng) {
    const bool compatible = rng.Chance(60);
    const int w = rng.Range(-20, 20), h = rng.Range(-20, 20);
    HDC mono_dc = NULL;
    HDC dc = g_screen;
    if (compatible && rng.Chance(30)) dc = mono_dc = CreateCompatibleDC(g_screen);  // holds its 1-bit stock bitmap
    Describe(std::string(compatible ? "CreateCompatibleBitmap " : "CreateBitmap ") + Num(w) + "x" + Num(h));
    SetLastError(0);
    HBITMAP bitmap = compatible ? CreateCompatibleBitmap(dc, w, h) : CreateBitmap(w, h, 1, 1, NULL);
    const DWORD error = GetLastError();
    Pair p;
    p.image = "none";
    p.operation = std::string(compatible ? "ccbmp" : "cbmpsize") + ".-.-." + (w < 0 || h < 0 ? "negative" : "plain") +
                  "." + (mono_dc ? "c1" : "c32") + ".rgb.-";
    if (!bitmap) {
        p.result = "null err=" + Num(error);
    } else {
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        p.result = "ok " + Num(info.bmWidth) + "x" + Num(info.bmHeight) + " bits " + Num(info.bmBitsPixel);
        DeleteObject(bitmap);
    }
    if (mono_dc) DeleteDC(mono_dc);
    return p;
}

// What the system answers where it is the same on every screen: the colour capabilities
// of GetDeviceCaps. GetSysColor is left out: the layer's colours are not Wine's theme.
Pair System(Rng &rng) {
    static const int kCaps[] = {BITSPIXEL, PLANES, NUMCOLORS, COLORRES, SIZEPALETTE, RASTERCAPS};
    static const char *kCapNames[] = {"BITSPIXEL", "PLANES", "NUMCOLORS", "COLORRES", "SIZEPALETTE", "RASTERCAPS"};
    Pair p;
    p.image = "none";
    const uint32_t k = rng.Below(6);
    Describe(std::string("GetDeviceCaps ") + kCapNames[k]);
    p.result = Num(GetDeviceCaps(g_screen, kCaps[k]));
    p.operation = std::string("devcaps.-.-.") + kCapNames[k] + ".-.rgb.-";
    return p;
}

// GlobalAlloc of any size and flags, then GlobalSize, GlobalFlags through locks,
// GlobalReAlloc and GlobalFree.
Pair Memory(Rng &rng) {
    static const UINT kFlags[] = {GMEM_FIXED, GMEM_MOVEABLE, GMEM_ZEROINIT, GMEM_MOVEABLE | GMEM_ZEROINIT};
    const UINT flags = kFlags[rng.Below(4)];
    // A fixed block of no bytes is left out: Wine reports one byte of it.
    const SIZE_T size = rng.Chance(20) && (flags & GMEM_MOVEABLE) ? 0 : static_cast<SIZE_T>(rng.Range(1, 5000));
    const SIZE_T resize = static_cast<SIZE_T>(rng.Range(0, 6000));
    Describe("GlobalAlloc " + Num(flags) + " " + Num(static_cast<int64_t>(size)) + ", ReAlloc " +
             Num(static_cast<int64_t>(resize)));
    std::string out;
    HGLOBAL block = GlobalAlloc(flags, size);
    out += "alloc=" + Num(block != NULL);
    if (block) {
        out += " size=" + Num(static_cast<int64_t>(GlobalSize(block))) + " flags=" + Num(GlobalFlags(block));
        void *locked = GlobalLock(block);
        out += " lock=" + Num(locked != NULL) + " flags=" + Num(GlobalFlags(block));
        if (locked && (flags & GMEM_ZEROINIT) && size)
            out += " zero=" + Num(static_cast<uint8_t *>(locked)[size - 1] == 0);
        if (locked) out += " unlock=" + Num(GlobalUnlock(block)) + " flags=" + Num(GlobalFlags(block));
        HGLOBAL moved = GlobalReAlloc(block, resize, GMEM_MOVEABLE);
        out += " realloc=" + Num(moved != NULL);
        if (moved) block = moved;
        out += " size=" + Num(static_cast<int64_t>(GlobalSize(block))) + " free=" + Num(GlobalFree(block) == NULL);
    }
    Pair p;
    p.result = out;
    p.image = "none";
    p.operation = std::string("global.-.-.") + (flags & GMEM_MOVEABLE ? "moveable" : "fixed") + ".-.rgb.-";
    return p;
}

// ---- the calls around the drawing: windows, messages, files, resources, the system ----

// A result line built in the order its parts are written: each call is made, and the
// last error read, only after the parts before it.
struct Out {
    std::string s;
    Out &operator<<(const std::string &text) {
        s += text;
        return *this;
    }
};

// What the test window procedure saw of its messages.
struct WindowLog {
    int nccreate = 0, create = 0, destroy = 0, paints = 0;
    RECT paint{};
    BOOL erase = FALSE, ended = FALSE;
    COLORREF paint_pixel = 0;
};
WindowLog g_log;

// Paints its update region in a colour of the class's cbClsExtra-free choice: black,
// and answers two private messages from their parameters.
LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_NCCREATE: ++g_log.nccreate; break;
        case WM_CREATE: ++g_log.create; return 0;
        case WM_DESTROY: ++g_log.destroy; return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            g_log.paint = ps.rcPaint, g_log.erase = ps.fErase;
            if (dc) {
                FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
                g_log.paint_pixel = GetPixel(dc, ps.rcPaint.left, ps.rcPaint.top);
            }
            g_log.ended = EndPaint(hwnd, &ps);
            ++g_log.paints;
            return 0;
        }
        case WM_USER + 1: return static_cast<LRESULT>(wp + 3 * lp);
        case WM_USER + 2: return static_cast<LRESULT>(wp ^ lp);
        default: break;
    }
    return DefWindowProcA(hwnd, message, wp, lp);
}

std::string RectText(const RECT &r) {
    return Num(r.left) + "," + Num(r.top) + "," + Num(r.right) + "," + Num(r.bottom);
}

// The class every window family uses, registered for the pair and gone after it.
const char kTestClass[] = "DibdiffTestWindow";

ATOM RegisterTestClass(UINT style, int cls_extra, int wnd_extra) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = TestWindowProc;
    wc.cbClsExtra = cls_extra;
    wc.cbWndExtra = wnd_extra;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kTestClass;
    return RegisterClassA(&wc);
}

HWND TestWindow(DWORD style, int x, int y, int w, int h, HWND parent = NULL) {
    return CreateWindowExA(0, kTestClass, "dibdiff", style, x, y, w, h, parent, NULL, GetModuleHandleA(NULL), NULL);
}

std::string Err() { return Num(GetLastError()); }

// RegisterClassA, GetClassInfoA, CreateWindowExA of popups and children at any place and
// size, what the window queries answer, ShowWindow, SetWindowPos, DestroyWindow and
// UnregisterClassA, and their failures.
Pair Windows(Rng &rng) {
    static const UINT kStyles[] = {0, CS_HREDRAW | CS_VREDRAW, CS_OWNDC, CS_DBLCLKS};
    const UINT class_style = kStyles[rng.Below(4)];
    const int cls_extra = rng.Range(0, 8), wnd_extra = rng.Range(0, 16);
    g_log = WindowLog{};
    Out out;
    out << "reg=" << Num(RegisterTestClass(class_style, cls_extra, wnd_extra) != 0);
    SetLastError(0);
    out << " again=" << Num(RegisterTestClass(0, 0, 0) != 0) << "/" << Err();
    WNDCLASSA info{};
    out << " info=" << Num(GetClassInfoA(GetModuleHandleA(NULL), kTestClass, &info) != 0) << ":" << Num(info.style)
        << "," << Num(info.cbClsExtra) << "," << Num(info.cbWndExtra) << "," << Num(info.lpfnWndProc == TestWindowProc);
    SetLastError(0);
    out << " noinfo=" << Num(GetClassInfoA(GetModuleHandleA(NULL), "NoSuchDibdiffClass", &info) != 0) << "/" << Err();

    static const DWORD kWindowStyles[] = {WS_POPUP, WS_POPUP | WS_VISIBLE, WS_POPUP | WS_DISABLED,
                                          WS_POPUP | WS_CLIPCHILDREN, WS_POPUP | WS_BORDER};
    const DWORD style = kWindowStyles[rng.Below(5)];
    const int x = rng.Range(-40, 300), y = rng.Range(-40, 300), w = rng.Range(0, 400), h = rng.Range(0, 300);
    Describe("CreateWindowExA style " + Hex32(style) + " at " + Num(x) + "," + Num(y) + " size " + Num(w) + "x" +
             Num(h));
    HWND hwnd = TestWindow(style, x, y, w, h);
    out << " create=" << Num(hwnd != NULL) << " msgs=" << Num(g_log.nccreate) << "," << Num(g_log.create);
    SetLastError(0);
    HWND orphan = TestWindow(WS_CHILD, 0, 0, 10, 10);
    out << " orphan=" << Num(orphan != NULL) << "/" << Err();
    if (orphan) DestroyWindow(orphan);
    if (hwnd) {
        RECT wr{}, cr{};
        out << " style=" << Hex32(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)))
            << " ex=" << Hex32(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
        out << " rect=" << Num(GetWindowRect(hwnd, &wr)) << ":" << RectText(wr);
        out << " client=" << Num(GetClientRect(hwnd, &cr)) << ":" << RectText(cr);
        out << " is=" << Num(IsWindow(hwnd)) << " visible=" << Num(IsWindowVisible(hwnd))
            << " parent=" << Num(GetParent(hwnd) != NULL);
        const int cx = rng.Range(1, 60), cy = rng.Range(1, 60);
        HWND child = TestWindow(WS_CHILD | WS_VISIBLE, rng.Range(-5, 20), rng.Range(-5, 20), cx, cy, hwnd);
        if (child) {
            RECT ccr{};
            GetClientRect(child, &ccr);
            out << " child=" << Num(GetParent(child) == hwnd) << ":" << RectText(ccr)
                << " cvisible=" << Num(IsWindowVisible(child));
        }
        static const int kShows[] = {SW_HIDE, SW_SHOWNOACTIVATE, SW_SHOWNA, SW_SHOW, SW_SHOWNORMAL};
        const int show = kShows[rng.Below(5)];
        out << " show" << Num(show) << "=" << Num(ShowWindow(hwnd, show) != 0)
            << " visible=" << Num(IsWindowVisible(hwnd));
        // Which window is active, has the focus and is in the foreground, as relations.
        const auto is = [&](HWND which) {
            return which == hwnd ? "w" : which == NULL ? "0" : child && which == child ? "c" : "x";
        };
        out << " active=" << is(GetActiveWindow()) << is(GetFocus()) << is(GetForegroundWindow());
        if (child) out << " cvisible=" << Num(IsWindowVisible(child));
        static const UINT kFlags[] = {SWP_NOZORDER | SWP_NOACTIVATE, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE,
                                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
                                      SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE};
        const UINT flags = kFlags[rng.Below(4)];
        const int nx = rng.Range(-30, 300), ny = rng.Range(-30, 300), nw = rng.Range(0, 300), nh = rng.Range(0, 300);
        Describe("SetWindowPos " + Num(nx) + "," + Num(ny) + " " + Num(nw) + "x" + Num(nh) + " flags " + Num(flags));
        out << " pos=" << Num(SetWindowPos(hwnd, NULL, nx, ny, nw, nh, flags) != 0);
        GetWindowRect(hwnd, &wr);
        GetClientRect(hwnd, &cr);
        out << " rect=" << RectText(wr) << " client=" << RectText(cr) << " visible=" << Num(IsWindowVisible(hwnd));
        // Both windows go: the child with its parent.
        const int destroys = g_log.destroy;
        out << " destroy=" << Num(DestroyWindow(hwnd)) << ":" << Num(g_log.destroy - destroys)
            << " is=" << Num(IsWindow(hwnd)) << (child ? " cis=" + Num(IsWindow(child)) : "");
        // Only the answer: for a handle already destroyed Wine sets error 5, where the
        // layer sets ERROR_INVALID_WINDOW_HANDLE as for any handle it does not know.
        out << " again=" << Num(DestroyWindow(hwnd));
        out << " after=" << is(GetActiveWindow()) << is(GetFocus());
    }
    out << " unreg=" << Num(UnregisterClassA(kTestClass, GetModuleHandleA(NULL)));
    SetLastError(0);
    out << " again=" << Num(UnregisterClassA(kTestClass, GetModuleHandleA(NULL))) << "/" << Err();
    Pair p;
    p.result = out.s;
    p.image = "none";
    p.operation = "window.-.-." + std::string(w == 0 || h == 0 ? "empty" : "sized") + ".-.rgb." + Hex32(style);
    return p;
}

// SendMessageA, PostMessageA to a window and to the thread, PeekMessageA with and
// without removing, TranslateMessage, DispatchMessageA, DefWindowProcA, and a
// PostQuitMessage that GetMessageA ends on.
Pair Messages(Rng &rng) {
    RegisterTestClass(0, 0, 0);
    g_log = WindowLog{};
    HWND hwnd = TestWindow(WS_POPUP, 0, 0, 50, 40);
    Out out;
    out << "create=" << Num(hwnd != NULL);
    const WPARAM w0 = rng.Below(1000);
    const LPARAM l0 = static_cast<LPARAM>(rng.Below(1000));
    out << " send=" << Num(SendMessageA(hwnd, WM_USER + 1, w0, l0))
        << " def=" << Num(SendMessageA(hwnd, WM_USER + 7, 1, 2));
    const int n = rng.Range(0, 5);
    std::string posted;
    for (int i = 0; i < n; ++i) {
        const bool thread = rng.Chance(25);
        const UINT message = WM_USER + 1 + rng.Below(3);
        const WPARAM wp = rng.Below(100);
        const LPARAM lp = static_cast<LPARAM>(rng.Below(100));
        posted += Num(PostMessageA(thread ? NULL : hwnd, message, wp, lp));
    }
    SetLastError(0);
    out << " post=" << posted << " bad=" << Num(PostMessageA(reinterpret_cast<HWND>(0x7ff0), WM_USER, 0, 0)) << "/"
        << Err();
    MSG m{};
    out << " peek=" << Num(PeekMessageA(&m, NULL, WM_USER, WM_USER + 10, PM_NOREMOVE));
    if (out.s.back() == '1') out << ":" << Num(m.message - WM_USER) << "," << Num(m.wParam) << "," << Num(m.lParam);
    out << " got=";
    while (PeekMessageA(&m, NULL, WM_USER, WM_USER + 10, PM_REMOVE)) {
        out << Num(m.message - WM_USER) << "," << Num(m.wParam) << "," << Num(m.lParam) << "," << Num(m.hwnd == hwnd)
            << ",t" << Num(TranslateMessage(&m)) << ",d" << Num(DispatchMessageA(&m)) << ";";
    }
    // Keys that type a character and keys that do not, pressed and released.
    static const WPARAM kKeys[] = {'A', 'M', 'Z', '0', '7', 0x08, 0x09, 0x0D, 0x1B, 0x20, 0x10, 0x25, 0x70};
    const WPARAM vk = kKeys[rng.Below(sizeof kKeys / sizeof kKeys[0])];
    const bool down = rng.Chance(70);
    MSG key{hwnd,  static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), vk, down ? 1 : static_cast<LPARAM>(0xC0000001u), 0,
            {0, 0}};
    out << " tkey" << Num(vk) << (down ? "d" : "u") << "=" << Num(TranslateMessage(&key) != 0);
    while (PeekMessageA(&m, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE)) out << " char=" << Num(m.wParam);
    const int hx = rng.Range(-10, 60), hy = rng.Range(-10, 50);
    out << " hit=" << Num(DefWindowProcA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(hx, hy)))
        << " defuser=" << Num(DefWindowProcA(hwnd, WM_USER, 5, 6));
    if (rng.Chance(30)) {
        out << " close=" << Num(DefWindowProcA(hwnd, WM_CLOSE, 0, 0)) << ":" << Num(IsWindow(hwnd)) << ","
            << Num(g_log.destroy);
    }
    const int code = rng.Range(0, 300);
    const int later = rng.Range(0, 2);
    PostQuitMessage(code);
    for (int i = 0; i < later; ++i) PostMessageA(NULL, WM_USER + 3, static_cast<WPARAM>(i), 0);
    // The posted messages come before the quit; anything else the platform queues is
    // dispatched and not counted.
    std::string seen;
    BOOL r;
    int guard = 0;
    while ((r = GetMessageA(&m, NULL, 0, 0)) > 0 && ++guard < 1000) {
        if (m.message >= WM_USER && m.message <= WM_USER + 10) seen += Num(m.message - WM_USER) + ";";
        DispatchMessageA(&m);
    }
    out << " quit=" << Num(r) << ":" << Num(m.message == WM_QUIT) << "," << Num(m.wParam) << " before=" << seen;
    out << " after=" << Num(PeekMessageA(&m, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    UnregisterClassA(kTestClass, GetModuleHandleA(NULL));
    Pair p;
    p.result = out.s;
    p.image = "none";
    p.operation = "message.-.-.posted" + Num(n) + ".-.rgb.-";
    return p;
}

// InvalidateRect of parts of a shown window (none, the whole, several at once, with and
// without erasing), UpdateWindow and the WM_PAINT it sends (BeginPaint's update
// rectangle, the erase flag, EndPaint), GetDC and ReleaseDC of the window.
Pair Painting(Rng &rng) {
    RegisterTestClass(0, 0, 0);
    g_log = WindowLog{};
    const int w = rng.Range(1, 120), h = rng.Range(1, 90);
    const bool shown = rng.Chance(85);
    HWND hwnd = TestWindow(WS_POPUP | (shown ? WS_VISIBLE : 0), rng.Range(0, 200), rng.Range(0, 200), w, h);
    Out out;
    out << "create=" << Num(hwnd != NULL);
    // The first paint, of the whole window, out of the way.
    out << " first=" << Num(UpdateWindow(hwnd)) << ":" << Num(g_log.paints);
    if (g_log.paints) out << ":" << RectText(g_log.paint) << "," << Num(g_log.erase);
    const int n = rng.Range(0, 3);
    for (int i = 0; i < n; ++i) {
        const bool whole = rng.Chance(15);
        RECT r{rng.Range(-10, w + 5), rng.Range(-10, h + 5), rng.Range(-10, w + 10), rng.Range(-10, h + 10)};
        const BOOL erase = rng.Chance(50);
        Describe("InvalidateRect " + (whole ? std::string("NULL") : RectText(r)) + " erase " + Num(erase));
        out << " inv=" << Num(InvalidateRect(hwnd, whole ? NULL : &r, erase));
    }
    g_log.paints = 0;
    out << " update=" << Num(UpdateWindow(hwnd)) << ":" << Num(g_log.paints);
    if (g_log.paints)
        out << ":" << RectText(g_log.paint) << "," << Num(g_log.erase) << "," << Num(g_log.ended) << ","
            << Hex32(g_log.paint_pixel);
    g_log.paints = 0;
    out << " again=" << Num(UpdateWindow(hwnd)) << ":" << Num(g_log.paints);
    HDC dc = GetDC(hwnd);
    out << " dc=" << Num(dc != NULL);
    if (dc) {
        const COLORREF c = PickColor(rng) & 0xFFFFFF;
        HBRUSH brush = CreateSolidBrush(c);
        RECT all{0, 0, w, h};
        out << " fill=" << Num(FillRect(dc, &all, brush));
        // A window's pixels are the screen's; compared as "the colour drawn".
        out << " same=" << Num(GetPixel(dc, w / 2, h / 2) == c);
        DeleteObject(brush);
        out << " release=" << Num(ReleaseDC(hwnd, dc));
    }
    if (hwnd) DestroyWindow(hwnd);
    UnregisterClassA(kTestClass, GetModuleHandleA(NULL));
    Pair p;
    p.result = out.s;
    p.image = "none";
    p.operation = "paint.-.-.inv" + Num(n) + ".-.rgb." + (shown ? "shown" : "hidden");
    return p;
}

// SetTimer and KillTimer of window and thread timers, the WM_TIMER they post, and the
// clock read around a Sleep.
Pair Timers(Rng &rng) {
    RegisterTestClass(0, 0, 0);
    HWND hwnd = TestWindow(WS_POPUP, 0, 0, 10, 10);
    const bool thread = rng.Chance(30);
    const UINT_PTR id = rng.Chance(10) ? 0 : 1 + rng.Below(5000);
    const UINT elapse = static_cast<UINT>(rng.Range(1, 15));
    const UINT_PTR got = SetTimer(thread ? NULL : hwnd, id, elapse, NULL);
    Out out;
    out << "set=" << (thread ? Num(got != 0) : Num(got));
    // The first WM_TIMER, waited for a bounded number of rounds.
    MSG m{};
    bool fired = false;
    for (int i = 0; i < 2000 && !fired; ++i) {
        if (PeekMessageA(&m, thread ? NULL : hwnd, WM_TIMER, WM_TIMER, PM_REMOVE))
            fired = true;
        else
            Sleep(1);
    }
    out << " fired=" << Num(fired);
    if (fired) out << ":" << Num(m.wParam == (thread ? got : id)) << "," << Num(m.hwnd == (thread ? NULL : hwnd));
    // A window's timer is named by the window and the id it was set with.
    const UINT_PTR name = thread ? got : id;
    out << " kill=" << Num(KillTimer(thread ? NULL : hwnd, name));
    out << " again=" << Num(KillTimer(thread ? NULL : hwnd, name));
    const DWORD before = GetTickCount();
    Sleep(static_cast<DWORD>(rng.Range(0, 3)));
    const DWORD after = GetTickCount();
    // Only the direction: the clock does not run back.
    out << " clock=" << Num(after - before < 0x80000000u);
    DestroyWindow(hwnd);
    UnregisterClassA(kTestClass, GetModuleHandleA(NULL));
    Pair p;
    p.result = out.s;
    p.image = "none";
    p.operation = std::string("timer.-.-.") + (thread ? "thread" : "window") + ".-.rgb.-";
    return p;
}

std::string BaseName(const char *path) {
    const char *slash = std::strrchr(path, '\\'), *other = std::strrchr(path, '/');
    if (other > slash) slash = other;
    return slash ? slash + 1 : path;
}

// The file calls in a private folder: OpenFile's create, read, write, exist and delete,
// _lwrite/_hwrite (0 bytes cut the file), _llseek from every origin, _lread/_hread past
// the end, _lclose twice, GetTempFileNameA, MoveFileExA onto a file and a gap,
// DeleteFileA, GetFullPathNameA of a path with "..", and their errors.
Pair Files(Rng &rng) {
    const char sep = g_work.find('\\') != std::string::npos ? '\\' : '/';
    const std::string a = g_work + sep + "dd" + Num(rng.Below(100000)) + ".dat";
    const std::string b = a + ".moved";
    Out out;
    OFSTRUCT of{};
    HFILE f = OpenFile(a.c_str(), &of, OF_CREATE | (rng.Chance(50) ? OF_READWRITE : OF_WRITE));
    out << "create=" << Num(f != HFILE_ERROR) << ":" << Num(of.cBytes == sizeof of) << "," << Num(of.nErrCode) << ","
        << Num(BaseName(of.szPathName) == BaseName(a.c_str()));
    std::vector<uint8_t> data(static_cast<size_t>(rng.Range(0, 3000)));
    for (auto &c : data) c = rng.Byte();
    const size_t half = data.size() / 2;
    out << " w=" << Num(_lwrite(f, reinterpret_cast<LPCCH>(data.data()), static_cast<UINT>(half))) << ","
        << Num(_hwrite(f, reinterpret_cast<LPCCH>(data.data() + half), static_cast<LONG>(data.size() - half)));
    size_t length = data.size();
    if (rng.Chance(30)) {
        const LONG cut = rng.Range(0, static_cast<int32_t>(data.size()));
        out << " cut=" << Num(_llseek(f, cut, FILE_BEGIN)) << "," << Num(_lwrite(f, "", 0));
        length = static_cast<size_t>(cut);
    }
    out << " lclose=" << Num(_lclose(f));
    f = OpenFile(a.c_str(), &of, OF_READ);
    out << " open=" << Num(f != HFILE_ERROR);
    std::vector<uint8_t> back(length + 64);
    for (int i = 0; i < 4; ++i) {
        static const int kOrigins[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
        const int origin = kOrigins[rng.Below(3)];
        const LONG offset = rng.Range(-static_cast<int32_t>(length) - 20, static_cast<int32_t>(length) + 20);
        const LONG at = _llseek(f, offset, origin);
        const UINT want = static_cast<UINT>(rng.Range(0, static_cast<int32_t>(length) + 40));
        const bool huge = rng.Chance(50);
        const LONG got =
            huge ? _hread(f, back.data(), static_cast<LONG>(std::min<size_t>(want, back.size())))
                 : static_cast<LONG>(_lread(f, back.data(), std::min<UINT>(want, static_cast<UINT>(back.size()))));
        out << " seek" << Num(origin) << "(" << Num(offset) << ")=" << Num(at) << " read=" << Num(got);
        if (got > 0) out << ":" << Digest(back.data(), static_cast<size_t>(got));
    }
    out << " lclose=" << Num(_lclose(f)) << "," << Num(_lclose(f));
    out << " exist=" << Num(OpenFile(a.c_str(), &of, OF_EXIST) != HFILE_ERROR);
    out << " missing=" << Num(OpenFile((a + ".none").c_str(), &of, OF_READ)) << ":" << Num(of.nErrCode);
    // Moving onto a file needs MOVEFILE_REPLACE_EXISTING; moving what is not there fails.
    HFILE other = OpenFile(b.c_str(), &of, OF_CREATE | OF_WRITE);
    _lclose(other);
    SetLastError(0);
    out << " move=" << Num(MoveFileExA(a.c_str(), b.c_str(), 0)) << "/" << Err();
    out << " replace=" << Num(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    SetLastError(0);
    out << " gone=" << Num(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING)) << "/" << Err();
    out << " size=" << Num(OpenFile(b.c_str(), &of, OF_EXIST) != HFILE_ERROR);
    char full[MAX_PATH] = {};
    LPSTR part = NULL;
    const std::string dotted = g_work + sep + "sub" + sep + ".." + sep + BaseName(b.c_str());
    const DWORD n = GetFullPathNameA(dotted.c_str(), sizeof full, full, &part);
    out << " full=" << Num(n == std::strlen(full)) << "," << Num(std::string(full) == b) << ","
        << Num(part && std::string(part) == BaseName(b.c_str()));
    char tiny[4] = {'x', 'x', 'x', 'x'};
    out << " tiny=" << Num(GetFullPathNameA(dotted.c_str(), sizeof tiny, tiny, NULL) == n + 1);
    out << " del=" << Num(OpenFile(b.c_str(), &of, OF_DELETE) != HFILE_ERROR);
    SetLastError(0);
    out << " delmissing=" << Num(DeleteFileA(b.c_str())) << "/" << Err();
    const UINT unique = rng.Chance(50) ? 0 : 1 + rng.Below(0xFFFF);
    char temp[MAX_PATH] = {};
    const UINT t = GetTempFileNameA(g_work.c_str(), "dfx", unique, temp);
    std::string tname = BaseName(temp);
    for (char &c : tname) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (unique) {
        char want[32];
        std::snprintf(want, sizeof want, "DFX%X.TMP", unique);
        out << " temp=" << Num(t == unique) << "," << Num(tname == want)
            << " made=" << Num(OpenFile(temp, &of, OF_EXIST) != HFILE_ERROR);
    } else {
        out << " temp=" << Num(t != 0) << "," << Num(tname.rfind("DFX", 0) == 0)
            << " made=" << Num(OpenFile(temp, &of, OF_EXIST) != HFILE_ERROR) << " deltemp=" << Num(DeleteFileA(temp));
    }
    Pair p;
    p.result = out.s;
    p.image = "none";
    p.operation = std::string("file.-.-.") + (length < data.size() ? "cut" : "whole") + ".-.rgb.-";
    return p;
}

// FindResourceA by number, by "#number", by name in any case, of types that are and are
// not there; LoadResource, LockResource, SizeofResource and FreeResource of what it finds.
Pair Resources(Rng &rng) {
    struct Ask {
        const char *text;  // the name as the pair names it
        LPCSTR name, type;
    };
    static const Ask kAsks[] = {
        {"picture", MAKEINTRESOURCE(101), MAKEINTRESOURCE(500)},
        {"sound", MAKEINTRESOURCE(102), MAKEINTRESOURCE(600)},
        {"#101", "#101", "#500"},
        {"icon", "APPICON", RT_GROUP_ICON},
        {"icon-lower", "appicon", RT_GROUP_ICON},
        {"icon1", MAKEINTRESOURCE(1), RT_ICON},
        {"version", MAKEINTRESOURCE(1), RT_VERSION},
        {"no-name", MAKEINTRESOURCE(999), MAKEINTRESOURCE(500)},
        {"no-type", MAKEINTRESOURCE(101), MAKEINTRESOURCE(777)},
        {"no-string", "NOSUCHNAME", RT_GROUP_ICON},
    };
    const Ask &ask = kAsks[rng.Below(sizeof kAsks / sizeof kAsks[0])];
    HMODULE module = rng.Chance(50) ? NULL : GetModuleHandleA(NULL);
    SetLastError(0);
    HRSRC found = FindResourceA(module, ask.name, ask.type);
    Out out;
    out << "find=" << Num(found != NULL) << "/" << Err();
    if (found) {
        const DWORD size = SizeofResource(module, found);
        HGLOBAL loaded = LoadResource(module, found);
        const void *data = LockResource(loaded);
        out << " size=" << Num(size) << " load=" << Num(loaded != NULL)
            << " data=" << (data ? Digest(data, size) : std::string("none")) << " free=" << Num(FreeResource(loaded));
    }
    out << " icon=" << Num(LoadIconA(GetModuleHandleA(NULL), "APPICON") != NULL) << ","
        << Num(LoadIconA(NULL, IDI_APPLICATION) != NULL) << " cursor=" << Num(LoadCursorA(NULL, IDC_ARROW) != NULL);
    Pair p;
    p.result = out.s;
    p.image = "none";
    p.operation = std::string("resource.-.-.") + ask.text + ".-.rgb." + (module ? "module" : "null");
    return p;
}

// PlaySoundA's stop, a memory image that is no WAVE, a file that is not there, the
// greeting's own sound started asynchronously and stopped, and MessageBeep. A WAVE played
// synchronously is left out: on a machine without a sound device Wine fails it.
Pair Sounds(Rng &rng) {
    std::vector<uint8_t> junk(static_cast<size_t>(rng.Range(0, 64)));
    for (auto &c : junk) c = rng.Byte();
    if (junk.size() >= 4 && rng.Chance(50)) std::memcpy(junk.data(), "RIFF", 4);
    const uint32_t k = rng.Below(4);
    Out out;
    if (k == 0) {
        out << "play=" << Num(PlaySoundA(NULL, NULL, 0));
    } else if (k == 1) {
        out << "play="
            << Num(PlaySoundA(reinterpret_cast<LPCSTR>(junk.data()), NULL, SND_MEMORY | SND_NODEFAULT | SND_SYNC));
    } else if (k == 2) {
        out << "play="
            << Num(PlaySoundA((g_work + "/none.wav").c_str(), NULL, SND_FILENAME | SND_NODEFAULT | SND_SYNC));
    } else {
        HRSRC found = FindResourceA(NULL, MAKEINTRESOURCE(102), MAKEINTRESOURCE(600));
        const void *wave = found ? LockResource(LoadResource(NULL, found)) : NULL;
        out << "found=" << Num(wave != NULL);
        if (wave)
            out << " play=" << Num(PlaySoundA(static_cast<LPCSTR>(wave), NULL, SND_MEMORY | SND_ASYNC | SND_NODEFAULT))
                << " stop=" << Num(PlaySoundA(NULL, NULL, 0));
    }
    static const UINT kBeeps[] = {MB_OK,           MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION,
                                  MB_ICONASTERISK, 0xFFFFFFFFu};
    out << " beep=" << Num(MessageBeep(kBeeps[rng.Below(6)]));
    Pair p;
    p.result = out.s;
    p.image = "none";
    static const char *const kKinds[] = {"stop", "junk", "nofile", "async"};
    p.operation = std::string("sound.-.-.") + kKinds[k] + ".-.rgb.-";
    return p;
}

BOOL CALLBACK CountMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    auto *rects = reinterpret_cast<std::vector<RECT> *>(data);
    rects->push_back(*rect);
    return TRUE;
}

// What depends on the screen, compared as relations: the screen metrics against the
// device caps and the monitors, MonitorFromPoint's defaults, GetMonitorInfoA of a good
// and a bad size, EnumDisplayMonitors, the cursor inside the screen; the metrics that do
// not depend on it as they are; GetSysColor as "a system-colour brush fills with it".
Pair Metrics(Rng &rng) {
    Out out;
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    out << "screen=" << Num(cx == GetDeviceCaps(g_screen, HORZRES)) << Num(cy == GetDeviceCaps(g_screen, VERTRES));
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    out << " virtual=" << Num(vx <= 0 && vy <= 0 && vw >= cx && vh >= cy);
    static const int kFixed[] = {SM_CXBORDER, SM_CYBORDER, SM_CXICON, SM_CYICON, SM_CXCURSOR, SM_CYCURSOR, -1, 9999};
    const int fixed = kFixed[rng.Below(8)];
    out << " fixed" << Num(fixed) << "=" << Num(GetSystemMetrics(fixed));
    std::vector<RECT> rects;
    out << " enum=" << Num(EnumDisplayMonitors(NULL, NULL, CountMonitor, reinterpret_cast<LPARAM>(&rects))) << ":"
        << Num(static_cast<int>(rects.size()) == GetSystemMetrics(SM_CMONITORS));
    const POINT origin{0, 0};
    HMONITOR primary = MonitorFromPoint(origin, MONITOR_DEFAULTTONULL);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    out << " primary=" << Num(primary != NULL) << ":" << Num(GetMonitorInfoA(primary, &mi));
    out << ","
        << Num(mi.rcMonitor.left == 0 && mi.rcMonitor.top == 0 && mi.rcMonitor.right == cx && mi.rcMonitor.bottom == cy)
        << "," << Num(mi.dwFlags);
    const POINT far_away{rng.Range(-100000, -50000), rng.Range(50000, 100000)};
    static const DWORD kDefaults[] = {MONITOR_DEFAULTTONULL, MONITOR_DEFAULTTOPRIMARY, MONITOR_DEFAULTTONEAREST};
    const DWORD how = kDefaults[rng.Below(3)];
    HMONITOR far_monitor = MonitorFromPoint(far_away, how);
    out << " far" << Num(how) << "=" << Num(far_monitor != NULL) << (far_monitor ? Num(far_monitor == primary) : "");
    MONITORINFO bad{};
    bad.cbSize = rng.Chance(50) ? 0 : sizeof bad - 4;
    SetLastError(0);
    out << " badsize=" << Num(GetMonitorInfoA(primary, &bad));
    POINT cursor{-1, -1};
    out << " cursor=" << Num(GetCursorPos(&cursor)) << ":"
        << Num(cursor.x >= vx && cursor.y >= vy && cursor.x < vx + vw && cursor.y < vy + vh);
    // A system colour: the colour its brush fills with, and nothing above 24 bits.
    const int index = rng.Chance(80) ? rng.Range(0, 30) : rng.Range(31, 40);
    const DWORD colour = GetSysColor(index);
    HDC dc = CreateCompatibleDC(g_screen);
    HBITMAP canvas = CreateCompatibleBitmap(g_screen, 2, 2);
    HGDIOBJ old = SelectObject(dc, canvas);
    PatBlt(dc, 0, 0, 2, 2, BLACKNESS);
    RECT r{0, 0, 2, 2};
    const int filled = FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(index + 1)));
    const COLORREF drawn = GetPixel(dc, 1, 1);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    out << " syscolor=" << Num((colour >> 24) == 0);
    if (index <= 30) out << " brush=" << Num(filled != 0) << ":" << Num(drawn == colour);
    Pair p;
    p.result = out.s;
    p.image = "none";
    p.operation = "metrics.-.-." + std::string(index <= 30 ? "color" : "nocolor") + ".-.rgb.-";
    return p;
}

// GetObjectType and GetCurrentObject of every kind of object, the stretch mode set and
// read back, the module calls (GetModuleHandleA, LoadLibraryA, GetProcAddress,
// GetCommandLineA) and LocalAlloc/LocalFree and GlobalHandle.
Pair Objects(Rng &rng) {
    Out out;
    HDC dc = CreateCompatibleDC(g_screen);
    HBRUSH brush = CreateSolidBrush(PickColor(rng));
    HBITMAP bitmap = CreateCompatibleBitmap(g_screen, rng.Range(1, 8), rng.Range(1, 8));
    HPALETTE palette = MakePalette(rng, static_cast<uint32_t>(rng.Range(1, 8)));
    out << "types=" << Num(GetObjectType(dc)) << "," << Num(GetObjectType(g_screen)) << "," << Num(GetObjectType(brush))
        << "," << Num(GetObjectType(bitmap)) << "," << Num(GetObjectType(palette)) << ","
        << Num(GetObjectType(GetStockObject(NULL_BRUSH))) << "," << Num(GetObjectType(NULL));
    out << " stock=" << Num(GetCurrentObject(dc, OBJ_PAL) == GetStockObject(DEFAULT_PALETTE))
        << Num(GetCurrentObject(dc, OBJ_BRUSH) == GetStockObject(WHITE_BRUSH));
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HPALETTE old_palette = SelectPalette(dc, palette, FALSE);
    out << " current=" << Num(GetCurrentObject(dc, OBJ_BITMAP) == bitmap)
        << Num(GetCurrentObject(dc, OBJ_BRUSH) == brush) << Num(GetCurrentObject(dc, OBJ_PAL) == palette)
        << Num(GetCurrentObject(dc, 99) == NULL);
    const int mode = rng.Range(0, 5);
    const int first = GetStretchBltMode(dc);
    const int previous = SetStretchBltMode(dc, mode);
    out << " mode=" << Num(first) << "," << Num(previous) << "," << Num(GetStretchBltMode(dc));
    SelectObject(dc, old_bitmap);
    SelectObject(dc, old_brush);
    SelectPalette(dc, old_palette, FALSE);
    DeleteObject(brush);
    out << " deleted=" << Num(GetObjectType(brush));
    DeleteObject(bitmap);
    DeleteObject(palette);
    DeleteDC(dc);
    SetLastError(0);
    out << " module=" << Num(GetModuleHandleA(NULL) != NULL) << ","
        << Num(GetModuleHandleA("nosuchdibdiff.dll") == NULL) << "/" << Err();
    static const char *const kProcs[] = {"AlphaBlend", "NoSuchFunction"};
    HMODULE lib = LoadLibraryA("msimg32.dll");
    const char *proc = kProcs[rng.Below(2)];
    SetLastError(0);
    FARPROC address = lib ? GetProcAddress(lib, proc) : NULL;
    out << " lib=" << Num(lib != NULL) << " proc=" << Num(address != NULL) << "/" << Err();
    SetLastError(0);
    out << " nolib=" << Num(LoadLibraryA("nosuchdibdiff.dll") != NULL) << "/" << Err();
    const char *line = GetCommandLineA();
    out << " cmdline=" << Num(line != NULL);
    const UINT size = static_cast<UINT>(rng.Range(1, 4000));
    HLOCAL local = LocalAlloc(LPTR, size);
    out << " local=" << Num(local != NULL);
    if (local)
        out << "," << Num(static_cast<uint8_t *>(static_cast<void *>(local))[size - 1] == 0) << ","
            << Num(LocalFree(local) == NULL);
    const bool moveable = rng.Chance(50);
    HGLOBAL block = GlobalAlloc(moveable ? GMEM_MOVEABLE : GMEM_FIXED, size);
    void *p = GlobalLock(block);
    out << " handle=" << Num(GlobalHandle(p) == block) << "," << Num(moveable ? block != p : block == p);
    GlobalUnlock(block);
    GlobalFree(block);
    Pair pair;
    pair.result = out.s;
    pair.image = "none";
    pair.operation = "object.-.-.mode" + Num(mode) + ".-.rgb." + (moveable ? "moveable" : "fixed");
    return pair;
}

// AlphaBlend of a 32-bit source with and without per-pixel alpha, any constant alpha,
// at its size and stretched, onto a 32-bit canvas; and the extents it refuses.
Pair Blend(Rng &rng) {
    const int sw = rng.Range(1, 6), sh = rng.Range(1, 5), cw = rng.Range(1, 8), ch = rng.Range(1, 6);
    Canvas source = MakeCanvas(rng, sw, sh, false);
    // Premultiplied pixels: no channel above its alpha.
    std::vector<uint8_t> bits(static_cast<size_t>(sw) * sh * 4);
    for (size_t i = 0; i < bits.size(); i += 4) {
        const uint8_t alpha = rng.Chance(30) ? (rng.Chance(50) ? 0 : 255) : rng.Byte();
        bits[i + 3] = alpha;
        for (int c = 0; c < 3; ++c) bits[i + c] = alpha ? static_cast<uint8_t>(rng.Below(alpha + 1u)) : 0;
    }
    BITMAPINFOHEADER header{sizeof header, sw, -sh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBits(g_screen, source.bitmap, 0, static_cast<UINT>(sh), bits.data(), reinterpret_cast<BITMAPINFO *>(&header),
              DIB_RGB_COLORS);
    Describe("source BGRA " + Hex(bits.data(), bits.size()));
    Canvas canvas = MakeCanvas(rng, cw, ch, false);
    HDC src = CreateCompatibleDC(g_screen), dst = CreateCompatibleDC(g_screen);
    HGDIOBJ old_src = SelectObject(src, source.bitmap), old_dst = SelectObject(dst, canvas.bitmap);
    const bool per_pixel = rng.Chance(60);
    const BYTE constant = rng.Chance(40) ? 255 : rng.Byte();
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, constant, static_cast<BYTE>(per_pixel ? AC_SRC_ALPHA : 0)};
    const int dx = rng.Range(-2, cw), dy = rng.Range(-2, ch);
    const bool same = rng.Chance(50);
    const int dw = same ? sw : rng.Range(-1, 2 * cw), dh = same ? sh : rng.Range(-1, 2 * ch);
    const int sx = rng.Range(0, sw - 1), sy = rng.Range(0, sh - 1);
    const int uw = rng.Chance(85) ? sw - sx : rng.Range(-1, sw + 2),
              uh = rng.Chance(85) ? sh - sy : rng.Range(-1, sh + 2);
    Describe("AlphaBlend " + Num(dx) + "," + Num(dy) + " " + Num(dw) + "x" + Num(dh) + " from " + Num(sx) + "," +
             Num(sy) + " " + Num(uw) + "x" + Num(uh) + " constant " + Num(constant) + " per-pixel " + Num(per_pixel));
    const BOOL r = AlphaBlend(dst, dx, dy, dw, dh, src, sx, sy, uw, uh, blend);
    SelectObject(src, old_src);
    Pair p;
    p.result = "ret=" + Num(r) + " " + ReadCanvas(dst, old_dst, canvas);
    p.image = "none";
    p.operation = std::string("alpha.-.-.") + (dw == uw && dh == uh ? "same" : "stretch") + "." + canvas.name +
                  ".rgb." + (per_pixel ? "perpixel" : "constant");
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(source.bitmap);
    DeleteObject(canvas.bitmap);
    return p;
}

// CreateDIBitmap of every header kind (core, 40, 52, 56, 108 and 124 bytes) at every bit
// count, with and without CBM_INIT, for the screen and for a memory DC (whose bitmaps are
// 1-bit), and what GetObject and the pixels say of the result.
Pair DibBitmaps(Rng &rng) {
    static const DWORD kHeaders[] = {12, 40, 52, 56, 108, 124};
    const DWORD header = kHeaders[rng.Below(6)];
    const int w = rng.Range(1, 7), h = rng.Range(1, 5);
    static const int kCoreBits[] = {1, 4, 8, 24};
    const int want_bits = header == 12 ? kCoreBits[rng.Below(4)] : 0;
    Source src;
    // A core header knows no compression, no top-down rows, no table length.
    const auto core_fits = [](const Source &s) {
        return s.compression == BI_RGB && s.height > 0 && (s.bits > 8 || s.colors == (1u << s.bits));
    };
    do {
        src = MakeSource(rng, {w, h, false, 0, want_bits});
    } while (header == 12 && !core_fits(src));
    // Rebuild the block around the asked header: masks in the header from 52 bytes on,
    // after it at 40; a core header's table of RGBTRIPLEs.
    const DWORD old_header = *reinterpret_cast<const DWORD *>(src.block.data());
    std::vector<uint8_t> masks;
    if (src.compression == BI_BITFIELDS) masks.assign(src.block.begin() + 40, src.block.begin() + 52);
    const size_t table_at = old_header, table_size = 4 * src.colors;
    std::vector<uint8_t> table(src.block.begin() + table_at, src.block.begin() + table_at + table_size);
    std::vector<uint8_t> pixels(src.block.begin() + table_at + table_size, src.block.end());
    std::vector<uint8_t> block;
    if (header == 12) {
        block.assign(12, 0);
        Put32(block, 0, 12);
        Put16(block, 4, static_cast<uint32_t>(w));
        Put16(block, 6, static_cast<uint32_t>(h));
        Put16(block, 8, 1);
        Put16(block, 10, src.bits);
        for (size_t i = 0; i < table.size(); i += 4)
            block.insert(block.end(), table.begin() + i, table.begin() + i + 3);
    } else {
        block.assign(src.block.begin(), src.block.begin() + 40);
        Put32(block, 0, header);
        block.resize(header, 0);
        if (!masks.empty() && header >= 52) std::copy(masks.begin(), masks.end(), block.begin() + 40);
        if (!masks.empty() && header == 40) block.insert(block.end(), masks.begin(), masks.end());
        block.insert(block.end(), table.begin(), table.end());
    }
    const size_t bits_at = block.size();
    block.insert(block.end(), pixels.begin(), pixels.end());
    const bool init = rng.Chance(85);
    const bool memory_dc = rng.Chance(20);
    HDC dc = memory_dc ? CreateCompatibleDC(g_screen) : g_screen;
    Describe("CreateDIBitmap header " + Num(header) + " init " + Num(init) + " memory DC " + Num(memory_dc) + ": " +
             Hex(block.data(), block.size()));
    SetLastError(0);
    HBITMAP bitmap =
        CreateDIBitmap(dc, reinterpret_cast<const BITMAPINFOHEADER *>(block.data()), init ? CBM_INIT : 0,
                       block.data() + bits_at, reinterpret_cast<const BITMAPINFO *>(block.data()), DIB_RGB_COLORS);
    Pair p;
    p.image = "none";
    p.operation =
        "cdib.-.-.h" + Num(header) + "." + (memory_dc ? "c1" : "c32") + ".rgb." + src.name + (init ? "" : "-noinit");
    if (!bitmap) {
        p.result = "null err=" + Err();
    } else {
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        p.result = "ok bits " + Num(info.bmBitsPixel) + " " +
                   (init ? Pixels32(bitmap) : Num(info.bmWidth) + "x" + Num(info.bmHeight));
        DeleteObject(bitmap);
    }
    if (memory_dc) DeleteDC(dc);
    return p;
}

// The families of the calls around the drawing: index kCallBase + i.
constexpr uint32_t kCallBase = 3000000;

// Windows shown on the platform's screen cost it about a second each, so the families
// that show them are the rarest.
Pair RunCallPair(Rng &rng) {
    const uint32_t kind = rng.Below(100);
    if (kind < 5) return Windows(rng);
    if (kind < 8) return Painting(rng);
    if (kind < 20) return Messages(rng);
    if (kind < 27) return Timers(rng);
    if (kind < 39) return Files(rng);
    if (kind < 47) return Resources(rng);
    if (kind < 52) return Sounds(rng);
    if (kind < 60) return Metrics(rng);
    if (kind < 68) return Objects(rng);
    if (kind < 80) return Blend(rng);
    return DibBitmaps(rng);
}

// The answer families, each pair after the drawing ones: index kAnswerBase + i.
constexpr uint32_t kAnswerBase = 1000000;

Pair RunAnswerPair(Rng &rng) {
    const uint32_t kind = rng.Below(100);
    if (kind < 20) return Pixels(rng);
    if (kind < 45) return Fill(rng);
    if (kind < 70) return Scan(rng);
    if (kind < 80) return Palettes(rng);
    if (kind < 90) return Bitmaps(rng);
    if (kind < 95) return System(rng);
    return Memory(rng);
}

Pair RunPair(uint64_t seed, uint32_t index) {
    Rng rng{seed * 0xD1B54A32D192ED03ull ^ (static_cast<uint64_t>(index) + 1) * 0x9E3779B97F4A7C15ull};
    rng.Next();
    if (index >= kCallBase) return RunCallPair(rng);
    if (index >= kAnswerBase) return RunAnswerPair(rng);
    const uint32_t kind = rng.Below(100);
    if (kind < 44) return DrawDib(rng);
    if (kind < 68) return Blit(rng, true);
    if (kind < 73) return Blit(rng, false);
    if (kind < 80) return Pattern(rng);
    if (kind < 86) return Convert(rng);
    if (kind < 95) return Capture(rng);
    return MakeBitmap(rng);
}

}  // namespace

void RunGenerated(const GenOptions &options) {
    g_describe = options.describe;
    for (uint64_t seed : options.seeds) {
        // The drawing pairs, then the answer families from kAnswerBase, then the families of
        // the calls around the drawing from kCallBase.
        std::vector<uint32_t> indices;
        if (options.one) {
            indices.push_back(options.index);
        } else {
            for (uint32_t i = 0; i < options.pairs; ++i) indices.push_back(i);
            for (uint32_t i = 0; i < options.answers; ++i) indices.push_back(kAnswerBase + i);
            for (uint32_t i = 0; i < options.calls; ++i) indices.push_back(kCallBase + i);
        }
        for (const uint32_t i : indices) {
            g_what.clear();
            const Pair p = RunPair(seed, i);
            if (g_describe) std::printf("# r%llu.%u\n%s", static_cast<unsigned long long>(seed), i, g_what.c_str());
            char name[48];
            std::snprintf(name, sizeof name, "r%llu.%u:", static_cast<unsigned long long>(seed), i);
            Line(name + p.image, p.operation, p.result);
        }
        std::fflush(stdout);
        if (options.one) break;
    }
}

}  // namespace dibdiff
