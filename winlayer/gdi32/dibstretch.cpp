// StretchDIBits: the call's rectangles worked out once for each axis, then drawn by the
// plan of the DC's stretch mode, one per mode in a table (HALFTONE's in halftonedib.cpp).
#include "gdi32/dibstretch.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <climits>

namespace winlayer::gdi {
namespace {

// BLACKONWHITE and WHITEONBLACK: every source pixel of a shrunk group is combined.
int DrawCombining(DibDraw &draw) { return DrawKeeping(draw, true); }

// COLORONCOLOR: onto one column or row the platform keeps one source pixel, which is
// then copied (a top-down DIB's rows with SRCCOPY as any shrink keeps them); otherwise
// one pixel of each shrunk group is kept.
int DrawDeleting(DibDraw &draw) {
    const bool copy = draw.rop == SRCCOPY;
    if (draw.full_x.size() == 1 && draw.src_x.size() > 1) {
        const KeptPixel kept = DibKeptColumn(draw.src_x, draw.format.width, draw.sw, draw.dw, copy);
        if (kept.none) return kept.fails ? 0 : draw.format.height;
        draw.vis_x = draw.src_x = Span{kept.at, kept.at + 1};
    }
    if (draw.full_y.size() == 1 && draw.src_y.size() > 1) {
        // With SRCCOPY a top-down DIB keeps its row as a bottom-up one does.
        const bool top_rows = draw.format.top_down && !copy;
        const KeptPixel kept =
            DibKeptRow(top_rows ? draw.from_top : draw.src_y, draw.height, draw.sy, draw.sh, draw.dh, top_rows, copy);
        if (kept.none) return kept.fails ? 0 : draw.format.height;
        draw.vis_y = draw.src_y = Span{kept.at, kept.at + 1};
    }
    return DrawKeeping(draw, false);
}

// The plan of each stretch mode. A top-down DIB read upwards draws nothing (Wine answers
// 0), but in HALFTONE, which draws it as it reads it (probes/halftone_own_mirror.txt).
struct StretchPlan {
    int mode;
    bool draws_top_down_upwards;
    int (*draw)(DibDraw &draw);
};
constexpr StretchPlan kPlans[] = {
    {BLACKONWHITE, false, DrawCombining},
    {WHITEONBLACK, false, DrawCombining},
    {COLORONCOLOR, false, DrawDeleting},
    {HALFTONE, true, DrawHalftone},
};

// A DC holds one of the four modes (SetStretchBltMode refuses any other), BLACKONWHITE
// from its start.
const StretchPlan &PlanFor(int mode) {
    for (const StretchPlan &plan : kPlans)
        if (plan.mode == mode) return plan;
    return kPlans[0];
}

int StretchDib(HDC handle, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void *bits,
               const BITMAPINFO *info, UINT usage, DWORD rop) {
    DibDraw d;
    d.dx = dx, d.dy = dy, d.dw = dw, d.dh = dh, d.sx = sx, d.sy = sy, d.sw = sw, d.sh = sh, d.rop = rop;
    d.dc = LookupDC(handle);
    if (!d.dc || !ResolveTarget(d.dc, &d.target)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!info || !bits || !ParseDibFormat(info, &d.format)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DibFormat &format = d.format;
    const StretchPlan &plan = PlanFor(d.dc->stretch_mode);
    if (sw == 0 || sh == 0) return 0;
    if (format.top_down && sh < 0 && !plan.draws_top_down_upwards) return 0;

    // Source rows as they are shown, top row 0.
    const int64_t height = d.height = format.height;
    d.src_x = SpanOf(sx, sw);
    // sy counts from the bottom row of a bottom-up DIB, and of a top-down one drawn with
    // SRCCOPY (probes/dib_shrink.txt, shrink_past.txt, halftone_depth_rows.txt,
    // halftone_backwards.txt); with any other raster operation, from a top-down DIB's top
    // row (probes/topdown_past.txt, one_pixel.txt, halftone_one_row.txt).
    d.from_top = SpanOf(sy, sh);
    d.asked_y = !format.top_down || rop == SRCCOPY ? SpanOf(height - sy - sh, sh) : d.from_top;
    d.image_x = Span{0, format.width};
    d.image_y = Span{0, height};
    // A negative source height that reaches past the image slides back inside it.
    Span &src_y = d.src_y = d.asked_y;
    if (sh < 0 && Intersect(src_y, d.image_y).size() > 0) {
        if (src_y.hi > height) src_y = Span{src_y.lo - (src_y.hi - height), height};
        if (src_y.lo < 0) src_y = Span{0, std::min(height, src_y.hi - src_y.lo)};
    }
    d.vis_x = Intersect(d.src_x, d.image_x);
    d.vis_y = Intersect(src_y, d.image_y);
    if (d.vis_x.size() <= 0 || d.vis_y.size() <= 0) return 0;
    if (dw == 0 || dh == 0) return format.height;  // nothing to draw, but the source is fine

    // Pixels an RLE stream skips keep what lies under them only when the whole image is
    // copied at its own size; every other draw paints them in entry 0.
    const bool whole_at_own_size =
        sx == 0 && sy == 0 && sw == format.width && sh == height && dw == sw && dh == sh && rop == SRCCOPY;
    if (!d.source.Open(info, format, bits, usage, d.dc, !whole_at_own_size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The whole source rectangle is mapped onto the whole destination, past the image
    // or not; destination pixels whose sources lie past the image are left alone.
    d.mirrored_x = (sw < 0) != (dw < 0);
    d.mirror_y = (sh < 0) != (dh < 0);
    // A source walked backwards onto a plain destination is the reversed row stretched by
    // the plain rule, as StretchBlt stretches it, not the mirror image of the plain draw
    // (probes/mirror_src.txt); a mirrored destination is that mirror image.
    d.reverse_x = sw < 0 && dw > 0;
    d.mirror_x = d.mirrored_x && !d.reverse_x;
    d.full_x = SpanOf(dx, dw);
    d.full_y = SpanOf(dy, dh);
    // An extent of INT_MIN spans 2^31 pixels, more than the drawing's int extents carry.
    if (std::max({d.src_x.size(), src_y.size(), d.full_x.size(), d.full_y.size()}) > INT_MAX) return 0;
    return plan.draw(d);
}

}  // namespace

int DrawKeeping(DibDraw &draw, bool combine) {
    const DibDraw &d = draw;
    Span dst_x = d.full_x, dst_y = d.full_y;
    Span keep_x = d.src_x, keep_y = d.src_y;
    AxisMap map_x = AxisMap::Shifted(d.format.width, 0), map_y = AxisMap::Shifted(d.height, 0);
    if (!combine && (d.full_x.size() < d.src_x.size() || d.full_y.size() < d.src_y.size()))
        KeepShrunk(d.format.width, d.height, d.src_x, d.src_y, d.vis_x, d.vis_y, d.full_x, d.full_y, d.mirror_x,
                   d.mirror_y, !d.reverse_x, d.rop == SRCCOPY, d.format.top_down, &map_x, &map_y, &keep_x, &keep_y,
                   &dst_x, &dst_y);
    if (dst_x.size() <= 0 || dst_y.size() <= 0) return d.format.height;
    const int mode = d.dc->stretch_mode;
    // Raster operations without a source paint what the visible source reaches.
    if (!UsesSource(RopCode(d.rop))) {
        const Span reach_x = ReachedDestination(keep_x, map_x.size, dst_x, d.mirror_x, d.reverse_x);
        const Span reach_y = ReachedDestination(keep_y, map_y.size, dst_y, d.mirror_y);
        if (reach_x.size() > 0 && reach_y.size() > 0 &&
            !PaintPart(d.target, reach_x.lo, reach_y.lo, reach_x.size(), reach_y.size(), d.rop, mode)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return d.format.height;
    }
    if (!DrawBands(d.target, draw.source, map_x, map_y, dst_x, dst_y, d.mirror_x, d.mirror_y, keep_x, keep_y, d.rop,
                   mode, d.reverse_x)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // a raster operation the layer does not carry out
        return 0;
    }
    return d.format.height;
}

}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

int WINAPI StretchDIBits(HDC hdc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void *bits,
                         const BITMAPINFO *info, UINT usage, DWORD rop) {
    return Entry("StretchDIBits", {hdc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop}, [&]() -> int {
        if (ShouldFailCall("StretchDIBits")) return 0;
        const int lines = StretchDib(hdc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
        // A top-down DIB drawn with any raster operation but SRCCOPY is answered with its
        // height as the header gives it, negative, in every stretch mode ("this value can be
        // negative for mirrored content"; probes/topdown_answer.txt).
        const bool top_down =
            info && info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) && info->bmiHeader.biHeight < 0;
        return lines > 0 && top_down && rop != SRCCOPY ? -lines : lines;
    });
}

}  // extern "C"
