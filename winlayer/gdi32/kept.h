// Spans along one axis, and which source pixel a draw keeps onto one destination row or
// column: the platform's rules for StretchBlt, for StretchDIBits in each stretch mode,
// side by side, each with the probe that recorded it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace winlayer::gdi {

// A span [lo, hi) along one axis.
struct Span {
    int64_t lo = 0;
    int64_t hi = 0;
    int64_t size() const { return hi - lo; }
};

// A position and signed extent as a span: a negative extent reaches back from the
// position, which it includes ([pos + extent + 1, pos + 1)), as the platform counts it;
// an extent of 0 is the empty span at the position.
inline Span SpanOf(int64_t pos, int64_t extent) {
    return extent >= 0 ? Span{pos, pos + extent} : Span{pos + extent + 1, pos + 1};
}

inline Span Intersect(Span a, Span b) { return Span{std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// The one source pixel a draw onto one column or row keeps along that axis: an index on
// the image, or nothing, where the platform answers failure (0 or FALSE) or success.
struct KeptPixel {
    int64_t at = 0;
    bool none = false;   // nothing is drawn
    bool fails = false;  // and the call answers failure
};

inline KeptPixel Kept(int64_t at) { return KeptPixel{at, false, false}; }
inline KeptPixel NoneKept(bool fails) { return KeptPixel{0, true, fails}; }

// StretchBlt shrinking onto one pixel without combining (probes/stretch_groups.txt,
// probes/mirror_src.txt): of the group [first, last] of all `src` source steps, the
// highest source column is left out, and the last of the others in walking order is
// kept: the next-to-last column, or the first when the source is walked backwards.
inline void OnePixelGroup(int64_t src, bool reversed, int64_t *first, int64_t *last) {
    if (reversed)
        *first = 1;
    else
        *last = src - 2;
}

// StretchBlt in COLORONCOLOR onto one column (probes/blt_one_pixel.txt), of the source
// columns `columns` of a bitmap `width` wide: the next-to-last, moved onto the bitmap
// when past its end (before it: none); onto a mirrored destination the last (past the
// bitmap: none); read backwards the first (before the bitmap: none), or onto a mirrored
// destination the first or the bitmap's. Where none is kept the call fails onto a plain
// destination.
inline KeptPixel BltKeptColumn(Span columns, int64_t width, int sw, int dw) {
    int64_t column;
    if (sw > 0 && dw > 0)
        column = std::min(columns.hi - 2, width - 1);
    else if (sw > 0)
        column = columns.hi - 1 < width ? columns.hi - 1 : -1;
    else
        column = dw > 0 ? columns.lo : std::max<int64_t>(columns.lo, 0);
    return column >= 0 ? Kept(column) : NoneKept(dw > 0);
}

// StretchBlt in COLORONCOLOR onto one row (probes/blt_one_pixel.txt): the first (before
// the bitmap: its top row when the source reaches two rows in, none otherwise); onto a
// mirrored destination the first or the bitmap's, none when the source reaches below the
// bitmap; read upwards the last or the bitmap's bottom one (none, onto a plain
// destination, when the source starts above the bitmap).
inline KeptPixel BltKeptRow(Span rows, int64_t height, int sh, int dh) {
    const int64_t row = sh > 0 ? std::max<int64_t>(rows.lo, 0) : std::min(rows.hi - 1, height - 1);
    bool kept;
    if (sh > 0 && dh > 0)
        kept = rows.lo >= 0 || rows.hi >= 2;
    else if (sh > 0)
        kept = rows.hi <= height;
    else
        kept = dh < 0 || rows.lo >= 0;
    return kept ? Kept(row) : NoneKept(dh > 0);
}

// StretchDIBits in COLORONCOLOR onto one column (probes/one_pixel.txt): the last pixel
// (the next-to-last with a raster operation other than SRCCOPY; before the image,
// nothing), moved onto the image when past its end; onto a mirrored destination the
// last, nothing when past the image; read backwards, the first (before the image:
// nothing, or the image's first onto a mirrored destination). Where nothing is drawn
// the call fails for a plain destination.
inline KeptPixel DibKeptColumn(Span columns, int64_t width, int sw, int dw, bool copy) {
    if (sw > 0 && dw > 0) {
        const int64_t column = std::min(copy ? columns.hi - 1 : columns.hi - 2, width - 1);
        return column >= 0 ? Kept(column) : NoneKept(true);
    }
    if (sw > 0) return columns.hi - 1 < width ? Kept(columns.hi - 1) : NoneKept(false);
    if (dw > 0) return columns.lo >= 0 ? Kept(columns.lo) : NoneKept(true);
    return Kept(std::max<int64_t>(columns.lo, 0));
}

// StretchDIBits in COLORONCOLOR onto one row (probes/one_pixel.txt). Down a bottom-up DIB
// (top row first in `rows`): the top row (the second from the top with another raster
// operation, nothing below the image), moved onto the image when above it; mirrored,
// nothing when the source reaches below the image; read upwards (sy, sh as asked), the
// row two below the source's lowest, or the image's bottom one. Down a top-down DIB with
// another raster operation, the top row (the image's first when the source starts above
// it and reaches two rows in, nothing otherwise); mirrored, nothing when it reaches below
// the image. Where nothing is drawn the call fails for a plain destination.
inline KeptPixel DibKeptRow(Span rows, int64_t height, int sy, int sh, int dh, bool top_down, bool copy) {
    const bool mirrored = dh < 0;
    if (top_down) {
        const bool none = mirrored ? rows.hi > height : rows.lo < 0 && rows.hi < 2;
        return none ? NoneKept(!mirrored) : Kept(std::max<int64_t>(rows.lo, 0));
    }
    if (sh < 0) {
        const int64_t row = std::min<int64_t>(height - (int64_t{sy} + sh), height - 1);
        return row >= 0 ? Kept(row) : NoneKept(false);
    }
    const int64_t row = std::max<int64_t>(copy || mirrored ? rows.lo : rows.lo + 1, 0);
    if (mirrored) return rows.hi > height ? NoneKept(false) : Kept(row);
    return row < height ? Kept(row) : NoneKept(true);
}

// StretchDIBits shrinking onto one pixel in any mode that keeps pixels, with any raster
// operation but SRCCOPY (probes/dib_rops_shrink.txt): the next-to-last column of the
// source, and the second row from its top in a bottom-up DIB (the top row of a top-down
// one), as offsets from the source's first; the pixel moves onto the image when past it.
inline int64_t DibRopsKeptColumn(Span columns) { return columns.size() - 2; }
inline int64_t DibRopsKeptRow(bool top_down) { return top_down ? 0 : 1; }

// StretchDIBits in HALFTONE onto one row with a raster operation other than SRCCOPY
// (probes/halftone_one_row.txt). Down a top-down DIB, the first row of the source
// (before the image: the image's first when the source reaches two rows into it), or the
// last when mirrored; down a bottom-up DIB, the second row from the top (above the
// image: its top row). Nothing is drawn where the kept row is off the image; the call
// then fails for a plain destination.
inline KeptPixel HalftoneKeptRow(Span rows, int64_t height, bool top_down, bool mirrored) {
    int64_t row = mirrored ? rows.hi - 1 : rows.lo + (top_down ? 0 : 1);
    if (!mirrored && row < 0 && (!top_down || rows.hi >= 2)) row = 0;
    return row >= 0 && row < height ? Kept(row) : NoneKept(!mirrored);
}

// The same onto one column (probes/halftone_one_row.txt): the first column of the source
// (before the image: the image's first when the source reaches two columns in), or the
// last when mirrored. Read backwards, the last column (or the image's) when none of the
// source lies before the image, onto a plain destination; its first (or the image's)
// onto a mirrored one. The call fails where nothing is drawn from a source read forwards
// onto a plain destination.
inline KeptPixel HalftoneKeptColumn(Span columns, int64_t width, int sw, int dw) {
    int64_t column;
    if (sw > 0 && dw > 0)
        column = columns.lo >= 0 ? columns.lo : (columns.hi >= 2 ? 0 : -1);
    else if (sw > 0)
        column = columns.hi - 1;
    else if (dw > 0)
        column = columns.lo >= 0 ? std::min(columns.hi - 1, width - 1) : -1;
    else
        column = std::max<int64_t>(columns.lo, 0);
    return column >= 0 && column < width ? Kept(column) : NoneKept(sw > 0 && dw > 0);
}

}  // namespace winlayer::gdi
