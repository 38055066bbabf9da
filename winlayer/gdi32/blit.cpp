// The blits: StretchBlt and BitBlt between DCs, PatBlt with the selected brush, and the
// stretch routine they share with StretchDIBits. Shrinking follows the stretch mode
// (AND or OR of the source pixels that meet on one destination pixel, or deleting
// scans); enlarging always picks the nearest source pixel, with the platform's mapping.
#include "common/bands.h"
#include "gdi32/gdi_private.h"
#include "gdi32/halftone.h"
#include "gdi32/kept.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

namespace winlayer::gdi {
namespace {

// The raster operations the layer carries out; any other fails.
constexpr DWORD kRops[] = {SRCCOPY,    SRCPAINT, SRCAND,   SRCINVERT, SRCERASE,  NOTSRCCOPY, NOTSRCERASE, MERGECOPY,
                           MERGEPAINT, PATCOPY,  PATPAINT, PATINVERT, DSTINVERT, BLACKNESS,  WHITENESS};

bool RopSupported(DWORD rop) { return std::find(std::begin(kRops), std::end(kRops), rop) != std::end(kRops); }

// The source pixels (image coordinates lo..hi, none when lo > hi) of one destination
// index along an axis.
struct Sources {
    int lo = 1, hi = 0;
    bool Empty() const { return lo > hi; }
};

// The sources of destination indices [d0, d1) of an axis whose source rectangle starts
// at `pos` with signed `extent`, keeping to the walk indices [r0, r1) on the image.
std::vector<Sources> SourceRanges(const Axis &axis, int64_t d0, int64_t d1, int pos, int extent, int64_t r0,
                                  int64_t r1) {
    std::vector<Sources> out(static_cast<size_t>(d1 - d0));
    for (int64_t d = d0; d < d1; ++d) {
        int64_t first, last;
        axis.Group(d, &first, &last);
        first = std::max(first, r0);
        last = std::min(last, r1 - 1);
        if (first > last) continue;
        axis.Keep(&first, &last);
        const int64_t a = pos + first * Step(extent), b = pos + last * Step(extent);
        out[d - d0] = Sources{static_cast<int>(std::min(a, b)), static_cast<int>(std::max(a, b))};
    }
    return out;
}

// Narrows the walk indices [*lo, *hi) to those whose logical coordinate pos + i * step
// is an int.
void LogicalInsideInt(int pos, int64_t extent, int64_t *lo, int64_t *hi) {
    if (extent >= 0)
        *hi = std::min<int64_t>(*hi, int64_t{INT_MAX} - pos + 1);
    else
        *hi = std::min<int64_t>(*hi, int64_t{pos} - INT_MIN + 1);
    if (*hi < *lo) *hi = *lo;
}

bool FillRect(const Target &dst, int x, int y, int w, int h, uint8_t code) {
    if (!dst.surface) return false;
    if (UsesPattern(code) && !dst.has_pattern) return true;  // a hollow brush paints nothing
    int64_t i0, i1, j0, j1;
    IndicesInside(int64_t{x} + dst.origin.x, w, dst.surface->width, &i0, &i1);
    IndicesInside(int64_t{y} + dst.origin.y, h, dst.surface->height, &j0, &j1);
    for (int64_t j = j0; j < j1; ++j) {
        const int ly = static_cast<int>(y + j * Step(h));
        for (int64_t i = i0; i < i1; ++i) {
            const int lx = static_cast<int>(x + i * Step(w));
            uint32_t d = 0;
            if (!Visible(dst, lx, ly) || !GetTargetPixel(dst, lx, ly, &d)) continue;
            const int64_t sx = int64_t{lx} + dst.origin.x, sy = int64_t{ly} + dst.origin.y;
            dst.surface->Row(static_cast<int>(sy))[sx] = ApplyRop(code, PatternAt(dst, sx, sy), 0, d, dst);
        }
    }
    return true;
}

struct DcPair {
    DeviceContext *dc = nullptr;
    Target target;
};

bool Resolve(HDC handle, DcPair *pair) {
    pair->dc = LookupDC(handle);
    return pair->dc && ResolveTarget(pair->dc, &pair->target);
}

BOOL Blit(HDC dst_handle, int dx, int dy, int dw, int dh, HDC src_handle, int sx, int sy, int sw, int sh, DWORD rop) {
    DcPair dst;
    if (!Resolve(dst_handle, &dst)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!RopSupported(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!UsesSource(RopCode(rop))) return FillRect(dst.target, dx, dy, dw, dh, RopCode(rop));
    DcPair src;
    if (!Resolve(src_handle, &src)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Drawing onto the surface being read: read from a snapshot.
    Surface snapshot;
    const Surface *source = src.target.surface;
    if (source == dst.target.surface) {
        snapshot = *source;
        source = &snapshot;
    }
    // Logical source coordinates become surface ones (kept within int at the extremes).
    auto on_surface = [](int v, LONG origin) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{v} + origin, INT_MIN, INT_MAX));
    };
    int from_x = on_surface(sx, src.target.origin.x), from_y = on_surface(sy, src.target.origin.y);
    // In HALFTONE, two pixels onto one are the first of them (the platform leaves the
    // last out there, as other modes do), so that with the other axis at own size the
    // pixel is copied as it stands, fourth byte and all (neither mirrored nor past the
    // bitmap: probes/halftone_blt_fourth.txt).
    if (dst.dc->stretch_mode == HALFTONE && dw > 0 && dh > 0 && sw > 0 && sh > 0) {
        auto halve = [](int d, int from, int *s, int size) {
            if (d == 1 && *s == 2 && from >= 0 && from + 2 <= size) *s = 1;
        };
        halve(dw, from_x, &sw, source->width);
        halve(dh, from_y, &sh, source->height);
    }
    // Onto one column or row in COLORONCOLOR, one source pixel is kept and copied. Where
    // it lies off the bitmap nothing is drawn: the platform answers FALSE onto a plain
    // destination, TRUE onto a mirrored one (and TRUE for a source wholly off the bitmap).
    if (dst.dc->stretch_mode == COLORONCOLOR) {
        // An empty source draws nothing and succeeds, wherever it lies
        // (probes/blt_zero_extent.txt).
        if (sw == 0 || sh == 0) return TRUE;
        const Span across = SpanOf(from_x, sw);
        const Span down = SpanOf(from_y, sh);
        if (across.hi <= 0 || across.lo >= source->width || down.hi <= 0 || down.lo >= source->height) return TRUE;
        if ((dw == 1 || dw == -1) && (sw > 1 || sw < -1)) {
            const KeptPixel kept = BltKeptColumn(across, source->width, sw, dw);
            if (kept.none) return kept.fails ? FALSE : TRUE;
            from_x = static_cast<int>(kept.at), sw = 1;
        }
        if ((dh == 1 || dh == -1) && (sh > 1 || sh < -1)) {
            const KeptPixel kept = BltKeptRow(down, source->height, sh, dh);
            if (kept.none) return kept.fails ? FALSE : TRUE;
            from_y = static_cast<int>(kept.at), sh = 1;
        }
    }
    return StretchSurface(dst.target, dx, dy, dw, dh, *source, from_x, from_y, sw, sh, rop, dst.dc->stretch_mode);
}

// One stretch worked out before any row is drawn: the walk indices of both axes on the
// surface, the sources of every destination column and row, and, for a fast copy
// (SRCCOPY onto a colour surface, one source pixel for each destination pixel), the
// source column of each destination column with a source in the one unbroken run
// [c0, c1).
struct SpanWalk {
    const Target &dst;
    const Surface &src;
    uint8_t code;
    bool and_scans, or_scans;
    int64_t base_x = 0, base_y = 0, i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    int xstep = 1, ystep = 1;
    std::vector<Sources> columns{}, rows{};
    bool copy = false;
    int64_t c0 = 0, c1 = 0;
    std::vector<int> column_of{};
};

void FindCopyColumns(SpanWalk *walk) {
    walk->copy = walk->code == RopCode(SRCCOPY) && !walk->dst.monochrome;
    walk->c0 = walk->i1;
    walk->c1 = walk->i0;
    if (!walk->copy) return;
    const int64_t i0 = walk->i0, i1 = walk->i1;
    for (int64_t i = i0; i < i1; ++i) {
        const Sources &cols = walk->columns[i - i0];
        if (cols.Empty()) continue;
        if (walk->c0 == i1)
            walk->c0 = i;
        else if (walk->c1 != i)
            walk->copy = false;  // a gap: the sources are monotone, so never
        walk->c1 = i + 1;
        if (cols.lo != cols.hi) walk->copy = false;
    }
    if (!walk->copy) return;
    walk->column_of.resize(static_cast<size_t>(i1 - i0));
    for (int64_t i = walk->c0; i < walk->c1; ++i) walk->column_of[i - i0] = walk->columns[i - i0].lo;
}

// Walk indices [a, b) of surface row `out` from source row `from`, by the fast copy's
// columns.
void CopySpan(const SpanWalk &walk, int64_t a, int64_t b, const uint32_t *from, uint32_t *out) {
    const int *column = walk.column_of.data();
    const int64_t base_x = walk.base_x, i0 = walk.i0;
    if (walk.xstep > 0) {
        for (int64_t i = a; i < b; ++i) out[base_x + i] = from[column[i - i0]];
    } else {
        for (int64_t i = a; i < b; ++i) out[base_x - i] = from[column[i - i0]];
    }
}

// Walk indices [a, b) of surface row y (`out`), whose source rows are `rows`: the source
// pixels that fall on each are combined (onto a monochrome bitmap each made black or
// white first, as the platform combines them) and the raster operation applied.
void CombineSpan(const SpanWalk &walk, int64_t a, int64_t b, const Sources &rows, int64_t y, uint32_t *out) {
    const Target &dst = walk.dst;
    const uint8_t code = walk.code;
    for (int64_t i = a; i < b; ++i) {
        const Sources &cols = walk.columns[i - walk.i0];
        if (cols.Empty()) continue;
        uint32_t s = walk.and_scans ? 0xFFFFFFFF : 0;
        for (int ry = rows.lo; ry <= rows.hi; ++ry) {
            const uint32_t *row = walk.src.Row(ry);
            for (int rx = cols.lo; rx <= cols.hi; ++rx) {
                const uint32_t v = TargetColor(dst, row[rx]);
                if (walk.or_scans)
                    s |= v;
                else if (walk.and_scans)
                    s &= v;
                else
                    s = v;
            }
        }
        const int64_t x = walk.base_x + i * walk.xstep;
        uint32_t &d = out[x];
        const uint32_t t = dst.monochrome ? s & 0xFFFFFF : s;
        d = code == RopCode(SRCCOPY) ? t : ApplyRop(code, PatternAt(dst, x, y), t, d, dst);
    }
}

// Destination walk rows [first, last), with their own record of the last copied row: an
// enlarged picture repeats rows, and a row with the same source and the same clip is
// that row again.
void DrawRows(const SpanWalk &walk, int64_t first, int64_t last) {
    std::vector<std::pair<int64_t, int64_t>> spans, copied_spans;
    const uint32_t *copied = nullptr;
    int copied_source = -1;
    for (int64_t j = first; j < last; ++j) {
        const Sources &rows = walk.rows[j - walk.j0];
        if (rows.Empty()) continue;
        const int64_t y = walk.base_y + j * walk.ystep;
        VisibleSpans(walk.dst, y, &spans);
        uint32_t *out = walk.dst.surface->Row(static_cast<int>(y));
        const bool copy_row = walk.copy && rows.lo == rows.hi;
        const bool repeat = copy_row && copied && copied_source == rows.lo && spans == copied_spans;
        for (const auto &[left, right] : spans) {
            // The walk indices whose pixels lie in [left, right).
            int64_t a = walk.xstep > 0 ? left - walk.base_x : walk.base_x - right + 1;
            int64_t b = walk.xstep > 0 ? right - walk.base_x : walk.base_x - left + 1;
            a = std::max(a, walk.i0);
            b = std::min(b, walk.i1);
            if (!copy_row) {
                CombineSpan(walk, a, b, rows, y, out);
                continue;
            }
            a = std::max(a, walk.c0);
            b = std::min(b, walk.c1);
            if (a >= b) continue;
            if (repeat) {
                const int64_t from = walk.xstep > 0 ? walk.base_x + a : walk.base_x - (b - 1);
                std::copy_n(copied + from, b - a, out + from);
                continue;
            }
            CopySpan(walk, a, b, walk.src.Row(rows.lo), out);
        }
        if (copy_row) {
            copied = out;
            copied_source = rows.lo;
            copied_spans = spans;
        } else {
            copied = nullptr;
        }
    }
}

// A row at a time: the sources of every column and row found once, each row cut to
// the clip once, and SRCCOPY without combining a plain gather loop.
bool StretchSpans(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw, int sh,
                  uint8_t code, int stretch_mode) {
    if (!dst.surface) return false;
    SpanWalk walk{dst, src, code, stretch_mode == BLACKONWHITE, stretch_mode == WHITEONBLACK};
    const bool combine = walk.and_scans || walk.or_scans;
    const Axis xaxis{std::abs(int64_t{sw}), std::abs(int64_t{dw}), combine, true, sw < 0};
    const Axis yaxis{std::abs(int64_t{sh}), std::abs(int64_t{dh}), combine, false};

    // Only destination pixels on the surface and source pixels on the image are visited,
    // and only those whose logical coordinates stay within int.
    walk.base_x = int64_t{dx} + dst.origin.x;
    walk.base_y = int64_t{dy} + dst.origin.y;
    int64_t rx0, rx1, ry0, ry1;
    IndicesInside(walk.base_x, dw, dst.surface->width, &walk.i0, &walk.i1);
    IndicesInside(walk.base_y, dh, dst.surface->height, &walk.j0, &walk.j1);
    IndicesInside(sx, sw, src.width, &rx0, &rx1);
    IndicesInside(sy, sh, src.height, &ry0, &ry1);
    LogicalInsideInt(dx, dw, &walk.i0, &walk.i1);
    LogicalInsideInt(dy, dh, &walk.j0, &walk.j1);
    if (walk.i0 >= walk.i1 || walk.j0 >= walk.j1) return true;
    walk.xstep = Step(dw);
    walk.ystep = Step(dh);
    walk.columns = SourceRanges(xaxis, walk.i0, walk.i1, sx, sw, rx0, rx1);
    walk.rows = SourceRanges(yaxis, walk.j0, walk.j1, sy, sh, ry0, ry1);
    FindCopyColumns(&walk);
    const int64_t j0 = walk.j0;
    ForRowBands(static_cast<int>(walk.j1 - j0), (walk.j1 - j0) * (walk.i1 - walk.i0), kStretchBandPixels,
                [&](int top, int bottom) { DrawRows(walk, j0 + top, j0 + bottom); });
    return true;
}

}  // namespace

