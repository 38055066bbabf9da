// StretchDIBits in HALFTONE: the rectangles as asked, placed on the whole image, with
// the rows a source read backwards slides to, the pixel kept onto one row or column, and
// a blend that decodes only the source pixels it reads.
#include "gdi32/dibstretch.h"
#include "gdi32/halftone.h"
#include "gdi32/stretch.h"

#include <algorithm>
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
    // Each row and column read is marked in its slot, and the marked ones are then
    // numbered in order: the distinct reads, ascending, without sorting them.
    auto number = [](const std::vector<int> &read, int size, int base, std::vector<int> *slot, std::vector<int> *held) {
        slot->assign(static_cast<size_t>(size), -1);
        for (const int v : read) (*slot)[static_cast<size_t>(v)] = 0;
        for (int v = 0; v < size; ++v) {
            if ((*slot)[static_cast<size_t>(v)] < 0) continue;
            (*slot)[static_cast<size_t>(v)] = static_cast<int>(held->size());
            held->push_back(base + v);
        }
    };
    std::vector<int> dib_rows, cols;
    dib_rows.reserve(std::min(reads.rows.size(), static_cast<size_t>(sparse.height)));
    cols.reserve(std::min(reads.cols.size(), static_cast<size_t>(sparse.width)));
    number(reads.rows, sparse.height, static_cast<int>(shown.lo), &sparse.row_slot, &dib_rows);
    number(reads.cols, sparse.width, 0, &sparse.col_slot, &cols);
    if (!dib_rows.empty() && !cols.empty()) source.Decode(dib_rows, cols, &window);
    HalftoneSparseScope scope(&sparse);
    return draw(window);
}

// A DIB read upwards that reaches below the image slides up into it, and one that starts
// above the image and reaches two rows into it slides down to its top
// (probes/halftone_backwards.txt).
Span Slid(const DibDraw &d, Span rows) {
    if (d.sh > 0) return rows;
    if (rows.hi > d.height) return Span{d.height - rows.size(), d.height};
    if (rows.lo < 0 && rows.hi >= 2) return Span{0, rows.size()};
    return rows;
}

// Paints the part of the target the HALFTONE stretch of source `src_x` x `rows` onto
// destination (x0, y0, wx, hy) reaches, with a raster operation without a source.
bool PaintReach(const DibDraw &d, int x0, int y0, int wx, int hy, int sx0, int sy0, int sw, int sh) {
    RECT reach;
    if (!HalftoneReach(x0, y0, wx, hy, d.format.width, static_cast<int>(d.height), sx0, sy0, sw, sh, &reach))
        return true;
    return PaintPart(d.target, reach.left, reach.top, int64_t{reach.right} - reach.left,
                     int64_t{reach.bottom} - reach.top, d.rop, HALFTONE);
}

// Raster operations without a source paint the part a source read backwards is stretched
// onto, onto one pixel too (probes/halftone_backwards.txt).
bool PaintReadBackwards(const DibDraw &d) {
    const Span rows = Slid(d, d.asked_y);
    auto start = [](Span s, bool negative) { return static_cast<int>(negative ? s.hi - 1 : s.lo); };
    auto extent = [](Span s, bool negative) { return static_cast<int>(negative ? -s.size() : s.size()); };
    return PaintReach(d, start(d.full_x, d.dw < 0), start(d.full_y, d.dh < 0), extent(d.full_x, d.dw < 0),
                      extent(d.full_y, d.dh < 0), start(d.src_x, d.sw < 0), start(rows, d.sh < 0),
                      extent(d.src_x, d.sw < 0), extent(rows, d.sh < 0));
}

// Raster operations without a source paint the part the image's pixels reach from a
// source `src_x` x `rows` read forwards: a copy's, at own size (after keeping one of
// two); the stretch's.
bool PaintReadForwards(const DibDraw &d, Span src_x, Span rows, bool blend_kept) {
    if (!blend_kept && !d.mirrored_x && !d.mirror_y && d.full_x.size() == src_x.size() &&
        d.full_y.size() == rows.size()) {
        const Span on_x = Intersect(src_x, d.image_x), on_y = Intersect(rows, d.image_y);
        if (on_x.size() <= 0 || on_y.size() <= 0) return true;
        return PaintPart(d.target, d.full_x.lo + on_x.lo - src_x.lo, d.full_y.lo + on_y.lo - rows.lo, on_x.size(),
                         on_y.size(), d.rop, HALFTONE);
    }
    // As DrawDecoded hands the rectangles on: a mirrored axis by its destination.
    const int x0 = static_cast<int>(d.mirrored_x ? d.full_x.hi - 1 : d.full_x.lo);
    const int y0 = static_cast<int>(d.mirror_y ? d.full_y.hi - 1 : d.full_y.lo);
    const int wx = static_cast<int>(d.mirrored_x ? -d.full_x.size() : d.full_x.size());
    const int hy = static_cast<int>(d.mirror_y ? -d.full_y.size() : d.full_y.size());
    return PaintReach(d, x0, y0, wx, hy, static_cast<int>(src_x.lo), static_cast<int>(rows.lo),
                      static_cast<int>(src_x.size()), static_cast<int>(rows.size()));
}

