// What the files of StretchDIBits share: the DIB opened for decoding, the mapping of the
// image a draw stretches onto the DIB's pixels, and the drawing in bands that decodes
// only what reaches the destination.
#pragma once

#include "gdi32/dibformat.h"
#include "gdi32/dibscan.h"
#include "gdi32/gdi_private.h"
#include "gdi32/kept.h"
#include "gdi32/rle.h"
#include "gdi32/rowconvert.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace winlayer::gdi {

// Part of a DIB decoded to pixels, top row first; for RLE, `written` marks the pixels the
// stream drew (the others must keep what lies under them).
struct DecodedDib {
    Surface pixels;
    PixelMask written;  // empty: every pixel was drawn
};

// Sizes a scratch surface whose every pixel is about to be written (or, where an RLE
// stream draws nothing, passed over by its mask), keeping the storage it has: the bands
// of one draw decode into the same pages.
void Reshape(Surface *surface, int width, int height);

// A DIB being drawn, ready to decode any of its rows and columns: a draw decodes only
// what reaches the destination.
class DibSource {
public:
    // With fill_skipped, the pixels an RLE stream skips take the colour of entry 0, as the
    // platform paints them in every draw but a whole image at its own size. False when
    // the DIB cannot be decoded.
    bool Open(const BITMAPINFO *info, const DibFormat &format, const void *bits, UINT usage, DeviceContext *dc,
              bool fill_skipped);
    bool Rle() const { return rle_.has_value(); }
    // True when the pixels the stream skips must keep what lies under them.
    bool Masked() const { return rle_.has_value() && !fill_skipped_; }

    // Image rows `rows` (top row 0) and columns `cols`, each ascending and distinct, as
    // out->pixels (cols x rows) and, for an RLE image whose skipped pixels are not
    // painted, out->written; the storage `out` has is reused.
    void Decode(const std::vector<int> &rows, const std::vector<int> &cols, DecodedDib *out);

private:
    DibFormat format_;
    const uint8_t *bits_ = nullptr;
    std::vector<uint32_t> colors_;
    IndexedColors lookup_;
    bool fill_skipped_ = false;
    std::optional<RleWindows> rle_;
};

// Shrinking without combining, a DIB keeps one source pixel of each group, though not
// the one StretchBlt keeps. Of the whole source rectangle's S pixels shown on the
// destination's D, walk step k (columns from the left, rows from the bottom) keeps
// source step ceil(((k + 1) S - e) / D) - 1, e being (D - 1) / 2 across and D / 2 down;
// the steps after the previous kept one make its group. A step is drawn when its group
// meets the image, with the kept pixel moved inside the image when it lies past it.
inline int64_t KeptStep(int64_t k, int64_t src, int64_t dst, int64_t e) {
    const __int128 n = (__int128{k} + 1) * src - e;
    return static_cast<int64_t>((n + dst - 1) / dst) - 1;
}

// How the columns (or rows) of the image a draw stretches map to the DIB's: shifted by
// `shift`, or, along a shrunk axis, the DIB pixels kept by consecutive walk steps (rows
// top row first, so walked from the far end). Both grow with the index.
struct AxisMap {
    int64_t size = 0;  // the image drawn spans [0, size)
    int64_t shift = 0;
    bool kept = false;
    // The kept pixels: walk steps [first, first + size) of `steps` source steps shown on
    // `dst`, the DIB [lo, hi) as walk steps, `src` the source rectangle.
    int64_t first = 0, steps = 0, dst = 0, e = 0, lo = 0, hi = 0;
    Span src;
    bool from_hi = false;

    static AxisMap Shifted(int64_t size, int64_t shift) {
        AxisMap map;
        map.size = size;
        map.shift = shift;
        return map;
    }
    int64_t At(int64_t g) const {
        if (!kept) return g + shift;
        const int64_t k = first + (from_hi ? size - 1 - g : g);
        const int64_t u = std::clamp(KeptStep(k, steps, dst, e), lo, hi - 1);
        return from_hi ? src.hi - 1 - u : src.lo + u;
    }
};

