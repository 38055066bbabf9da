// HALFTONE stretching as the platform draws it: each destination pixel is the blend of
// the two source columns and two source rows around the point it maps to, blended
// across first and rounded, then down and rounded, shrinking and enlarging alike.
#include "gdi32/halftone.h"

#include "common/bands.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace winlayer::gdi {

HalftoneRatio HalftoneRatioOf(int64_t src, int64_t dst) {
    // The ratio as the platform keeps it: src / dst rounded to a 24-bit mantissa,
    // ties to even. mantissa = src * 2^shift / dst with 2^23 <= mantissa < 2^24.
    using Wide = unsigned __int128;
    auto scaled = [&](int shift, Wide *num, Wide *den) {
        *num = shift >= 0 ? Wide(src) << shift : Wide(src);
        *den = shift >= 0 ? Wide(dst) : Wide(dst) << -shift;
    };
    int shift =
        23 + (63 - __builtin_clzll(static_cast<uint64_t>(dst))) - (63 - __builtin_clzll(static_cast<uint64_t>(src)));
    Wide num, den;
    for (;;) {
        scaled(shift, &num, &den);
        const Wide q = num / den;
        if (q < (Wide{1} << 23))
            ++shift;
        else if (q >= (Wide{1} << 24))
            --shift;
        else
            break;
    }
    Wide q = num / den;
    const Wide rem = num % den;
    if (2 * rem > den || (2 * rem == den && (q & 1))) ++q;
    if (q == (Wide{1} << 24)) {
        q >>= 1;
        --shift;
    }
    return HalftoneRatio{static_cast<int64_t>(q), shift};
}

HalftoneTap HalftoneTapOf(const HalftoneRatio &ratio, int64_t src, int64_t d) {
    const __int128 position = __int128{d} * ratio.mantissa;
    HalftoneTap tap;
    __int128 first;
    if (ratio.shift > 0) {
        first = position >> ratio.shift;
        tap.fraction = static_cast<int64_t>(position & ((__int128{1} << ratio.shift) - 1));
    } else {
        first = position << -ratio.shift;
    }
    tap.first = static_cast<int64_t>(std::min<__int128>(first, src - 1));
    tap.second = std::min<int64_t>(tap.first + 1, src - 1);
    return tap;
}

namespace {

// One axis of the draw: the walk indices [src_lo, src_hi) of the source rectangle that
// lie on the image, and the walk indices [dst_lo, dst_hi) of the destination they are
// stretched onto.
struct AxisPlan {
    int64_t src_lo = 0, src_hi = 0, dst_lo = 0, dst_hi = 0;
    HalftoneRatio ratio;
};

// False when no source pixel lies on the image or nothing is left to draw. A source
// reaching past the image is stretched, the part on the image alone, onto the part of
// the destination that the part on the image covers, each end rounded to the nearest.
bool PlanAxis(int pos, int extent, int image, int dst_extent, AxisPlan *plan) {
    const int64_t s = std::abs(int64_t{extent}), d = std::abs(int64_t{dst_extent});
    IndicesInside(pos, extent, image, &plan->src_lo, &plan->src_hi);
    if (plan->src_lo >= plan->src_hi) return false;
    auto scale = [&](int64_t cut) { return static_cast<int64_t>((__int128{cut} * d + s / 2) / s); };
    plan->dst_lo = scale(plan->src_lo);
    plan->dst_hi = d - scale(s - plan->src_hi);
    if (plan->dst_lo >= plan->dst_hi) return false;
    plan->ratio = HalftoneRatioOf(plan->src_hi - plan->src_lo, plan->dst_hi - plan->dst_lo);
    return true;
}

// A source pixel's neighbours along one axis for destination walk index i, as image
// coordinates.
struct Taps {
    std::vector<int> first, second;
    std::vector<int64_t> fraction;
};

void TapsOf(const AxisPlan &plan, int pos, int extent, int64_t i0, int64_t i1, Taps *taps) {
    const auto n = static_cast<size_t>(i1 - i0);
    taps->first.resize(n);
    taps->second.resize(n);
    taps->fraction.resize(n);
    const int64_t visible = plan.src_hi - plan.src_lo;
    const int step = Step(extent);
    for (int64_t i = i0; i < i1; ++i) {
        const HalftoneTap t = HalftoneTapOf(plan.ratio, visible, i - plan.dst_lo);
        const size_t k = static_cast<size_t>(i - i0);
        taps->first[k] = static_cast<int>(pos + (plan.src_lo + t.first) * step);
        taps->second[k] = static_cast<int>(pos + (plan.src_lo + t.second) * step);
        taps->fraction[k] = t.fraction;
    }
}

// The parts [left, right) of surface row y inside the target's clip and surface, in order.
void ClipSpans(const Target &target, int64_t y, std::vector<std::pair<int64_t, int64_t>> *spans) {
    spans->clear();
    for (const RECT &r : target.clip) {
        if (y < r.top || y >= r.bottom) continue;
        const int64_t left = std::max<int64_t>(r.left, 0), right = std::min<int64_t>(r.right, target.surface->width);
        if (left < right) spans->emplace_back(left, right);
    }
    std::sort(spans->begin(), spans->end());
    size_t n = 0;
    for (size_t k = 0; k < spans->size(); ++k) {
        if (n > 0 && (*spans)[k].first <= (*spans)[n - 1].second)
            (*spans)[n - 1].second = std::max((*spans)[n - 1].second, (*spans)[k].second);
        else
            (*spans)[n++] = (*spans)[k];
    }
    spans->resize(n);
}

inline uint32_t BlendPixel(uint32_t a, uint32_t b, int64_t fraction, int shift) {
    if (fraction == 0) return a & 0xFFFFFF;
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
        const int va = static_cast<int>((a >> c) & 0xFF), vb = static_cast<int>((b >> c) & 0xFF);
        out |= static_cast<uint32_t>(HalftoneBlend(va, vb, fraction, shift)) << c;
    }
    return out;
}

}  // namespace

