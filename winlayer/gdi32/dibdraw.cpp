// StretchDIBits' drawing: the kept pixels of a shrunk axis, and the draw in bands of
// destination rows that decodes only the source pixels reaching what shows.
#include "gdi32/dibbands.h"
#include "gdi32/dibstretch.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace winlayer::gdi {
namespace {

// The scratch a draw decodes into at a time, in pixels (16 MiB), however large the
// image: the visible destination is drawn in bands of rows whose source fits in it. For
// tests, SetStretchDibBands sets it, or has the whole image decoded and drawn at once.
constexpr int64_t kDrawScratchPixels = int64_t{1} << 22;
int64_t g_scratch_pixels = kDrawScratchPixels;
bool g_whole_image = false;

// Source pixels next to those a destination pixel maps to, decoded with them for a
// filtering stretch (HALFTONE), which reads its neighbours. Other modes read only the
// pixels they map to: callers hand over bits as short as the rows a draw shows.
constexpr int64_t kHalftoneMargin = 2;

// The first walk step whose kept source step is `at` or further.
int64_t FirstStepReaching(int64_t at, int64_t src, int64_t dst, int64_t e) {
    const __int128 n = __int128{at} * dst + e;
    return n <= 0 ? 0 : static_cast<int64_t>(n / src);
}

// One shrunk axis: `src` spans image indices [0, size); rows are walked from the bottom
// (from_hi). The drawn walk steps are those whose kept pixel's group meets the image.
AxisMap KeepAxis(Span src, int64_t size, int64_t dst, bool from_hi) {
    AxisMap map;
    map.kept = true;
    map.steps = src.size();
    map.dst = dst;
    map.e = from_hi ? dst / 2 : (dst - 1) / 2;
    // The image as walk steps [lo, hi).
    map.lo = from_hi ? src.hi - size : -src.lo;
    map.hi = map.lo + size;
    map.src = src;
    map.from_hi = from_hi;
    map.first = FirstStepReaching(map.lo, map.steps, dst, map.e);
    const int64_t last = std::min(dst - 1, FirstStepReaching(map.hi - 1, map.steps, dst, map.e));
    map.size = std::max<int64_t>(0, last - map.first + 1);
    return map;
}

}  // namespace

Span ReachedDestination(Span src, int64_t size, Span dst, bool mirrored, bool reversed) {
    const Axis axis{src.size(), dst.size(), true, false};
    // The image as source steps; a source walked backwards steps from its last pixel.
    const int64_t lo = reversed ? src.hi - size : -src.lo, hi = reversed ? src.hi : size - src.lo;
    auto last_of = [&](int64_t k) {
        int64_t first, last;
        axis.Sources(k, &first, &last);
        return last;
    };
    auto first_of = [&](int64_t k) {
        int64_t first, last;
        axis.Sources(k, &first, &last);
        return first;
    };
    // Both ends of each group grow with k: the first step whose group reaches lo, and
    // the first whose group starts at hi or later, each found by bisection.
    auto first_step = [&](int64_t from, auto reached) {
        int64_t low = from, high = dst.size();
        while (low < high) {
            const int64_t m = low + (high - low) / 2;
            if (reached(m))
                high = m;
            else
                low = m + 1;
        }
        return low;
    };
    const int64_t a = first_step(0, [&](int64_t k) { return last_of(k) >= lo; });
    const int64_t c = first_step(a, [&](int64_t k) { return first_of(k) >= hi; });
    return mirrored ? Span{dst.hi - c, dst.hi - a} : Span{dst.lo + a, dst.lo + c};
}