// The rows `rows` x columns `cols` of the image drawn (which `my`, `mx` map to the DIB),
// decoded: each distinct DIB pixel once into `window`, then, where kept pixels repeat,
// repeated into `spread` (given storage for `most` pixels the first time, so that every
// band of a draw fits in it). Returns the one that holds the result.
const DecodedDib &Gather(DibSource &source, const AxisMap &mx, const AxisMap &my, Span cols, Span rows,
                         DecodedDib *window, DecodedDib *spread, size_t most);

// True when tests have every draw decode and draw the whole image at once.
bool WholeImageDraws();

// The part of destination `dst` whose source pixels meet the image [0, size): the
// whole source rectangle `src` (image indices, possibly reaching past the image) is
// mapped onto the whole destination, and a destination pixel is drawn when its group
// of source pixels meets the image. Walk step k of a mirrored axis is dst.hi - 1 - k.
Span ReachedDestination(Span src, int64_t size, Span dst, bool mirrored, bool reversed = false);

// Draws `src` (the visible source rectangle of `image`) onto `dst` of the target, with
// the rop and stretch mode. Pixels an RLE stream skipped (those `written` leaves unmarked)
// leave the destination as it was.
bool DrawDecoded(const Target &target, Span dx, Span dy, bool mirror_x, bool mirror_y, const DecodedDib &image, Span sx,
                 Span sy, DWORD rop, int mode, bool reverse_x = false, bool reverse_y = false);

// The kept pixels of each shrunk axis make a smaller image that reaches the destination
// pixel for pixel: `mx`, `my` map it to the DIB, `sx`, `sy` become its spans and `dx`, `dy`
// the destination's drawn part. An axis that is not shrunk keeps its visible pixels
// (`vis_x`, `vis_y`), with the source rectangle `src_x`, `src_y` and the destination
// `full_x`, `full_y` as they were.
void KeepShrunk(int64_t width, int64_t height, Span src_x, Span src_y, Span vis_x, Span vis_y, Span full_x, Span full_y,
                bool mirror_x, bool mirror_y, bool keep_x, bool copy, bool top_down, AxisMap *mx, AxisMap *my, Span *sx,
                Span *sy, Span *dx, Span *dy);

// The target with its clip narrowed to surface rows [top, bottom): a band's part of a draw.
Target BandPart(const Target &target, int64_t top, int64_t bottom);

// Draws `sx` x `sy` of the image drawn (mapped to the DIB by `mx`, `my`) onto `dx` x `dy`
// of the target as DrawDecoded draws it, decoding only the source pixels that reach the
// surface inside the clip, in bands of destination rows whose source fits the scratch.
bool DrawBands(const Target &target, DibSource &source, const AxisMap &mx, const AxisMap &my, Span dx, Span dy,
               bool mirror_x, bool mirror_y, Span sx, Span sy, DWORD rop, int mode, bool reverse_x);

// Paints [x, x + w) x [y, y + h) of the target with a raster operation without a source.
bool PaintPart(const Target &target, int64_t x, int64_t y, int64_t w, int64_t h, DWORD rop, int mode);

// A StretchDIBits call with its DIB open: the call as asked, and its rectangles worked
// out once for each axis, for the plan of the DC's stretch mode to draw. Spans are image
// indices, rows from the top row (0) down.
struct DibDraw {
    int dx = 0, dy = 0, dw = 0, dh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    DWORD rop = 0;
    DeviceContext *dc = nullptr;
    Target target;
    DibFormat format;
    DibSource source;
    int64_t height = 0;
    Span image_x, image_y;                      // the image
    Span src_x;                                 // the source rectangle's columns
    Span from_top;                              // its rows counted from a top-down DIB's top row
    Span asked_y;                               // its rows as the raster operation counts them
    Span src_y;                                 // and those, a source read upwards slid back onto the image
    Span vis_x, vis_y;                          // the part of the source on the image
    Span full_x, full_y;                        // the destination rectangle
    bool mirrored_x = false, mirror_y = false;  // the source and destination extents differ in sign
    bool reverse_x = false;                     // a source walked backwards onto a plain destination
    bool mirror_x = false;                      // mirrored, but not reversed
};

// The plans of the stretch modes draw and answer as StretchDIBits does (the lines, or 0
// with the error set). DrawKeeping is the stretch the other plans end in: one source
// pixel kept of each shrunk group, or with `combine` every pixel of it combined.
int DrawKeeping(DibDraw &draw, bool combine);
int DrawHalftone(DibDraw &draw);

}  // namespace winlayer::gdi
