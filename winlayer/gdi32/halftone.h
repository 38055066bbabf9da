// The HALFTONE stretch mode: every destination pixel blends the source pixels around the
// point it maps to, in place of keeping or combining whole source pixels. StretchSurface
// hands it every stretch in that mode; the tests' plain reference checks it.
#pragma once

#include "gdi32/gdi_private.h"

#include <cstdint>

namespace winlayer::gdi {

// Draws the source rectangle (surface coordinates, signed extents) onto the destination
// rectangle (logical coordinates of the target) with a raster operation that reads the
// source, as StretchSurface does.
bool HalftoneStretch(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                     int sh, uint8_t code);

// One axis of a halftone stretch, exposed for the tests. The source extent S is stepped
// through at the single-precision ratio S / D the platform uses: destination index d
// lies at source position d * ratio, between source indices `first` and `second`
// (clamped to S - 1), `fraction` / 2^`shift` of the way from the first to the second.
struct HalftoneRatio {
    int64_t mantissa = 0;  // ratio = mantissa / 2^shift, mantissa < 2^24
    int shift = 0;         // may be negative for ratios of 2^24 and more
};
HalftoneRatio HalftoneRatioOf(int64_t src, int64_t dst);

struct HalftoneTap {
    int64_t first = 0, second = 0;
    int64_t fraction = 0;
};
HalftoneTap HalftoneTapOf(const HalftoneRatio &ratio, int64_t src, int64_t d);

// a + (b - a) * fraction / 2^shift, rounded to nearest with halves going up.
inline int HalftoneBlend(int a, int b, int64_t fraction, int shift) {
    if (shift <= 0) return a;
    return a + static_cast<int>(((b - a) * fraction + (int64_t{1} << (shift - 1))) >> shift);
}

}  // namespace winlayer::gdi