bool DrawDecoded(const Target &target, Span dx, Span dy, bool mirror_x, bool mirror_y, const DecodedDib &image, Span sx,
                 Span sy, DWORD rop, int mode, bool reverse_x, bool reverse_y) {
    const int x0 = static_cast<int>(mirror_x ? dx.hi - 1 : dx.lo), w = static_cast<int>(dx.size());
    const int y0 = static_cast<int>(mirror_y ? dy.hi - 1 : dy.lo), h = static_cast<int>(dy.size());
    const int wx = mirror_x ? -w : w, hy = mirror_y ? -h : h;
    // A source walked backwards (reverse_x, reverse_y) is stretched as StretchBlt stretches one.
    const int sx0 = static_cast<int>(reverse_x ? sx.hi - 1 : sx.lo),
              sy0 = static_cast<int>(reverse_y ? sy.hi - 1 : sy.lo);
    const int sw = static_cast<int>(reverse_x ? -sx.size() : sx.size());
    const int sh = static_cast<int>(reverse_y ? -sy.size() : sy.size());
    const bool complete = std::all_of(image.written.begin(), image.written.end(), [](uint8_t m) { return m != 0; });
    if (complete) return StretchSurface(target, x0, y0, wx, hy, image.pixels, sx0, sy0, sw, sh, rop, mode);
    // Draw onto a copy of the part of the destination rectangle that reaches the target's
    // surface and clip, and the coverage of drawn source pixels alongside; then copy back
    // only what drawn pixels reached. The scratch is never larger than the surface.
    Span reach_x{-int64_t{target.origin.x}, int64_t{target.surface->width} - target.origin.x};
    Span reach_y{-int64_t{target.origin.y}, int64_t{target.surface->height} - target.origin.y};
    if (!target.clip.empty()) {
        Span clip_x{INT64_MAX, INT64_MIN}, clip_y{INT64_MAX, INT64_MIN};
        for (const RECT &r : target.clip) {
            clip_x = Span{std::min<int64_t>(clip_x.lo, r.left), std::max<int64_t>(clip_x.hi, r.right)};
            clip_y = Span{std::min<int64_t>(clip_y.lo, r.top), std::max<int64_t>(clip_y.hi, r.bottom)};
        }
        reach_x = Intersect(reach_x, Span{clip_x.lo - target.origin.x, clip_x.hi - target.origin.x});
        reach_y = Intersect(reach_y, Span{clip_y.lo - target.origin.y, clip_y.hi - target.origin.y});
    }
    const Span cx = Intersect(dx, reach_x), cy = Intersect(dy, reach_y);
    // Nothing reaches the surface: only the raster operation's verdict is left.
    if (cx.size() <= 0 || cy.size() <= 0)
        return StretchSurface(target, x0, y0, wx, hy, image.pixels, sx0, sy0, sw, sh, rop, mode);
    const int cw = static_cast<int>(cx.size()), ch = static_cast<int>(cy.size());
    Target scratch;
    Surface drawn;
    drawn.Resize(cw, ch, 0);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            GetTargetPixel(target, static_cast<int>(cx.lo) + i, static_cast<int>(cy.lo) + j, &drawn.Row(j)[i]);
    scratch.surface = &drawn;
    scratch.origin = POINT{static_cast<LONG>(-cx.lo), static_cast<LONG>(-cy.lo)};
    scratch.clip = {RECT{0, 0, cw, ch}};
    scratch.background = target.background;
    scratch.pattern = target.pattern;
    scratch.has_pattern = target.has_pattern;
    if (!StretchSurface(scratch, x0, y0, wx, hy, image.pixels, sx0, sy0, sw, sh, rop, mode)) return false;

    Surface mask, covered;
    mask.Resize(image.pixels.width, image.pixels.height, 0);
    for (size_t i = 0; i < mask.pixels.size(); ++i) mask.pixels[i] = image.written[i] ? 0xFFFFFF : 0;
    covered.Resize(cw, ch, 0);
    Target coverage = scratch;
    coverage.surface = &covered;
    StretchSurface(coverage, x0, y0, wx, hy, mask, sx0, sy0, sw, sh, SRCCOPY, mode);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            if (covered.Row(j)[i])
                PutPixel(target, static_cast<int>(cx.lo) + i, static_cast<int>(cy.lo) + j, drawn.Row(j)[i]);
    return true;
}

