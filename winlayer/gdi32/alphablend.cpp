// AlphaBlend (msimg32 on the platform, a drawing call like the blits, so it lives with
// them): the source blended over the destination with a constant alpha, at own size or
// stretched by keeping the source pixel under each destination pixel's centre. The
// rounding is the platform's, (s a + d (255 - a) + 127) / 255 a channel (probe
// alpha_blend). Per-pixel alpha (AC_SRC_ALPHA) is not implemented and fails.
#include "gdi32/gdi_private.h"

#include <cstdlib>

namespace winlayer::gdi {
namespace {

uint32_t BlendChannel(uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a) + 127) / 255; }

uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= BlendChannel((s >> shift) & 0xFF, (d >> shift) & 0xFF, a) << shift;
    return out;
}

// The source pixel kept for destination offset i of d pixels from s: the one under its centre.
int SourceOffset(int i, int d, int s) { return static_cast<int>((2 * int64_t{i} + 1) * s / (2 * int64_t{d})); }

}  // namespace
}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                       int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    return Entry("AlphaBlend",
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
                     if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 || (ftn.AlphaFormat & AC_SRC_ALPHA) != 0) {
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
                     for (int y = 0; y < hDest; ++y) {
                         const uint32_t *row = source->Row(static_cast<int>(sy) + SourceOffset(y, hDest, hSrc));
                         for (int x = 0; x < wDest; ++x) {
                             uint32_t under = 0;
                             if (!GetTargetPixel(dst, xoriginDest + x, yoriginDest + y, &under)) continue;
                             const uint32_t over = row[sx + SourceOffset(x, wDest, wSrc)] & 0xFFFFFF;
                             PutPixel(dst, xoriginDest + x, yoriginDest + y,
                                      BlendPixel(over, under & 0xFFFFFF, ftn.SourceConstantAlpha));
                         }
                     }
                     return TRUE;
                 });
}
