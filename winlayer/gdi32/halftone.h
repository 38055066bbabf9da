// The HALFTONE stretch mode: every destination pixel blends the source pixels around the
// point it maps to, in place of keeping or combining whole source pixels. StretchSurface
// hands it every stretch in that mode but a copy at own size on both axes.
#pragma once

#include "gdi32/gdi_private.h"
#include "gdi32/rowconvert.h"

#include <cstdint>
#include <vector>

namespace winlayer::gdi {

// Draws the source rectangle (surface coordinates, signed extents) onto the destination
// rectangle (logical coordinates of the target) with a raster operation that reads the
// source, as StretchSurface does.
bool HalftoneStretch(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                     int sh, uint8_t code);

// The part of the destination rectangle such a stretch from an image `width` x `height`
// paints, in normal form (logical coordinates): what a raster operation without a source
// paints too. False when it paints nothing.
bool HalftoneReach(int dx, int dy, int dw, int dh, int width, int height, int sx, int sy, int sw, int sh, RECT *reach);

// A draw that decodes only the source pixels a HALFTONE stretch reads runs twice: first
// with a HalftoneReads active on its thread, where HalftoneStretch records the source
// rows and columns it would read (those that reach the surface inside the clip) instead
// of drawing, and StretchSurface, taking any other path, records that it would read
// everything; then, with a HalftoneSparse active, over a source holding only those rows
// and columns, which HalftoneStretch reads through the slots.
struct HalftoneReads {
    std::vector<int> rows, cols;  // in any order, repeated
    bool everything = false;
};
struct HalftoneSparse {
    int width = 0, height = 0;            // the source as the draw sees it
    std::vector<int> row_slot, col_slot;  // its index -> row / column of the source held
};

// Makes `reads` (or `sparse`) active on this thread until the scope ends.
class HalftoneReadsScope {
public:
    explicit HalftoneReadsScope(HalftoneReads *reads);
    ~HalftoneReadsScope();
    HalftoneReadsScope(const HalftoneReadsScope &) = delete;
    HalftoneReadsScope &operator=(const HalftoneReadsScope &) = delete;
};
class HalftoneSparseScope {
public:
    explicit HalftoneSparseScope(const HalftoneSparse *sparse);
    ~HalftoneSparseScope();
    HalftoneSparseScope(const HalftoneSparseScope &) = delete;
    HalftoneSparseScope &operator=(const HalftoneSparseScope &) = delete;
};
// The HalftoneReads active on this thread, or null.
HalftoneReads *ActiveHalftoneReads();

// The blends every HALFTONE stretch runs, over whole rows, so that tests can hold them to
// the rule per channel (a + (b - a) * fraction / 2^shift, halves up; a for shifts below
// 1), each channel of 0x00RRGGBB pixels, the fourth byte dropped. Down: top[i] toward
// bottom[i]. Across: row[first[i]] toward row[second[i]] by fractions[i], the row
// `width` pixels long.
void HalftoneBlendDown(const uint32_t *top, const uint32_t *bottom, int64_t fraction, int shift, size_t n,
                       uint32_t *out);
void HalftoneBlendAcross(const uint32_t *row, int width, const int *first, const int *second, const int64_t *fractions,
                         size_t n, int shift, uint32_t *out);
// For tests: the blends of the best instruction set the processor has, of AVX2 at most,
// or of the baseline. Not thread-safe.
void LimitHalftoneBlend(InstructionSet limit);

}  // namespace winlayer::gdi