void KeepShrunk(int64_t width, int64_t height, Span src_x, Span src_y, Span vis_x, Span vis_y, Span full_x, Span full_y,
                bool mirror_x, bool mirror_y, bool keep_x, bool copy, bool top_down, AxisMap *mx, AxisMap *my, Span *sx,
                Span *sy, Span *dx, Span *dy) {
    *dx = full_x;
    *dy = full_y;
    *sx = Span{src_x.lo - vis_x.lo, src_x.hi - vis_x.lo};
    *sy = Span{src_y.lo - vis_y.lo, src_y.hi - vis_y.lo};
    *mx = AxisMap::Shifted(vis_x.size(), vis_x.lo);
    *my = AxisMap::Shifted(vis_y.size(), vis_y.lo);
    // Onto one pixel with any raster operation but SRCCOPY, one pixel is kept (DibRopsKept*).
    // A kept pixel past the image gives way to the image's nearest one, as the platform
    // draws a pixel whose group meets the image.
    auto one_pixel = [](Span src, int64_t offset, int64_t size, AxisMap *map, Span *s) {
        *map = AxisMap::Shifted(1, std::clamp<int64_t>(src.lo + offset, 0, size - 1));
        *s = Span{0, 1};
    };
    if (keep_x && !copy && full_x.size() == 1 && src_x.size() > 1) {
        one_pixel(src_x, DibRopsKeptColumn(src_x), width, mx, sx);
    } else if (keep_x && full_x.size() < src_x.size()) {
        *mx = KeepAxis(src_x, width, full_x.size(), false);
        const int64_t first = mx->first, n = mx->size;
        *dx =
            mirror_x ? Span{full_x.hi - first - n, full_x.hi - first} : Span{full_x.lo + first, full_x.lo + first + n};
        *sx = Span{0, n};
    }
    if (!copy && full_y.size() == 1 && src_y.size() > 1) {
        one_pixel(src_y, DibRopsKeptRow(top_down), height, my, sy);
    } else if (full_y.size() < src_y.size()) {
        *my = KeepAxis(src_y, height, full_y.size(), true);
        const int64_t first = my->first, n = my->size;
        *dy =
            mirror_y ? Span{full_y.lo + first, full_y.lo + first + n} : Span{full_y.hi - first - n, full_y.hi - first};
        *sy = Span{0, n};
    }
}

bool WholeImageDraws() { return g_whole_image; }

