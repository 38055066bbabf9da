// HALFTONE stretching as the platform draws it: each destination pixel is the blend of
// the two source columns and two source rows around the point it maps to, blended
// across first and rounded, then down and rounded, shrinking and enlarging alike. This
// file plans a stretch and walks its rows; halftoneblend.cpp blends them.
#include "gdi32/halftone.h"
#include "gdi32/halftoneblend.h"

#include "common/bands.h"
#include "gdi32/kept.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <utility>
#include <vector>

namespace winlayer::gdi {
namespace {

// The single-precision ratio S / D the platform steps through a source extent with.
struct HalftoneRatio {
    int64_t mantissa = 0;  // ratio = mantissa / 2^shift, mantissa < 2^24
    int shift = 0;         // may be negative for ratios of 2^24 and more
};

// Two neighbouring source indices and the fraction / 2^shift of the way from the first
// to the second.
struct HalftoneTap {
    int64_t first = 0, second = 0;
    int64_t fraction = 0;
};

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

// Destination offset d lies at d * ratio past the first of src source indices, exactly;
// the indices are clamped to src - 1.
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

// Rounds a multiple of 2^-units to the 24 significant bits of a float, ties to even,
// as a stored float keeps it.
__int128 RoundToFloat(__int128 value) {
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? -value : value;
    int bits = 0;
    for (unsigned __int128 m = magnitude; m; m >>= 1) ++bits;
    if (bits > 24) {
        const int drop = bits - 24;
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
        const unsigned __int128 rest = magnitude & ((half << 1) - 1);
        magnitude >>= drop;
        if (rest > half || (rest == half && (magnitude & 1))) ++magnitude;
        magnitude <<= drop;
    }
    const auto rounded = static_cast<__int128>(magnitude);
    return negative ? -rounded : rounded;
}

// One axis of the draw, in the rectangles' normal form (positive extents): the image
// indices [src_lo, src_hi) of the source that lie on the image, the offsets [dst_lo,
// dst_hi) of the destination they are stretched onto, whether the source is walked
// from its far end, and the ratio that spreads them over the destination.
struct AxisPlan {
    int64_t src_lo = 0, src_hi = 0, dst_lo = 0, dst_hi = 0;
    bool reversed = false;
    HalftoneRatio ratio;
};

// False when no source pixel lies on the image or nothing is left to draw. `backwards`
// and `mirrored` are the signs of the source and destination extents. A source reaching
// past the image puts its part on the image where the platform does (near and far are
// the source pixels past the image's low and high ends, S the source's extent, D the
// destination's; probes/halftone_geometry.txt, halftone_backwards.txt):
// - read forwards, the destination is cut at floor(near * D / S) - 1 from the near end
//   and after floor((S - far) * D / S) from the far end, at the plain draw's place when
//   mirrored too, and the part on the image stretched onto what is left;
// - read backwards onto a mirrored destination, walked forwards from ceil(near * D / S)
//   - 2 to D - floor(far * D / S);
// - read backwards one pixel past the high end only, the mirror image of the plain draw:
//   walked from floor(D / S) - 1 to the end;
// - read backwards otherwise, at the plain draw's place: walked from ceil(near * D / S)
//   - 1 to the end, or to D - floor(far * D / S) + 1 where that is short of it. Where the
//   source reaches past its low end and no whole destination pixel lies past its high
//   one, or only past its high end and one does, the part on the image is spread over
//   all but the last of those pixels; the platform reads that last one from beyond the
//   image's row (a value that changes from run to run), the layer repeats the walk's
//   last pixel there.
bool PlanAxis(int64_t pos, int64_t extent, int64_t image, int64_t dst, bool backwards, bool mirrored, AxisPlan *plan) {
    plan->src_lo = std::max<int64_t>(pos, 0);
    plan->src_hi = std::min<int64_t>(pos + extent, image);
    if (plan->src_lo >= plan->src_hi) return false;
    const int64_t near_cut = plan->src_lo - pos, far_cut = pos + extent - plan->src_hi;
    auto at = [&](int64_t cut) { return static_cast<int64_t>(__int128{cut} * dst / extent); };
    auto above = [&](int64_t cut) { return static_cast<int64_t>((__int128{cut} * dst + extent - 1) / extent); };
    int64_t spread = 0;  // destination pixels the part on the image is spread over
    if (!backwards) {
        plan->reversed = mirrored;
        plan->dst_lo = near_cut > 0 ? std::max<int64_t>(0, at(near_cut) - 1) : 0;
        plan->dst_hi = far_cut > 0 ? std::min<int64_t>(dst, at(extent - far_cut) + 1) : dst;
    } else if (mirrored) {
        plan->reversed = false;
        plan->dst_lo = near_cut > 0 ? std::max<int64_t>(0, above(near_cut) - 2) : 0;
        plan->dst_hi = dst - at(far_cut);
    } else if (near_cut == 0 && far_cut <= 1) {
        plan->reversed = true;
        plan->dst_lo = far_cut > 0 ? std::max<int64_t>(0, at(far_cut) - 1) : 0;
        plan->dst_hi = dst;
    } else {
        plan->reversed = true;
        plan->dst_lo = near_cut > 0 ? above(near_cut) - 1 : 0;
        const bool to_end = at(far_cut) == 0;
        plan->dst_hi = to_end ? dst : dst - at(far_cut) + 1;
        const bool short_by_one = near_cut > 0 ? to_end : !to_end;
        spread = std::max<int64_t>(1, plan->dst_hi - plan->dst_lo - (short_by_one ? 1 : 0));
        // Past the low end so, the walk stops two source pixels before the end of the part
        // under the first destination pixel drawn, leaving out the image pixels before it.
        if (near_cut > 0 && short_by_one) {
            const auto under = static_cast<int64_t>((__int128{plan->dst_lo + 1} * extent + dst - 1) / dst);
            plan->src_lo = std::clamp(pos + under - 2, plan->src_lo, plan->src_hi - 1);
        }
    }
    if (plan->dst_lo >= plan->dst_hi) return false;
    if (spread == 0) spread = plan->dst_hi - plan->dst_lo;
    plan->ratio = HalftoneRatioOf(plan->src_hi - plan->src_lo, spread);
    return true;
}

// The two image indices and the fraction between them of each destination offset in
// [d0, d1) of an axis.
struct Taps {
    std::vector<int> first, second;
    std::vector<int64_t> fraction;
    int shift = 0;
    void Resize(size_t n) {
        first.resize(n);
        second.resize(n);
        fraction.resize(n);
    }
    void Set(size_t k, const AxisPlan &plan, const HalftoneTap &t) {
        first[k] = static_cast<int>(plan.reversed ? plan.src_hi - 1 - t.first : plan.src_lo + t.first);
        second[k] = static_cast<int>(plan.reversed ? plan.src_hi - 1 - t.second : plan.src_lo + t.second);
        fraction[k] = t.fraction;
    }
};

// Across, every destination column's position is its offset times the ratio, exactly.
void ColumnTaps(const AxisPlan &plan, int64_t d0, int64_t d1, Taps *taps) {
    taps->Resize(static_cast<size_t>(d1 - d0));
    taps->shift = plan.ratio.shift;
    const int64_t visible = plan.src_hi - plan.src_lo;
    for (int64_t d = d0; d < d1; ++d)
        taps->Set(static_cast<size_t>(d - d0), plan, HalftoneTapOf(plan.ratio, visible, d - plan.dst_lo));
}

// Down, the position is a running sum in image coordinates: each row adds the ratio to
// the previous row's position as a float holds it (rounded to 24 bits), and uses the sum
// before that rounding, as the platform's floating-point code leaves it. A destination
// starting more than kRunningRows rows above the surface takes the exact products of
// offset and ratio instead, so that no draw walks billions of rows it does not show.
constexpr int64_t kRunningRows = int64_t{1} << 24;

void RowTaps(const AxisPlan &plan, int64_t d0, int64_t d1, Taps *taps) {
    taps->Resize(static_cast<size_t>(d1 - d0));
    const int units = std::max(plan.ratio.shift, 0);
    taps->shift = units;
    const __int128 step = __int128{plan.ratio.mantissa} << std::max(-plan.ratio.shift, 0);
    const __int128 start = __int128{plan.reversed ? plan.src_hi - 1 : plan.src_lo} << units;
    const int64_t visible = plan.src_hi - plan.src_lo;
    const bool running = d0 - plan.dst_lo <= kRunningRows;
    __int128 stored = start;
    for (int64_t d = running ? plan.dst_lo : d0; d < d1; ++d) {
        __int128 position;
        if (!running)
            position = plan.reversed ? start - (d - plan.dst_lo) * step : start + (d - plan.dst_lo) * step;
        else if (d == plan.dst_lo)
            position = start;
        else
            position = plan.reversed ? stored - step : stored + step;
        stored = RoundToFloat(position);
        if (d < d0) continue;
        const __int128 offset = plan.reversed ? start - position : position - start;
        HalftoneTap t;
        const __int128 whole = offset >> units;
        t.first = static_cast<int64_t>(std::min<__int128>(whole, visible - 1));
        t.second = std::min<int64_t>(t.first + 1, visible - 1);
        t.fraction = whole < visible ? static_cast<int64_t>(offset & ((__int128{1} << units) - 1)) : 0;
        taps->Set(static_cast<size_t>(d - d0), plan, t);
    }
}

// A position and signed extent in normal form: the lowest index and the count.
void Normal(int64_t pos, int64_t extent, int64_t *lo, int64_t *count) {
    const Span span = SpanOf(pos, extent);
    *lo = span.lo;
    *count = span.size();
}

// Both axes of a draw: the rectangles in normal form, the destination's lowest corner in
// `dst_x`, `dst_y`; false when nothing is drawn.
bool PlanDraw(int dx, int dy, int dw, int dh, int64_t width, int64_t height, int sx, int sy, int sw, int sh,
              int64_t *dst_x, int64_t *dst_y, AxisPlan *xplan, AxisPlan *yplan) {
    int64_t src_x, src_w, src_y, src_h, dst_w, dst_h;
    Normal(sx, sw, &src_x, &src_w);
    Normal(sy, sh, &src_y, &src_h);
    Normal(dx, dw, dst_x, &dst_w);
    Normal(dy, dh, dst_y, &dst_h);
    return PlanAxis(src_x, src_w, width, dst_w, sw < 0, dw < 0, xplan) &&
           PlanAxis(src_y, src_h, height, dst_h, sh < 0, dh < 0, yplan);
}

}  // namespace

namespace {
thread_local HalftoneReads *t_reads = nullptr;
thread_local const HalftoneSparse *t_sparse = nullptr;
}  // namespace

HalftoneReadsScope::HalftoneReadsScope(HalftoneReads *reads) { t_reads = reads; }
HalftoneReadsScope::~HalftoneReadsScope() { t_reads = nullptr; }
HalftoneSparseScope::HalftoneSparseScope(const HalftoneSparse *sparse) { t_sparse = sparse; }
HalftoneSparseScope::~HalftoneSparseScope() { t_sparse = nullptr; }
HalftoneReads *ActiveHalftoneReads() { return t_reads; }

bool HalftoneReach(int dx, int dy, int dw, int dh, int width, int height, int sx, int sy, int sw, int sh, RECT *reach) {
    int64_t dst_x, dst_y;
    AxisPlan xplan, yplan;
    if (!PlanDraw(dx, dy, dw, dh, width, height, sx, sy, sw, sh, &dst_x, &dst_y, &xplan, &yplan)) return false;
    // Logical coordinates past an int's range are never on a surface.
    auto fit = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    *reach = RECT{fit(dst_x + xplan.dst_lo), fit(dst_y + yplan.dst_lo), fit(dst_x + xplan.dst_hi),
                  fit(dst_y + yplan.dst_hi)};
    return reach->left < reach->right && reach->top < reach->bottom;
}

namespace {

// One stretch worked out before any row is drawn: the destination offsets on the surface
// [i0, i1) x [j0, j1) past (base_x, base_y), the taps of every column and row, and the
// columns as the blend across reads them.
struct HalftoneWalk {
    const Target &dst;
    const Surface &src;
    const HalftoneSparse *sparse;
    uint8_t code;
    int64_t base_x = 0, base_y = 0, i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    Taps columns{}, rows{};
    AcrossColumns across{};
    bool wide = false;  // rows blended across kept widened: both ways in words
    bool copy = false;  // the blend as it stands
    uint32_t pattern = 0;