// Blends source `src_x` x `asked` onto the destination. A DIB in the native 32-bit layout
// is stretched in place: its rows' running sum counts from the image's top row. Every
// other form is converted first, as far as the source shows on the image, and counts
// from the first row it shows (probes/halftone_depth_rows.txt). The rows decoded are
// those.
bool Blend(DibDraw &d, Span src_x, Span asked, bool one_row, bool blend_kept) {
    const Span shown = one_row || !IsNativeLayout(d.format) ? Intersect(asked, d.image_y) : d.image_y;
    if (shown.size() <= 0) return true;
    const Span rows{asked.lo - shown.lo, asked.hi - shown.lo};
    // The source keeps the signs it was asked with: where a source read backwards is put
    // depends on which of the two extents is negative.
    auto draw = [&](const DecodedDib &part) {
        return DrawDecoded(d.target, d.full_x, d.full_y, d.dw < 0, d.dh < 0, part, src_x, rows, d.rop,
                           blend_kept ? kBlendEveryExtent : HALFTONE, d.sw < 0, d.sh < 0);
    };
    return DrawHalftoneShown(d.source, d.format, shown, draw);
}

}  // namespace

int DrawHalftone(DibDraw &d) {
    // HALFTONE takes the rectangles as asked, as StretchBlt's: it places the part on the
    // image itself, from the whole image (where it puts a source, and which neighbours
    // it blends, depend on where the image ends, which a band does not show). So does a
    // source read backwards at own size: where it lies past the image, the rows it slides
    // to and which pixels are copied or blended are HALFTONE's (but for what raster
    // operations without a source paint when both extents of each axis are negative, a
    // plain copy's part).
    const bool uses_source = UsesSource(RopCode(d.rop));
    const bool own_size = d.full_x.size() == d.src_x.size() && d.full_y.size() == d.asked_y.size();
    const bool backwards = (d.sw < 0 || d.sh < 0) && (uses_source || d.mirrored_x || d.mirror_y);
    if (own_size && !backwards) return DrawKeeping(d, false);
    bool drawn = true;
    if (!uses_source && (d.sw < 0 || d.sh < 0)) {
        drawn = PaintReadBackwards(d);
    } else {
        // Onto one row or column with any raster operation but SRCCOPY, the platform keeps
        // one source row or column and blends it at own size (the fourth byte goes), but
        // for one of two, which is copied as it stands when the other axis is at own size
        // (probes/halftone_pick_fourth.txt).
        Span src_x = d.src_x, asked_y = d.asked_y;
        const bool one_row = d.rop != SRCCOPY && d.full_y.size() == 1 && asked_y.size() > 1;
        const bool one_column = d.rop != SRCCOPY && d.full_x.size() == 1 && src_x.size() > 1;
        for (const bool down : {true, false}) {
            if (!(down ? one_row : one_column)) continue;
            const KeptPixel kept = down ? HalftoneKeptRow(d.format.top_down ? d.from_top : asked_y, d.height,
                                                          d.format.top_down, d.mirror_y)
                                        : HalftoneKeptColumn(src_x, d.format.width, d.sw, d.dw);
            if (kept.none) return kept.fails ? 0 : d.format.height;
            (down ? asked_y : src_x) = Span{kept.at, kept.at + 1};
        }
        if (!one_row) asked_y = Slid(d, asked_y);
        const bool blend_kept =
            (one_row && std::abs(int64_t{d.sh}) != 2) || (one_column && std::abs(int64_t{d.sw}) != 2);
        drawn = uses_source ? Blend(d, src_x, asked_y, one_row, blend_kept)
                            : PaintReadForwards(d, src_x, asked_y, blend_kept);
    }
    if (!drawn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return d.format.height;
}

}  // namespace winlayer::gdi
