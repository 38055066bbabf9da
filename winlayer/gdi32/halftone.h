// The HALFTONE stretch mode: every destination pixel blends the source pixels around the
// point it maps to, in place of keeping or combining whole source pixels. StretchSurface
// hands it every stretch in that mode but a copy at own size on both axes.
#pragma once

#include "gdi32/gdi_private.h"

#include <cstdint>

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

}  // namespace winlayer::gdi