    size_t Width() const { return static_cast<size_t>(i1 - i0); }
    const uint32_t *SourceRow(int y) const { return src.Row(sparse ? sparse->row_slot[static_cast<size_t>(y)] : y); }
};

// The source rows and columns the stretch reads for the rows that reach the surface
// inside the clip.
void RecordReads(const HalftoneWalk &walk, HalftoneReads *reads) {
    reads->cols.insert(reads->cols.end(), walk.columns.first.begin(), walk.columns.first.end());
    reads->cols.insert(reads->cols.end(), walk.columns.second.begin(), walk.columns.second.end());
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (int64_t j = walk.j0; j < walk.j1; ++j) {
        VisibleSpans(walk.dst, walk.base_y + j, &spans);
        if (spans.empty()) continue;
        reads->rows.push_back(walk.rows.first[static_cast<size_t>(j - walk.j0)]);
        reads->rows.push_back(walk.rows.second[static_cast<size_t>(j - walk.j0)]);
    }
}

// Source rows blended across, the two last made kept by image row: the rows down blend
// neighbouring pairs, which repeat from one destination row to the next. Packed pixels,
// or channels widened where the walk blends in words both ways.
class AcrossRows {
public:
    explicit AcrossRows(const HalftoneWalk &walk)
        : walk_(walk),
          across_{std::vector<uint32_t>(walk.Width() * (walk.wide ? kWide : 1)),
                  std::vector<uint32_t>(walk.Width() * (walk.wide ? kWide : 1))} {}

