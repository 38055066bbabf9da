// AlphaBlend (msimg32 on the platform, a drawing call like the blits, so it lives with
// them): the source blended over the destination with a constant alpha, each of the four
// bytes as (s a + d (255 - a) + 127) / 255 (probe alpha_blend), or with the source's
// premultiplied per-pixel alpha (AC_SRC_ALPHA) scaled by the constant one (probe
// alpha_pixels). A stretch keeps source pixels as StretchBlt does in COLORONCOLOR.
#include "gdi32/gdi_private.h"

#include <algorithm>
#include <cstdlib>

namespace winlayer::gdi {
namespace {

uint32_t BlendChannel(uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a) + 127) / 255; }

uint32_t Scale(uint32_t v, uint32_t a) { return (v * a + 127) / 255; }

uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= BlendChannel((s >> shift) & 0xFF, (d >> shift) & 0xFF, a) << shift;
    return out;
}

// Per-pixel alpha: each byte s c / 255 + d (255 - a c / 255) / 255, rounded apart. A
// source byte above its alpha (not premultiplied) gives a sum past 255, whose ninth bit
// the platform ORs into the byte above, and the alpha byte's drops out.
uint32_t BlendPremultiplied(uint32_t s, uint32_t d, uint32_t constant) {
    const uint32_t a = Scale(s >> 24, constant);
    uint64_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= uint64_t{Scale((s >> shift) & 0xFF, constant) + Scale((d >> shift) & 0xFF, 255 - a)} << shift;
    return static_cast<uint32_t>(out);
}

// The source pixel kept for destination offset i of d pixels from s, as StretchBlt keeps
// them in COLORONCOLOR: enlarging, the nearest, ties going down; shrinking, of the source
// pixels whose centres fall on it, the last along x and the first along y.
int SourceOffset(int i, int d, int s, bool along_x) {
    const int64_t di = i, dd = d, ss = s;
    if (d >= s) return static_cast<int>(((2 * di + 1) * ss + 2 * dd - 1) / (2 * dd) - 1);
    if (along_x) return static_cast<int>((2 * ss * (di + 1) - dd) / (2 * dd));
    const int64_t n = 2 * ss * di - dd;
    return static_cast<int>((n >= 0 ? n / (2 * dd) : -((-n + 2 * dd - 1) / (2 * dd))) + 1);
}

}  // namespace
}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                       int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    return Entry(
        "AlphaBlend",
        {hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc,
         ftn.SourceConstantAlpha},
        [&]() -> BOOL {
            DeviceContext *dst_dc = LookupDC(hdcDest);
            DeviceContext *src_dc = LookupDC(hdcSrc);
            Target dst, src;
            if (!dst_dc || !src_dc || !ResolveTarget(dst_dc, &dst) || !ResolveTarget(src_dc, &src)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            // The platform lets other BlendOp and BlendFlags values and unknown formats pass.
            if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            // The source must lie on its surface.
            const int64_t sx = int64_t{xoriginSrc} + src.origin.x, sy = int64_t{yoriginSrc} + src.origin.y;
            if (sx < 0 || sy < 0 || sx + wSrc > src.surface->width || sy + hSrc > src.surface->height) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
            // Blending onto the surface being read: read from a snapshot.
            Surface snapshot;
            const Surface *source = src.surface;
            if (source == dst.surface) {
                snapshot = *source;
                source = &snapshot;
            }
            // Only the destination pixels on its surface are visited: an extent may run to
            // INT_MAX, and a coordinate plus an offset may not overflow.
            const int64_t ox = int64_t{xoriginDest} + dst.origin.x, oy = int64_t{yoriginDest} + dst.origin.y;
            const int64_t x_lo = std::max<int64_t>(0, -ox), x_hi = std::min<int64_t>(wDest, dst.surface->width - ox);
            const int64_t y_lo = std::max<int64_t>(0, -oy), y_hi = std::min<int64_t>(hDest, dst.surface->height - oy);
            for (int64_t y = y_lo; y < y_hi; ++y) {
                const uint32_t *row =
                    source->Row(static_cast<int>(sy) + SourceOffset(static_cast<int>(y), hDest, hSrc, false));
                const int dy = static_cast<int>(oy + y - dst.origin.y);
                for (int64_t x = x_lo; x < x_hi; ++x) {
                    const int dx = static_cast<int>(ox + x - dst.origin.x);
                    uint32_t under = 0;
                    if (!GetTargetPixel(dst, dx, dy, &under)) continue;
                    const uint32_t over = row[sx + SourceOffset(static_cast<int>(x), wDest, wSrc, true)];
                    PutPixel(dst, dx, dy,
                             (ftn.AlphaFormat & AC_SRC_ALPHA) ? BlendPremultiplied(over, under, ftn.SourceConstantAlpha)
                                                              : BlendPixel(over, under, ftn.SourceConstantAlpha));
                }
            }
            return TRUE;
        });
}
