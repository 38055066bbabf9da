// The DIB functions: CreateDIBitmap and SetDIBits decode a packed DIB into a device
// bitmap, GetDIBits answers header queries and writes scan lines in any supported
// form (RLE included), StretchDIBits draws a DIB's rectangle through a DC.
#include "gdi32/dibbands.h"
#include "gdi32/dibstretch.h"
#include "gdi32/halftone.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace winlayer::gdi {
namespace {

// A HALFTONE draw of the image's rows `shown` (as its part, top row 0), decoding only the
// pixels the blend reads: draw(part) runs once recording what it reads, then once over
// those rows and columns alone. Where the draw would read the part otherwise (or tests
// ask for the whole image), the whole part is decoded.
template <typename Draw>
bool DrawHalftoneShown(DibSource &source, const DibFormat &format, Span shown, Draw draw) {
    HalftoneReads reads;
    reads.everything = WholeImageDraws();
    if (!reads.everything) {
        DecodedDib outline;  // the part's size, without pixels: nothing reads them
        outline.pixels.width = format.width;
        outline.pixels.height = static_cast<int>(shown.size());
        HalftoneReadsScope scope(&reads);
        if (!draw(outline)) return false;
    }
    DecodedDib window, spread;
    if (reads.everything) {
        return draw(Gather(source, AxisMap::Shifted(format.width, 0), AxisMap::Shifted(shown.size(), shown.lo),
                           Span{0, format.width}, Span{0, shown.size()}, &window, &spread, 0));
    }
    HalftoneSparse sparse;
    sparse.width = format.width;
    sparse.height = static_cast<int>(shown.size());
    sparse.row_slot.assign(static_cast<size_t>(sparse.height), -1);
    sparse.col_slot.assign(static_cast<size_t>(sparse.width), -1);
    auto distinct = [](std::vector<int> *v) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    };
    distinct(&reads.rows);
    distinct(&reads.cols);
    std::vector<int> dib_rows(reads.rows.size());
    for (size_t k = 0; k < reads.rows.size(); ++k) {
        sparse.row_slot[static_cast<size_t>(reads.rows[k])] = static_cast<int>(k);
        dib_rows[k] = static_cast<int>(shown.lo) + reads.rows[k];
    }
    for (size_t k = 0; k < reads.cols.size(); ++k)
        sparse.col_slot[static_cast<size_t>(reads.cols[k])] = static_cast<int>(k);
    if (!dib_rows.empty() && !reads.cols.empty()) source.Decode(dib_rows, reads.cols, &window);
    HalftoneSparseScope scope(&sparse);
    return draw(window);
}