void VisibleSpans(const Target &target, int64_t y, std::vector<std::pair<int64_t, int64_t>> *spans) {
    spans->clear();
    for (const RECT &r : target.clip) {
        if (y < r.top || y >= r.bottom) continue;
        const int64_t left = std::max<int64_t>(r.left, 0), right = std::min<int64_t>(r.right, target.surface->width);
        if (left < right) spans->emplace_back(left, right);
    }
    if (spans->size() < 2) return;
    std::sort(spans->begin(), spans->end());
    size_t n = 0;
    for (size_t k = 1; k < spans->size(); ++k) {
        if ((*spans)[k].first <= (*spans)[n].second)
            (*spans)[n].second = std::max((*spans)[n].second, (*spans)[k].second);
        else
            (*spans)[++n] = (*spans)[k];
    }
    spans->resize(n + 1);
}

bool StretchSurface(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                    int sh, DWORD rop, int stretch_mode) {
    if (!RopSupported(rop)) return false;
    const uint8_t code = RopCode(rop);
    HalftoneReads *reads = ActiveHalftoneReads();
    if (!UsesSource(code)) {
        if (reads) {
            reads->everything = true;  // a draw that only records draws nothing
            return true;
        }
        return FillRect(dst, dx, dy, dw, dh, code);
    }
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return true;
    if (UsesPattern(code) && !dst.has_pattern) return true;
    // HALFTONE blends; at its own size on both axes, unmirrored, it is a plain copy (the
    // fourth byte too); a mirrored one is blended, which drops the fourth byte
    // (probes/halftone_blt_fourth.txt).
    const bool own_size = std::abs(int64_t{sw}) == std::abs(int64_t{dw}) &&
                          std::abs(int64_t{sh}) == std::abs(int64_t{dh}) && (sw < 0) == (dw < 0) &&
                          (sh < 0) == (dh < 0);
    if (stretch_mode == kBlendEveryExtent || (stretch_mode == HALFTONE && !own_size))
        return HalftoneStretch(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, code);
    if (reads) {
        reads->everything = true;
        return true;
    }

    return StretchSpans(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, code, stretch_mode);
}

}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