namespace {

// One band of a combining shrink whose groups of source pixels are larger than the
// scratch: the visible destination walk steps [i0, i1) x [j0, j1) (`step_x`, `step_y`
// apart from surface pixel `base_x`, `base_y`) each get the AND (BLACKONWHITE) or OR
// (WHITEONBLACK) of their group, folded over pieces of the source that fit the scratch,
// and are then drawn one source pixel each. The fold is the stretch's own: all 32 bits
// of each pixel, made black or white first on a monochrome bitmap (where the result is
// handed on as the background colour or another, which the stretch turns back into it).
bool DrawCombined(const Target &part, DibSource &source, const AxisMap &mx, const AxisMap &my, const Axis &xaxis,
                  const Axis &yaxis, Span sx, Span sy, int64_t i0, int64_t i1, int64_t j0, int64_t j1, int64_t base_x,
                  int64_t base_y, int step_x, int step_y, DWORD rop, int mode, DecodedDib *window, DecodedDib *spread) {
    // Each step's group on the image drawn; steps whose group misses it draw nothing,
    // and lie at the ends.
    auto groups = [](const Axis &axis, int64_t a, int64_t b, int64_t pos, int64_t size) {
        std::vector<Span> out;
        for (int64_t k = a; k < b; ++k) {
            int64_t first, last;
            axis.Sources(k, &first, &last);
            out.push_back(Intersect(Span{pos + first, pos + last + 1}, Span{0, size}));
        }
        return out;
    };
    std::vector<Span> col_groups = groups(xaxis, i0, i1, sx.lo, mx.size);
    std::vector<Span> row_groups = groups(yaxis, j0, j1, sy.lo, my.size);
    auto trim = [](std::vector<Span> *g, int64_t *lo, int64_t *hi) {
        while (*lo < *hi && g->front().size() <= 0) g->erase(g->begin()), ++*lo;
        while (*lo < *hi && g->back().size() <= 0) g->pop_back(), --*hi;
    };
    trim(&col_groups, &i0, &i1);
    trim(&row_groups, &j0, &j1);
    if (i0 >= i1 || j0 >= j1) return StretchSurface(part, 0, 0, 0, 0, Surface{}, 0, 0, 0, 0, rop, mode);
    const auto w = static_cast<int>(i1 - i0), h = static_cast<int>(j1 - j0);
    const bool and_scans = mode == BLACKONWHITE;
    Surface combined;
    combined.Resize(w, h, and_scans ? 0xFFFFFFFF : 0);
    const Span cols{col_groups.front().lo, col_groups.back().hi}, rows{row_groups.front().lo, row_groups.back().hi};
    const int64_t piece_cols = std::min(cols.size(), g_scratch_pixels);
    const int64_t piece_rows = std::max<int64_t>(1, g_scratch_pixels / piece_cols);
    std::vector<Span> row_pieces;
    for (int64_t r = rows.lo; r < rows.hi; r += piece_rows)
        row_pieces.push_back(Span{r, std::min(r + piece_rows, rows.hi)});
    if (source.Rle()) std::reverse(row_pieces.begin(), row_pieces.end());  // the stream's order
    const auto most = static_cast<size_t>(piece_rows * piece_cols);
    for (const Span &rp : row_pieces) {
        for (int64_t c = cols.lo; c < cols.hi; c += piece_cols) {
            const Span cp{c, std::min(c + piece_cols, cols.hi)};
            const DecodedDib &piece = Gather(source, mx, my, cp, rp, window, spread, most);
            for (int j = 0; j < h; ++j) {
                const Span gr = Intersect(row_groups[j], rp);
                if (gr.size() <= 0) continue;
                uint32_t *out = combined.Row(j);
                for (int i = 0; i < w; ++i) {
                    const Span gc = Intersect(col_groups[i], cp);
                    if (gc.size() <= 0) continue;
                    uint32_t s = out[i];
                    for (int64_t r = gr.lo; r < gr.hi; ++r) {
                        const uint32_t *row = piece.pixels.Row(static_cast<int>(r - rp.lo));
                        for (int64_t x = gc.lo; x < gc.hi; ++x) {
                            const uint32_t v = TargetColor(part, row[x - cp.lo]);
                            s = and_scans ? s & v : s | v;
                        }
                    }
                    out[i] = s;
                }
            }
        }
    }
    if (part.monochrome) {
        for (uint32_t &p : combined.pixels) p = p & 0xFFFFFF ? part.background : part.background ^ 1;
    }
    return StretchSurface(part, static_cast<int>(base_x + i0 * step_x - part.origin.x),
                          static_cast<int>(base_y + j0 * step_y - part.origin.y), step_x * w, step_y * h, combined, 0,
                          0, w, h, rop, mode);
}

// The surface rectangle the target's clip lets through.
void ClipBox(const Target &target, Span *box_x, Span *box_y) {
    bool any = false;
    for (const RECT &r : target.clip) {
        if (r.left >= r.right || r.top >= r.bottom) continue;
        *box_x = any ? Span{std::min<int64_t>(box_x->lo, r.left), std::max<int64_t>(box_x->hi, r.right)}
                     : Span{r.left, r.right};
        *box_y = any ? Span{std::min<int64_t>(box_y->lo, r.top), std::max<int64_t>(box_y->hi, r.bottom)}
                     : Span{r.top, r.bottom};
        any = true;
    }
    *box_x = Intersect(*box_x, Span{0, target.surface->width});
    *box_y = Intersect(*box_y, Span{0, target.surface->height});
}

// The source pixels walk steps [a, b) of `axis` read, as StretchSurface maps them (whole
// groups, and `margin` pixels beside them when filtering), on the image [0, size) whose
// source rectangle starts at `pos`; a source walked backwards (`reversed_from`, the
// rectangle's end) reads step t at index reversed_from - 1 - t.
Span SourceRead(const Axis &axis, int64_t a, int64_t b, int64_t pos, int64_t size, int64_t margin,
                const int64_t *reversed_from = nullptr) {
    int64_t first, last, unused;
    axis.Group(a, &first, &unused);
    axis.Group(b - 1, &unused, &last);
    if (reversed_from)
        return Intersect(Span{*reversed_from - 1 - last - margin, *reversed_from - first + margin}, Span{0, size});
    return Intersect(Span{pos + first - margin, pos + last + 1 + margin}, Span{0, size});
}

// A band of destination walk steps [j0, j1), and the rows of the image drawn they read.
struct Band {
    int64_t j0, j1;
    Span rows;
};

// Destination walk steps [j0, j1) in bands whose rows (read along `yaxis` from `sy` on an
// image `size` rows high) are at most `most_rows`, but for a band of one step.
std::vector<Band> SplitIntoBands(const Axis &yaxis, int64_t j0, int64_t j1, Span sy, int64_t size, int64_t margin,
                                 int64_t most_rows) {
    auto rows_of = [&](int64_t a, int64_t b) { return SourceRead(yaxis, a, b, sy.lo, size, margin); };
    std::vector<Band> bands;
    for (int64_t j = j0; j < j1;) {
        // The most steps from j whose rows fit (at least one): the rows grow with the steps.
        int64_t k = j1;
        if (rows_of(j, k).size() > most_rows) {
            int64_t fits = j + 1, over = j1;
            while (over - fits > 1) {
                const int64_t m = fits + (over - fits) / 2;
                (rows_of(j, m).size() > most_rows ? over : fits) = m;
            }
            k = fits;
        }
        const Span rows = rows_of(j, k);
        if (rows.size() > 0) bands.push_back(Band{j, k, rows});
        j = k;
    }
    return bands;
}

}  // namespace