bool HalftoneStretch(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                     int sh, uint8_t code) {
    if (!dst.surface) return false;
    AxisPlan xplan, yplan;
    if (!PlanAxis(sx, sw, src.width, dw, &xplan) || !PlanAxis(sy, sh, src.height, dh, &yplan)) return true;

    // The destination walk indices on the surface, within the drawn part.
    const int64_t base_x = int64_t{dx} + dst.origin.x, base_y = int64_t{dy} + dst.origin.y;
    int64_t i0, i1, j0, j1;
    IndicesInside(base_x, dw, dst.surface->width, &i0, &i1);
    IndicesInside(base_y, dh, dst.surface->height, &j0, &j1);
    i0 = std::max(i0, xplan.dst_lo);
    i1 = std::min(i1, xplan.dst_hi);
    j0 = std::max(j0, yplan.dst_lo);
    j1 = std::min(j1, yplan.dst_hi);
    if (i0 >= i1 || j0 >= j1) return true;
    const int xstep = Step(dw), ystep = Step(dh);

    Taps columns, rows;
    TapsOf(xplan, sx, sw, i0, i1, &columns);
    TapsOf(yplan, sy, sh, j0, j1, &rows);
    const uint32_t pattern = TargetColor(dst, dst.pattern);
    const int xshift = xplan.ratio.shift, yshift = yplan.ratio.shift;
    const auto width = static_cast<size_t>(i1 - i0);

    ForRowBands(static_cast<int>(j1 - j0), (j1 - j0) * (i1 - i0), kStretchBandPixels, [&](int first, int last) {
        // The source rows blended across, the two last made, by image row.
        std::vector<uint32_t> across[2] = {std::vector<uint32_t>(width), std::vector<uint32_t>(width)};
        int made[2] = {-1, -1};
        int oldest = 0;
        auto row_across = [&](int y) -> const uint32_t * {
            for (int k = 0; k < 2; ++k)
                if (made[k] == y) {
                    oldest = 1 - k;
                    return across[k].data();
                }
            const int k = oldest;
            oldest = 1 - k;
            made[k] = y;
            const uint32_t *from = src.Row(y);
            uint32_t *out = across[k].data();
            for (size_t i = 0; i < width; ++i)
                out[i] = BlendPixel(from[columns.first[i]], from[columns.second[i]], columns.fraction[i], xshift);
            return out;
        };
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (int64_t j = j0 + first; j < j0 + last; ++j) {
            const size_t r = static_cast<size_t>(j - j0);
            const int64_t y = base_y + j * ystep;
            ClipSpans(dst, y, &spans);
            if (spans.empty()) continue;
            const uint32_t *top = row_across(rows.first[r]);
            const uint32_t *bottom = rows.second[r] == rows.first[r] ? top : row_across(rows.second[r]);
            const int64_t fy = rows.fraction[r];
            uint32_t *out = dst.surface->Row(static_cast<int>(y));
            for (const auto &[left, right] : spans) {
                // The walk indices whose pixels lie in [left, right).
                int64_t a = xstep > 0 ? left - base_x : base_x - right + 1;
                int64_t b = xstep > 0 ? right - base_x : base_x - left + 1;
                a = std::max(a, i0);
                b = std::min(b, i1);
                for (int64_t i = a; i < b; ++i) {
                    const size_t k = static_cast<size_t>(i - i0);
                    const uint32_t s = TargetColor(dst, BlendPixel(top[k], bottom[k], fy, yshift));
                    uint32_t &d = out[base_x + i * xstep];
                    d = code == RopCode(SRCCOPY) ? s : ApplyRop(code, pattern, s, d, dst);
                }
            }
        }
    });
    return true;
}

}  // namespace winlayer::gdi
