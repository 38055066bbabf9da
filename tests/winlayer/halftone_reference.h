// HALFTONE written out from the rule Wine's answers follow (probes/halftone_*.txt), one
// destination pixel at a time in the x87 arithmetic Wine's code runs in, as a check of
// the layer's integer version. Needs a long double of 64 bits of mantissa.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "gdi32/gdi_private.h"
#include "gdi32/stretch.h"

namespace reference {

inline constexpr bool kHalftoneReference = std::numeric_limits<long double>::digits >= 64;

// One axis in normal form: the image indices [lo, hi) of the source walked, the
// destination offsets [dlo, dhi) drawn, whether the source is walked from its far end,
// the single-precision ratio of the two, and the offset the platform paints from past
// the image's row (-1: none; the layer repeats the walk's last pixel there).
struct HalftoneAxis {
    int64_t lo = 0, hi = 0, dlo = 0, dhi = 0;
    bool reversed = false;
    float ratio = 0;
    int64_t outside = -1;
};

inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b; }  // a >= 0, b > 0
inline int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

inline bool HalftoneAxisOf(int pos, int extent, int image, int dst_extent, HalftoneAxis *axis) {
    const int64_t s = std::abs(int64_t{extent}), d = std::abs(int64_t{dst_extent});
    const int64_t start = extent > 0 ? pos : int64_t{pos} + extent + 1;
    axis->lo = std::max<int64_t>(start, 0);
    axis->hi = std::min<int64_t>(start + s, image);
    axis->outside = -1;
    if (axis->lo >= axis->hi) return false;
    const int64_t near = axis->lo - start, far = start + s - axis->hi;
    // The plain draw's cut ends of the destination: one pixel more at the near end than
    // at the far one.
    auto plain = [&](int64_t near_cut, int64_t far_cut, int64_t *a, int64_t *b) {
        *a = near_cut > 0 ? std::max<int64_t>(0, FloorDiv(near_cut * d, s) - 1) : 0;
        *b = far_cut > 0 ? std::min<int64_t>(d, FloorDiv((s - far_cut) * d, s) + 1) : d;
    };
    int64_t spread_less = 0;
    if (extent > 0) {
        axis->reversed = dst_extent < 0;
        plain(near, far, &axis->dlo, &axis->dhi);
    } else if (dst_extent < 0) {
        // Read backwards onto a mirrored destination: the normal form walked forwards.
        axis->reversed = false;
        axis->dlo = near > 0 ? std::max<int64_t>(0, CeilDiv(near * d, s) - 2) : 0;
        axis->dhi = d - FloorDiv(far * d, s);
    } else {
        // Read backwards onto a plain destination: the plain rule applied to the source as
        // walked (its far cut first), which one column past the far end only is drawn as
        // it falls, the mirror image of the plain draw; otherwise that range is turned
        // about within the destination, the walk still starting at its left.
        axis->reversed = true;
        int64_t a, b;
        plain(far, near, &a, &b);
        if (near == 0 && far <= 1) {
            axis->dlo = a, axis->dhi = b;
        } else {
            axis->dlo = d - b, axis->dhi = d - a;
            // Spread over one pixel fewer when the source reaches past its near end and no
            // whole destination pixel lies past its far one, or the other way about; then
            // from past the near end the walk ends two before the source under the first
            // pixel drawn.
            if ((near > 0) == (far * d < s)) {
                spread_less = 1;
                axis->outside = axis->dhi - 1;
                if (near > 0)
                    axis->lo = std::min(std::max(axis->lo, start + CeilDiv((axis->dlo + 1) * s, d) - 2), axis->hi - 1);
            }
        }
    }
    if (axis->dlo >= axis->dhi) return false;
    const int64_t spread = std::max<int64_t>(1, axis->dhi - axis->dlo - spread_less);
    axis->ratio = static_cast<float>(static_cast<long double>(axis->hi - axis->lo) / spread);
    return true;
}