Target BandPart(const Target &target, int64_t top, int64_t bottom) {
    Target part = target;
    part.clip.clear();
    for (RECT r : target.clip) {
        r.top = static_cast<LONG>(std::max<int64_t>(r.top, top));
        r.bottom = static_cast<LONG>(std::min<int64_t>(r.bottom, bottom));
        if (r.top < r.bottom && r.left < r.right) part.clip.push_back(r);
    }
    return part;
}

// Each band draws through the clip narrowed to its rows; the source rectangle is shifted
// onto the band's pixels, which hold every source pixel its destination rows read, so
// the mapping and what is drawn stay those of the whole image.
bool DrawBands(const Target &target, DibSource &source, const AxisMap &mx, const AxisMap &my, Span dx, Span dy,
               bool mirror_x, bool mirror_y, Span sx, Span sy, DWORD rop, int mode, bool reverse_x) {
    if (g_whole_image) {
        DecodedDib window, spread;
        const DecodedDib &image = Gather(source, mx, my, Span{0, mx.size}, Span{0, my.size}, &window, &spread, 0);
        return DrawDecoded(target, dx, dy, mirror_x, mirror_y, image, sx, sy, rop, mode, reverse_x);
    }
    Span box_x, box_y;
    ClipBox(target, &box_x, &box_y);
    // The walk steps of the destination inside it, as StretchSurface walks them.
    const int64_t base_x = (mirror_x ? dx.hi - 1 : dx.lo) + target.origin.x;
    const int64_t base_y = (mirror_y ? dy.hi - 1 : dy.lo) + target.origin.y;
    const int64_t wx = mirror_x ? -dx.size() : dx.size(), hy = mirror_y ? -dy.size() : dy.size();
    int64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    if (box_x.size() > 0 && box_y.size() > 0) {
        IndicesInside(base_x - box_x.lo, wx, box_x.size(), &i0, &i1);
        IndicesInside(base_y - box_y.lo, hy, box_y.size(), &j0, &j1);
    }
    const bool filter = mode == HALFTONE, combine = mode == BLACKONWHITE || mode == WHITEONBLACK;
    const int64_t margin = filter ? kHalftoneMargin : 0;
    const Axis xaxis{sx.size(), dx.size(), filter || combine, true, reverse_x};
    const Axis yaxis{sy.size(), dy.size(), filter || combine, false};
    const Span cols =
        i0 < i1 ? SourceRead(xaxis, i0, i1, sx.lo, mx.size, margin, reverse_x ? &sx.hi : nullptr) : Span{};
    // Where nothing of the image reaches what shows, only the raster operation's verdict.
    if (cols.size() <= 0 || j0 >= j1)
        return DrawDecoded(target, dx, dy, mirror_x, mirror_y, DecodedDib{}, sx, sy, rop, mode, reverse_x);
    std::vector<Band> bands =
        SplitIntoBands(yaxis, j0, j1, sy, my.size, margin, std::max<int64_t>(1, g_scratch_pixels / cols.size()));
    if (bands.empty())
        return DrawDecoded(target, dx, dy, mirror_x, mirror_y, DecodedDib{}, sx, sy, rop, mode, reverse_x);
    // An RLE stream runs from the bottom row up: its bands go in that order.
    if (source.Rle()) std::reverse(bands.begin(), bands.end());
    // A band that holds more than the scratch (one destination row whose groups do, when
    // combining) is folded piece by piece.
    auto folded = [&](const Band &band) {
        return combine && !reverse_x && !source.Masked() && band.rows.size() * cols.size() > g_scratch_pixels;
    };
    // Storage for the largest band, taken once for them all.
    size_t most = 0;
    for (const Band &band : bands)
        most = std::max(most, static_cast<size_t>(folded(band) ? g_scratch_pixels : band.rows.size() * cols.size()));
    DecodedDib window, spread;
    window.pixels.pixels.reserve(most);
    bool drawn = true;
    for (const Band &band : bands) {
        const int64_t top = hy > 0 ? base_y + band.j0 : base_y - (band.j1 - 1);
        const Target part = BandPart(target, top, top + (band.j1 - band.j0));
        if (folded(band)) {
            drawn = DrawCombined(part, source, mx, my, xaxis, yaxis, sx, sy, i0, i1, band.j0, band.j1, base_x, base_y,
                                 wx < 0 ? -1 : 1, hy < 0 ? -1 : 1, rop, mode, &window, &spread) &&
                    drawn;
            continue;
        }
        const DecodedDib &image = Gather(source, mx, my, cols, band.rows, &window, &spread, most);
        drawn = DrawDecoded(part, dx, dy, mirror_x, mirror_y, image, Span{sx.lo - cols.lo, sx.hi - cols.lo},
                            Span{sy.lo - band.rows.lo, sy.hi - band.rows.lo}, rop, mode, reverse_x) &&
                drawn;
    }
    return drawn;
}

bool PaintPart(const Target &target, int64_t x, int64_t y, int64_t w, int64_t h, DWORD rop, int mode) {
    return StretchSurface(target, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h),
                          Surface{}, 0, 0, 1, 1, rop, mode);
}

void SetStretchDibBands(int64_t scratch_pixels, bool whole_image) {
    g_scratch_pixels = scratch_pixels > 0 ? scratch_pixels : kDrawScratchPixels;
    g_whole_image = whole_image;
}
}  // namespace winlayer::gdi