    const uint32_t *Row(int y) {
        for (int k = 0; k < 2; ++k)
            if (made_[k] == y) {
                oldest_ = 1 - k;
                return across_[k].data();
            }
        const int k = oldest_;
        oldest_ = 1 - k;
        made_[k] = y;
        Blend(walk_.SourceRow(y), across_[k].data());
        return across_[k].data();
    }

    // Where the walk is widened and the second row `y1` is not made: makes the first if
    // need be, then blends the second across and down into out (the whole drawn width) in
    // one pass, keeping it only where `keep`. False otherwise.
    bool BlendNewBottom(int y0, int y1, int64_t fraction, bool keep, uint32_t *out) {
        if (!walk_.wide || !WordsBlend(walk_.across.shift) || !WordsBlend(walk_.rows.shift) || y0 == y1 ||
            y1 == made_[0] || y1 == made_[1])
            return false;
        const auto *top = reinterpret_cast<const int32_t *>(Row(y0));
        const int k = made_[0] == y0 ? 1 : 0;
        made_[k] = keep ? y1 : -1;
        oldest_ = 1 - k;
        walk_.across.BlendWideDown(BottomRow{walk_.SourceRow(y1), top, static_cast<int32_t>(fraction), walk_.rows.shift,
                                             keep ? reinterpret_cast<int32_t *>(across_[k].data()) : nullptr, out});
        return true;
    }

private:
    void Blend(const uint32_t *from, uint32_t *out) {
        if (walk_.wide)
            walk_.across.BlendWide(from, reinterpret_cast<int32_t *>(out));
        else
            walk_.across.Blend(from, out);
    }