BOOL WINAPI StretchBlt(HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    return Entry("StretchBlt", {dst, dx, dy, dw, dh, src, sx, sy, sw, sh, static_cast<int>(rop)},
                 [&]() -> BOOL { return Blit(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, rop); });
}

BOOL WINAPI BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    return Entry("BitBlt", {dst, x, y, cx, cy, src, x1, y1, static_cast<int>(rop)},
                 [&]() -> BOOL { return Blit(dst, x, y, cx, cy, src, x1, y1, cx, cy, rop); });
}

BOOL WINAPI PatBlt(HDC handle, int x, int y, int w, int h, DWORD rop) {
    return Entry("PatBlt", {handle, x, y, w, h, static_cast<int>(rop)}, [&]() -> BOOL {
        DcPair dst;
        if (!Resolve(handle, &dst)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The platform reads only the operation's code: one that needs a source fails
        // without drawing and without an error, any other draws with the brush.
        const uint8_t code = RopCode(rop);
        if (UsesSource(code)) return FALSE;
        return FillRect(dst.target, x, y, w, h, code);
    });
}

int WINAPI SetStretchBltMode(HDC handle, int mode) {
    return Entry("SetStretchBltMode", {handle, mode}, [&]() -> int {
        DeviceContext *dc = LookupDC(handle);
        if (!dc || mode < BLACKONWHITE || mode > HALFTONE) {
            SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
            return 0;
        }
        int previous = dc->stretch_mode;
        dc->stretch_mode = mode;
        return previous;
    });
}

BOOL WINAPI SetBrushOrgEx(HDC handle, int x, int y, LPPOINT previous) {
    return Entry("SetBrushOrgEx", {handle, x, y, previous}, [&]() -> BOOL {
        DeviceContext *dc = LookupDC(handle);
        if (!dc) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (previous) *previous = dc->brush_origin;
        dc->brush_origin = POINT{x, y};
        return TRUE;
    });
}

int WINAPI GetStretchBltMode(HDC handle) {
    return Entry("GetStretchBltMode", {handle}, [&]() -> int {
        DeviceContext *dc = LookupDC(handle);
        if (!dc) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        return dc->stretch_mode;
    });
}

}  // extern "C"