int StretchDib(HDC handle, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void *bits,
               const BITMAPINFO *info, UINT usage, DWORD rop) {
    DeviceContext *dc = LookupDC(handle);
    Target target;
    if (!dc || !ResolveTarget(dc, &target)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibFormat format;
    if (!info || !bits || !ParseDibFormat(info, &format)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (sw == 0 || sh == 0) return 0;
    // A top-down DIB read upwards draws nothing (Wine answers 0), but in HALFTONE, which
    // draws it as it reads it (probes/halftone_own_mirror.txt).
    if (format.top_down && sh < 0 && dc->stretch_mode != HALFTONE) return 0;

    // Source rows as they are shown, top row 0.
    const int64_t height = format.height;
    Span src_x = SpanOf(sx, sw);
    // sy counts from the bottom row of a bottom-up DIB, and of a top-down one drawn with
    // SRCCOPY (probes/dib_shrink.txt, shrink_past.txt, halftone_depth_rows.txt,
    // halftone_backwards.txt); with any other raster operation, from a top-down DIB's top
    // row (probes/topdown_past.txt, one_pixel.txt, halftone_one_row.txt).
    const bool from_bottom = !format.top_down || rop == SRCCOPY;
    const Span from_top = SpanOf(sy, sh);
    Span src_y = from_bottom ? SpanOf(height - sy - sh, sh) : from_top;
    const Span image_x{0, format.width}, image_y{0, height};
    // A negative source height that reaches past the image slides back inside it.
    if (sh < 0 && Intersect(src_y, image_y).size() > 0) {
        if (src_y.hi > height) src_y = Span{src_y.lo - (src_y.hi - height), height};
        if (src_y.lo < 0) src_y = Span{0, std::min(height, src_y.hi - src_y.lo)};
    }
    Span vis_x = Intersect(src_x, image_x), vis_y = Intersect(src_y, image_y);
    if (vis_x.size() <= 0 || vis_y.size() <= 0) return 0;
    if (dw == 0 || dh == 0) return format.height;  // nothing to draw, but the source is fine

    // Pixels an RLE stream skips keep what lies under them only when the whole image is
    // copied at its own size; every other draw paints them in entry 0.
    const bool whole_at_own_size =
        sx == 0 && sy == 0 && sw == format.width && sh == height && dw == sw && dh == sh && rop == SRCCOPY;
    DibSource source;
    if (!source.Open(info, format, bits, usage, dc, !whole_at_own_size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The whole source rectangle is mapped onto the whole destination, past the image
    // or not; destination pixels whose sources lie past the image are left alone.
    const bool mirrored_x = (sw < 0) != (dw < 0), mirror_y = (sh < 0) != (dh < 0);
    // A source walked backwards onto a plain destination is the reversed row stretched by
    // the plain rule, as StretchBlt stretches it, not the mirror image of the plain draw
    // (probes/mirror_src.txt); a mirrored destination is that mirror image.
    const bool reverse_x = sw < 0 && dw > 0, mirror_x = mirrored_x && !reverse_x;
    const Span full_x = SpanOf(dx, dw), full_y = SpanOf(dy, dh);
    // An extent of INT_MIN spans 2^31 pixels, more than the drawing's int extents carry.
    if (std::max({src_x.size(), src_y.size(), full_x.size(), full_y.size()}) > INT_MAX) return 0;
    // HALFTONE takes the rectangles as asked, as StretchBlt's: it places the part on the
    // image itself, from the whole image (where it puts a source, and which neighbours
    // it blends, depend on where the image ends, which a band does not show).
    Span asked_y = from_bottom ? SpanOf(height - sy - sh, sh) : from_top;
    // So does a source read backwards at own size: where it lies past the image, the
    // rows it slides to and which pixels are copied or blended are HALFTONE's (but for
    // what raster operations without a source paint when both extents of each axis are
    // negative, a plain copy's part).
    const bool own_size = full_x.size() == src_x.size() && full_y.size() == asked_y.size();
    const bool backwards = (sw < 0 || sh < 0) && (UsesSource(RopCode(rop)) || mirrored_x || mirror_y);
    if (dc->stretch_mode == HALFTONE && (!own_size || backwards)) {
        // A DIB read upwards that reaches below the image slides up into it, and
        // one that starts above the image and reaches two rows into it slides down to its
        // top (probes/halftone_backwards.txt).
        auto slid = [&](Span rows) {
            if (sh > 0) return rows;
            if (rows.hi > height) return Span{height - rows.size(), height};
            if (rows.lo < 0 && rows.hi >= 2) return Span{0, rows.size()};
            return rows;
        };
        // Raster operations without a source paint the part a source read backwards is
        // stretched onto, onto one pixel too (probes/halftone_backwards.txt).
        if (!UsesSource(RopCode(rop)) && (sw < 0 || sh < 0)) {
            const Span rows = slid(asked_y);
            auto start = [](Span s, bool negative) { return static_cast<int>(negative ? s.hi - 1 : s.lo); };
            auto extent = [](Span s, bool negative) { return static_cast<int>(negative ? -s.size() : s.size()); };
            RECT reach;
            if (HalftoneReach(start(full_x, dw < 0), start(full_y, dh < 0), extent(full_x, dw < 0),
                              extent(full_y, dh < 0), format.width, static_cast<int>(height), start(src_x, sw < 0),
                              start(rows, sh < 0), extent(src_x, sw < 0), extent(rows, sh < 0), &reach) &&
                !PaintPart(target, reach.left, reach.top, int64_t{reach.right} - reach.left,
                           int64_t{reach.bottom} - reach.top, rop, HALFTONE)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            return format.height;
        }
        // Onto one row or column with any raster operation but SRCCOPY, the platform keeps
        // one source row or column and blends it at own size (the fourth byte goes), but
        // for one of two, which is copied as it stands when the other axis is at own size
        // (probes/halftone_pick_fourth.txt).
        const bool one_row = rop != SRCCOPY && full_y.size() == 1 && asked_y.size() > 1;
        const bool one_column = rop != SRCCOPY && full_x.size() == 1 && src_x.size() > 1;
        for (const bool down : {true, false}) {
            if (!(down ? one_row : one_column)) continue;
            const KeptPixel kept =
                down ? HalftoneKeptRow(format.top_down ? from_top : asked_y, height, format.top_down, mirror_y)
                     : HalftoneKeptColumn(src_x, format.width, sw, dw);
            if (kept.none) return kept.fails ? 0 : format.height;
            (down ? asked_y : src_x) = Span{kept.at, kept.at + 1};
        }
        if (!one_row) asked_y = slid(asked_y);
        const bool blend_kept = (one_row && std::abs(int64_t{sh}) != 2) || (one_column && std::abs(int64_t{sw}) != 2);
        // Raster operations without a source paint the part the image's pixels reach from a
        // source read forwards: a copy's, at own size (after keeping one of two); the
        // stretch's.
        if (!UsesSource(RopCode(rop))) {
            bool painted = true;
            if (!blend_kept && !mirrored_x && !mirror_y && full_x.size() == src_x.size() &&
                full_y.size() == asked_y.size()) {
                const Span on_x = Intersect(src_x, image_x), on_y = Intersect(asked_y, image_y);
                if (on_x.size() > 0 && on_y.size() > 0)
                    painted = PaintPart(target, full_x.lo + on_x.lo - src_x.lo, full_y.lo + on_y.lo - asked_y.lo,
                                        on_x.size(), on_y.size(), rop, HALFTONE);
            } else {
                // As DrawDecoded hands the rectangles on: a mirrored axis by its destination.
                const int x0 = static_cast<int>(mirrored_x ? full_x.hi - 1 : full_x.lo);
                const int y0 = static_cast<int>(mirror_y ? full_y.hi - 1 : full_y.lo);
                const int wx = static_cast<int>(mirrored_x ? -full_x.size() : full_x.size());
                const int hy = static_cast<int>(mirror_y ? -full_y.size() : full_y.size());
                RECT reach;
                if (HalftoneReach(x0, y0, wx, hy, format.width, static_cast<int>(height), static_cast<int>(src_x.lo),
                                  static_cast<int>(asked_y.lo), static_cast<int>(src_x.size()),
                                  static_cast<int>(asked_y.size()), &reach))
                    painted = PaintPart(target, reach.left, reach.top, int64_t{reach.right} - reach.left,
                                        int64_t{reach.bottom} - reach.top, rop, HALFTONE);
            }
            if (!painted) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            return format.height;
        }
        // A DIB in the native 32-bit layout is stretched in place: its rows' running sum
        // counts from the image's top row. Every other form is converted first, as far as
        // the source shows on the image, and counts from the first row it shows
        // (probes/halftone_depth_rows.txt). The rows decoded are those.
        const Span shown = one_row || !IsNativeLayout(format) ? Intersect(asked_y, image_y) : image_y;
        if (shown.size() <= 0) return format.height;
        const Span rows{asked_y.lo - shown.lo, asked_y.hi - shown.lo};
        // The source keeps the signs it was asked with: where a source read backwards is
        // put depends on which of the two extents is negative.
        auto draw = [&](const DecodedDib &part) {
            return DrawDecoded(target, full_x, full_y, dw < 0, dh < 0, part, src_x, rows, rop,
                               blend_kept ? kBlendEveryExtent : HALFTONE, sw < 0, sh < 0);
        };
        if (!DrawHalftoneShown(source, format, shown, draw)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return format.height;
    }
    // Onto one column or row in COLORONCOLOR, the platform keeps one source pixel, which
    // is then copied (a top-down DIB's rows with SRCCOPY as any shrink keeps them).
    if (dc->stretch_mode == COLORONCOLOR) {
        const bool copy = rop == SRCCOPY;
        if (full_x.size() == 1 && src_x.size() > 1) {
            const KeptPixel kept = DibKeptColumn(src_x, format.width, sw, dw, copy);
            if (kept.none) return kept.fails ? 0 : format.height;
            vis_x = src_x = Span{kept.at, kept.at + 1};
        }
        if (full_y.size() == 1 && src_y.size() > 1) {
            // With SRCCOPY a top-down DIB keeps its row as a bottom-up one does.
            const bool top_rows = format.top_down && !copy;
            const KeptPixel kept = DibKeptRow(top_rows ? from_top : src_y, height, sy, sh, dh, top_rows, copy);
            if (kept.none) return kept.fails ? 0 : format.height;
            vis_y = src_y = Span{kept.at, kept.at + 1};
        }
    }
    Span dst_x = full_x, dst_y = full_y;
    Span keep_x = src_x, keep_y = src_y;
    AxisMap map_x = AxisMap::Shifted(format.width, 0), map_y = AxisMap::Shifted(height, 0);
    const bool combine = dc->stretch_mode == BLACKONWHITE || dc->stretch_mode == WHITEONBLACK;
    if (!combine && (full_x.size() < src_x.size() || full_y.size() < src_y.size()))
        KeepShrunk(format.width, height, src_x, src_y, vis_x, vis_y, full_x, full_y, mirror_x, mirror_y, !reverse_x,
                   rop == SRCCOPY, format.top_down, &map_x, &map_y, &keep_x, &keep_y, &dst_x, &dst_y);
    if (dst_x.size() <= 0 || dst_y.size() <= 0) return format.height;
    // Raster operations without a source paint what the visible source reaches.
    if (!UsesSource(RopCode(rop))) {
        const Span reach_x = ReachedDestination(keep_x, map_x.size, dst_x, mirror_x, reverse_x);
        const Span reach_y = ReachedDestination(keep_y, map_y.size, dst_y, mirror_y);
        if (reach_x.size() > 0 && reach_y.size() > 0 &&
            !StretchSurface(target, static_cast<int>(reach_x.lo), static_cast<int>(reach_y.lo),
                            static_cast<int>(reach_x.size()), static_cast<int>(reach_y.size()), Surface{}, 0, 0, 1, 1,
                            rop, dc->stretch_mode)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return format.height;
    }
    if (!DrawBands(target, source, map_x, map_y, dst_x, dst_y, mirror_x, mirror_y, keep_x, keep_y, rop,
                   dc->stretch_mode, reverse_x)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // a raster operation the layer does not carry out
        return 0;
    }
    return format.height;
}

}  // namespace
}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

int WINAPI StretchDIBits(HDC hdc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void *bits,
                         const BITMAPINFO *info, UINT usage, DWORD rop) try {
    LogCall("StretchDIBits(" + FormatHandle(hdc) + FormatNumbers({dx, dy, dw, dh, sx, sy, sw, sh}) + ", " +
            FormatHandle(bits) + ", " + FormatHandle(info) + FormatNumbers({usage, static_cast<long long>(rop)}) + ")");
    if (ShouldFailCall("StretchDIBits")) return 0;
    const int lines = StretchDib(hdc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
    // A top-down DIB drawn with any raster operation but SRCCOPY is answered with its
    // height as the header gives it, negative, in every stretch mode ("this value can be
    // negative for mirrored content"; probes/topdown_answer.txt).
    const bool top_down = info && info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) && info->bmiHeader.biHeight < 0;
    return lines > 0 && top_down && rop != SRCCOPY ? -lines : lines;
} catch (...) {
    return OutOfMemory<int>();
}

}  // extern "C"
