// Seeded pairs of input and operation over the drawing space: raster ops, stretch modes,
// extents, canvases, colour-table usages and palettes, random RLE streams, captures and
// CreateBitmap depths. Every pair is rebuilt from (seed, index) alone, so one line can be
// replayed on both targets; its name carries the class of the pair for the allowed table.
#include "dibdiff.h"

#include <algorithm>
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
        // The drawing pairs, then as many of the answer families, numbered from kAnswerBase.
        std::vector<uint32_t> indices;
        if (options.one) {
            indices.push_back(options.index);
        } else {
            for (uint32_t i = 0; i < options.pairs; ++i) indices.push_back(i);
            for (uint32_t i = 0; i < options.answers; ++i) indices.push_back(kAnswerBase + i);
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