// Offset d's position past the first source pixel: across, offset times ratio; down, a
// running sum whose stored value is a float while the sum in hand is not, unless the
// first row on the surface lies more than 2^24 rows down: then offset times ratio too.
inline long double ColumnPosition(const HalftoneAxis &axis, int64_t d) {
    return static_cast<long double>(d - axis.dlo) * axis.ratio;
}
struct RowWalk {
    const HalftoneAxis &axis;
    bool running;
    int64_t at;
    long double start, position;
    float stored;
    RowWalk(const HalftoneAxis &a, int64_t first_shown)
        : axis(a),
          running(first_shown - a.dlo <= (int64_t{1} << 24)),
          at(a.dlo),
          start(static_cast<long double>(a.reversed ? a.hi - 1 : a.lo)),
          position(start),
          stored(static_cast<float>(start)) {}
    // Rows are asked for in order.
    long double Position(int64_t d) {
        if (!running) {
            const long double step = static_cast<long double>(d - axis.dlo) * axis.ratio;
            return step;
        }
        for (; at < d; ++at) {
            position = axis.reversed ? stored - static_cast<long double>(axis.ratio)
                                     : stored + static_cast<long double>(axis.ratio);
            stored = static_cast<float>(position);
        }
        return axis.reversed ? start - position : position - start;
    }
};

// The two image indices around a position and the weight of the second.
inline void Around(const HalftoneAxis &axis, long double position, int64_t *a, int64_t *b, long double *weight) {
    const int64_t visible = axis.hi - axis.lo;
    const auto whole = static_cast<int64_t>(std::floor(position));
    const int64_t first = std::min(whole, visible - 1), second = std::min(first + 1, visible - 1);
    *weight = whole < visible ? position - whole : 0;
    *a = axis.reversed ? axis.hi - 1 - first : axis.lo + first;
    *b = axis.reversed ? axis.hi - 1 - second : axis.lo + second;
}

inline uint32_t Blend(uint32_t p, uint32_t q, long double weight) {
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
        const long double a = (p >> c) & 0xFF, b = (q >> c) & 0xFF;
        out |= static_cast<uint32_t>(std::floor(a + (b - a) * weight + 0.5L)) << c;
    }
    return out;
}

// HALFTONE for a source-reading raster operation, the rectangles not both at their own
// size (that is a plain copy).
inline bool HalftoneStretch(const winlayer::gdi::Target &dst, int dx, int dy, int dw, int dh,
                            const winlayer::Surface &src, int sx, int sy, int sw, int sh, DWORD rop) {
    using namespace winlayer::gdi;
    if (!dst.surface) return false;
    HalftoneAxis xa, ya;
    if (!HalftoneAxisOf(sx, sw, src.width, dw, &xa) || !HalftoneAxisOf(sy, sh, src.height, dh, &ya)) return true;
    const int64_t left = dw > 0 ? dx : int64_t{dx} + dw + 1, top = dh > 0 ? dy : int64_t{dy} + dh + 1;
    const uint8_t code = RopCode(rop);
    const uint32_t p = TargetColor(dst, dst.pattern);
    RowWalk rows(ya, std::max(ya.dlo, -(top + dst.origin.y)));
    for (int64_t j = std::max(ya.dlo, -(top + dst.origin.y)); j < ya.dhi; ++j) {
        const int64_t y = top + j + dst.origin.y;
        if (y >= dst.surface->height) break;
        int64_t r0, r1;
        long double fy;
        Around(ya, rows.Position(j), &r0, &r1, &fy);
        const int64_t i0 = std::max(xa.dlo, -(left + dst.origin.x));
        const int64_t i1 = std::min(xa.dhi, dst.surface->width - (left + dst.origin.x));
        for (int64_t i = i0; i < i1; ++i) {
            const int64_t x = left + i + dst.origin.x;
            const bool visible = std::any_of(dst.clip.begin(), dst.clip.end(), [&](const RECT &c) {
                return x >= c.left && x < c.right && y >= c.top && y < c.bottom;
            });
            if (!visible) continue;
            int64_t c0, c1;
            long double fx;
            Around(xa, ColumnPosition(xa, i), &c0, &c1, &fx);
            const uint32_t *row0 = src.Row(static_cast<int>(r0)), *row1 = src.Row(static_cast<int>(r1));
            const uint32_t top_blend = Blend(row0[c0], row0[c1], fx), bottom_blend = Blend(row1[c0], row1[c1], fx);
            const uint32_t s = TargetColor(dst, Blend(top_blend, bottom_blend, fy));
            uint32_t &d = dst.surface->Row(static_cast<int>(y))[x];
            d = ApplyRop(code, p, s, d, dst);
        }
    }
    return true;
}

}  // namespace reference