    const HalftoneWalk &walk_;
    std::vector<uint32_t> across_[2];
    int made_[2] = {-1, -1};
    int oldest_ = 0;
};

// Destination offsets [a, b) of surface row `out`: rows `top` and `bottom` (blended
// across) blended down by `fy`, then combined with what is there.
void BlendSpan(const HalftoneWalk &walk, int64_t a, int64_t b, const uint32_t *top, const uint32_t *bottom, int64_t fy,
               uint32_t *out) {
    const int shift = walk.rows.shift;
    if (walk.wide && b > a) {
        const size_t k = kWide * static_cast<size_t>(a - walk.i0);
        const auto *t = reinterpret_cast<const int32_t *>(top) + k, *u = reinterpret_cast<const int32_t *>(bottom) + k;
        if (WordsBlend(shift))
            Kernels().down_wide(t, u, static_cast<int32_t>(fy), static_cast<size_t>(b - a), shift,
                                out + walk.base_x + a);
        else
            Kernels().down_wide_real(t, u, fy, static_cast<size_t>(b - a), shift, out + walk.base_x + a);
        return;
    }
    if (walk.copy && LanesBlend(shift) && b > a) {
        const size_t k = static_cast<size_t>(a - walk.i0);
        BlendDown(top + k, bottom + k, fy, static_cast<size_t>(b - a), shift, out + walk.base_x + a);
        return;
    }
    if (walk.copy) {
        for (int64_t i = a; i < b; ++i) {
            const size_t k = static_cast<size_t>(i - walk.i0);
            out[walk.base_x + i] = BlendPixel(top[k], bottom[k], fy, shift);
        }
        return;
    }
    for (int64_t i = a; i < b; ++i) {
        const size_t k = static_cast<size_t>(i - walk.i0);
        const uint32_t s = TargetColor(walk.dst, BlendPixel(top[k], bottom[k], fy, shift));
        uint32_t &d = out[walk.base_x + i];
        d = walk.code == RopCode(SRCCOPY) ? s : ApplyRop(walk.code, walk.pattern, s, d, walk.dst);
    }
}

// Destination rows [j0 + first, j0 + last).
void BlendBand(const HalftoneWalk &walk, int first, int last) {
    AcrossRows across(walk);
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (int64_t j = walk.j0 + first; j < walk.j0 + last; ++j) {
        const size_t r = static_cast<size_t>(j - walk.j0);
        const int64_t y = walk.base_y + j;
        VisibleSpans(walk.dst, y, &spans);
        if (spans.empty()) continue;
        uint32_t *out = walk.dst.surface->Row(static_cast<int>(y));
        const int y0 = walk.rows.first[r], y1 = walk.rows.second[r];
        const bool whole =
            spans.size() == 1 && spans[0].first - walk.base_x <= walk.i0 && spans[0].second - walk.base_x >= walk.i1;
        const bool again = j + 1 < walk.j0 + last && (walk.rows.first[r + 1] == y1 || walk.rows.second[r + 1] == y1);
        if (whole && across.BlendNewBottom(y0, y1, walk.rows.fraction[r], again, out + walk.base_x + walk.i0)) continue;
        const uint32_t *top = across.Row(y0);
        const uint32_t *bottom = y1 == y0 ? top : across.Row(y1);
        for (const auto &[left, right] : spans)
            BlendSpan(walk, std::max(left - walk.base_x, walk.i0), std::min(right - walk.base_x, walk.i1), top, bottom,
                      walk.rows.fraction[r], out);
    }
}

}  // namespace

bool HalftoneStretch(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                     int sh, uint8_t code) {
    if (!dst.surface) return false;
    HalftoneReads *const reads = t_reads;
    HalftoneWalk walk{dst, src, t_sparse, code};
    const int64_t src_width = walk.sparse ? walk.sparse->width : src.width;
    const int64_t src_height = walk.sparse ? walk.sparse->height : src.height;
    // The platform draws the rectangles in normal form, the destination from its top left,
    // walking the source from its far end along a mirrored axis.
    int64_t dst_x, dst_y;
    AxisPlan xplan, yplan;
    if (!PlanDraw(dx, dy, dw, dh, src_width, src_height, sx, sy, sw, sh, &dst_x, &dst_y, &xplan, &yplan)) return true;

    // The destination offsets on the surface, within the drawn part.
    walk.base_x = dst_x + dst.origin.x;
    walk.base_y = dst_y + dst.origin.y;
    walk.i0 = std::max(xplan.dst_lo, -walk.base_x);
    walk.i1 = std::min(xplan.dst_hi, dst.surface->width - walk.base_x);
    walk.j0 = std::max(yplan.dst_lo, -walk.base_y);
    walk.j1 = std::min(yplan.dst_hi, dst.surface->height - walk.base_y);
    if (walk.i0 >= walk.i1 || walk.j0 >= walk.j1) return true;

    ColumnTaps(xplan, walk.i0, walk.i1, &walk.columns);
    RowTaps(yplan, walk.j0, walk.j1, &walk.rows);
    if (reads) {
        RecordReads(walk, reads);
        return true;
    }
    if (walk.sparse) {
        for (int &c : walk.columns.first) c = walk.sparse->col_slot[static_cast<size_t>(c)];
        for (int &c : walk.columns.second) c = walk.sparse->col_slot[static_cast<size_t>(c)];
    }
    walk.pattern = TargetColor(dst, dst.pattern);
    walk.copy = code == RopCode(SRCCOPY) && !dst.monochrome;
    walk.across.Plan(walk.columns.first.data(), walk.columns.second.data(), walk.columns.fraction.data(), walk.Width(),
                     walk.columns.shift, src.width);
    walk.wide = walk.copy && walk.across.Pairs() && LanesBlend(walk.rows.shift);
    // A blended pixel costs about as much as a decoded one: bands of the decoder's size.
    ForRowBands(static_cast<int>(walk.j1 - walk.j0), (walk.j1 - walk.j0) * (walk.i1 - walk.i0), kDecodeBandPixels,
                [&](int first, int last) { BlendBand(walk, first, last); });
    return true;
}

}  // namespace winlayer::gdi
