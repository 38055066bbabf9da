// StretchDIBits in HALFTONE: the rectangles as asked, placed on the whole image, with
// the rows a source read backwards slides to, the pixel kept onto one row or column, and
// a blend that decodes only the source pixels it reads, in bands of destination rows.
#include "gdi32/dibstretch.h"
#include "gdi32/halftone.h"
#include "gdi32/stretch.h"

#include "common/bands.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace winlayer::gdi {
namespace {

// The rows and columns a draw read, numbered in order (the distinct reads, ascending):
// the sparse source over the image's rows `shown`, and the DIB rows and the columns to
// decode. Reads that cover much of the image are marked in their slots and the marks
// numbered in one pass; a few are sorted.
void NumberReads(const HalftoneReads &reads, const DibFormat &format, Span shown, HalftoneSparse *sparse,
                 std::vector<int> *dib_rows, std::vector<int> *cols) {
    sparse->width = format.width;
    sparse->height = static_cast<int>(shown.size());
    auto number = [](const std::vector<int> &read, int size, int base, std::vector<int> *slot, std::vector<int> *held) {
        slot->assign(static_cast<size_t>(size), -1);
        held->clear();
        if (read.size() < static_cast<size_t>(size) / 16) {
            std::vector<int> sorted = read;
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            for (const int v : sorted) {
                (*slot)[static_cast<size_t>(v)] = static_cast<int>(held->size());
                held->push_back(base + v);
            }
            return;
        }
        for (const int v : read) (*slot)[static_cast<size_t>(v)] = 0;
        for (int v = 0; v < size; ++v) {
            if ((*slot)[static_cast<size_t>(v)] < 0) continue;
            (*slot)[static_cast<size_t>(v)] = static_cast<int>(held->size());
            held->push_back(base + v);
        }
    };
    number(reads.rows, sparse->height, static_cast<int>(shown.lo), &sparse->row_slot, dib_rows);
    number(reads.cols, sparse->width, 0, &sparse->col_slot, cols);
}

// Runs draw(target, part) recording what it reads onto `reads`.
template <typename Draw>
bool RecordReads(const DibFormat &format, Span shown, const Target &target, Draw &draw, HalftoneReads *reads) {
    DecodedDib outline;  // the part's size, without pixels: nothing reads them
    outline.pixels.width = format.width;
    outline.pixels.height = static_cast<int>(shown.size());
    HalftoneReadsScope scope(reads);
    return draw(target, outline);
}

// A banded draw's bands: about this many destination pixels each (a blended pixel costs
// about what a decoded one does), and at most this many, so that the scratch of every
// band together stays well below one window of the whole draw. A band draws its rows in
// pieces whose source fits this many pixels (256 KiB), so that the blend reads what the
// decode just wrote from a core's cache.
constexpr int64_t kBandDestPixels = int64_t{1} << 16;
constexpr int64_t kMostBands = 32;
constexpr int64_t kPieceSourcePixels = int64_t{1} << 16;

// The size of a band of a banded draw onto `pixels` destination pixels.
int64_t BandPixels(int64_t pixels) {
    return std::max(RowBandPixels(kBandDestPixels), (pixels + kMostBands - 1) / kMostBands);
}

// The rows of the target's surface the destination rows `dest_y` (logical) reach inside
// its clip.
Span SurfaceRows(const Target &target, Span dest_y) {
    Span clip{INT64_MAX, INT64_MIN};
    for (const RECT &r : target.clip)
        clip = Span{std::min<int64_t>(clip.lo, r.top), std::max<int64_t>(clip.hi, r.bottom)};
    const Span on_surface{std::max<int64_t>(0, clip.lo), std::min<int64_t>(target.surface->height, clip.hi)};
    return Intersect(on_surface, Span{dest_y.lo + target.origin.y, dest_y.hi + target.origin.y});
}

template <typename Draw>
bool DrawHalftoneShown(DibSource &source, const DibFormat &format, Span shown, const Target &target, Span dest_y,
                       Draw &draw);

// The draw of an uncompressed DIB onto many destination pixels, in bands of destination
// rows taken by whichever thread is free: each records what its rows read, decodes that
// into its own scratch and blends it, so that no window of the whole draw is made and
// the blend reads what the decode just wrote. `source_pixels` is what the whole draw
// reads, `columns` of it. Scratch storage is taken on this thread, sized by those columns
// and two source rows a destination row; a piece whose reads do not fit is drawn
// afterwards on this thread.
template <typename Draw>
bool DrawInBands(DibSource &source, const DibFormat &format, Span shown, const Target &target, Span rows,
                 int64_t source_pixels, size_t columns, Draw &draw) {
    const int64_t width = target.surface->width, pixels = rows.size() * width;
    const int64_t band_pixels = BandPixels(pixels);
    const int64_t bands = std::max<int64_t>(1, std::min(rows.size(), pixels / band_pixels));
    // Pieces of the rows a band has at most, fewer where a row reads much of the source.
    const int64_t per_row = std::max<int64_t>(1, source_pixels / rows.size());
    const int64_t chunk =
        std::clamp<int64_t>(RowBandPixels(kPieceSourcePixels) / per_row, 1, std::max<int64_t>(1, rows.size() / bands));
    const auto most = static_cast<size_t>(std::min<int64_t>(2 * chunk, shown.size())) * columns;
    std::vector<DecodedDib> windows(static_cast<size_t>(bands));
    for (DecodedDib &w : windows) w.pixels.pixels.reserve(most);
    std::atomic<int64_t> next_window{0};
    std::atomic<bool> failed{false};
    std::mutex left_mutex;
    std::vector<int64_t> left;  // first rows of chunks left to this thread
    auto chunk_at = [&](int64_t y, DecodedDib *window) {
        const Target part = BandPart(target, y, std::min(rows.hi, y + chunk));
        if (part.clip.empty()) return true;
        HalftoneReads reads;
        if (!RecordReads(format, shown, part, draw, &reads)) return false;
        HalftoneSparse sparse;
        std::vector<int> dib_rows, cols;
        NumberReads(reads, format, shown, &sparse, &dib_rows, &cols);
        if (dib_rows.empty() || cols.empty()) return true;
        if (reads.everything || window == nullptr || dib_rows.size() * cols.size() > window->pixels.pixels.capacity()) {
            std::lock_guard<std::mutex> lock(left_mutex);
            left.push_back(y);
            return true;
        }
        source.Decode(dib_rows, cols, window);
        HalftoneSparseScope scope(&sparse);
        return draw(part, *window);
    };
    ForRowBands(static_cast<int>(rows.size()), pixels, band_pixels, [&](int first, int last) {
        const int64_t k = next_window.fetch_add(1);
        DecodedDib *window = k < bands ? &windows[static_cast<size_t>(k)] : nullptr;
        // Chunks start at multiples of `chunk` from the first row, in the band they start in.
        for (int64_t c = (first + chunk - 1) / chunk * chunk; c < last && !failed; c += chunk)
            if (!chunk_at(rows.lo + c, window)) failed = true;
    });
    if (failed) return false;
    std::sort(left.begin(), left.end());
    for (const int64_t y : left)
        if (!DrawHalftoneShown(source, format, shown, BandPart(target, y, std::min(rows.hi, y + chunk)), Span{0, 0},
                               draw))
            return false;
    return true;
}

// A HALFTONE draw of the image's rows `shown` (as its part, top row 0) onto destination
// rows `dest_y`, decoding only the pixels the blend reads: draw(target, part) runs once
// recording what it reads, then once over those rows and columns alone, or in bands of
// destination rows where there are many. Where the draw would read the part otherwise
// (or tests ask for the whole image), the whole part is decoded.
template <typename Draw>
bool DrawHalftoneShown(DibSource &source, const DibFormat &format, Span shown, const Target &target, Span dest_y,
                       Draw &draw) {
    HalftoneReads reads;
    reads.everything = WholeImageDraws();
    if (!reads.everything && !RecordReads(format, shown, target, draw, &reads)) return false;
    DecodedDib window, spread;
    if (reads.everything) {
        return draw(target, Gather(source, AxisMap::Shifted(format.width, 0), AxisMap::Shifted(shown.size(), shown.lo),
                                   Span{0, format.width}, Span{0, shown.size()}, &window, &spread, 0));
    }
    HalftoneSparse sparse;
    std::vector<int> dib_rows, cols;
    NumberReads(reads, format, shown, &sparse, &dib_rows, &cols);
    if (dib_rows.empty() || cols.empty()) {
        HalftoneSparseScope scope(&sparse);
        return draw(target, window);
    }
    const Span rows = target.surface ? SurfaceRows(target, dest_y) : Span{0, 0};
    const int64_t pixels = target.surface ? rows.size() * target.surface->width : 0;
    const bool banded = rows.size() > 0 && RowBandsShared(static_cast<int>(rows.size()), pixels, kBandDestPixels);
    const int64_t source_pixels = static_cast<int64_t>(dib_rows.size()) * static_cast<int64_t>(cols.size());
    if (banded && !source.Rle() && source_pixels > pixels)
        return DrawInBands(source, format, shown, target, rows, source_pixels, cols.size(), draw);
    source.Decode(dib_rows, cols, &window);
    if (!banded || !window.written.empty()) {
        HalftoneSparseScope scope(&sparse);
        return draw(target, window);
    }
    // An RLE image is decoded at once, its stream walked in order, and so is a source
    // smaller than the destination (an enlargement), which bands of their own would each
    // plan and record again; the blend is still banded by destination rows.
    const int64_t band_pixels = BandPixels(pixels);
    std::atomic<bool> failed{false};
    ForRowBands(static_cast<int>(rows.size()), pixels, band_pixels, [&](int first, int last) {
        const Target part = BandPart(target, rows.lo + first, rows.lo + last);
        if (part.clip.empty() || failed) return;
        HalftoneSparseScope scope(&sparse);
        if (!draw(part, window)) failed = true;
    });
    return !failed;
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
    auto draw = [&](const Target &target, const DecodedDib &part) {
        return DrawDecoded(target, d.full_x, d.full_y, d.dw < 0, d.dh < 0, part, src_x, rows, d.rop,
                           blend_kept ? kBlendEveryExtent : HALFTONE, d.sw < 0, d.sh < 0);
    };
    return DrawHalftoneShown(d.source, d.format, shown, d.target, d.full_y, draw);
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
