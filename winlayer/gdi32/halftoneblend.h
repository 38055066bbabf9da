// The arithmetic of the HALFTONE blend: a channel a blended toward b by fraction / 2^shift,
// rounded with halves going up, over whole rows, in the widest lanes that hold it exactly:
// 32-bit words for shifts up to 23 (every shrink), doubles up to 40, 64-bit integers for
// the rest. halftone.cpp plans a stretch and walks its rows; these blend them.
#pragma once

#include "gdi32/rowconvert.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winlayer::gdi {

// a + (b - a) * fraction / 2^shift, rounded to nearest with halves going up.
inline int HalftoneBlend(int a, int b, int64_t fraction, int shift) {
    if (shift <= 0) return a;
    return a + static_cast<int>(((b - a) * fraction + (int64_t{1} << (shift - 1))) >> shift);
}

// Every channel of 0x00RRGGBB pixels blended, the fourth byte dropped.
inline uint32_t BlendPixel(uint32_t a, uint32_t b, int64_t fraction, int shift) {
    if (fraction == 0) return a & 0xFFFFFF;
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
        const int va = static_cast<int>((a >> c) & 0xFF), vb = static_cast<int>((b >> c) & 0xFF);
        out |= static_cast<uint32_t>(HalftoneBlend(va, vb, fraction, shift)) << c;
    }
    return out;
}

// The blend in whole pixels, four channels to a pixel in 32-bit lanes, for shifts 1 to
// 23. A channel difference d (|d| <= 255) times a weight w in [0, 2^shift], plus the half
// 2^(shift - 1), lies within 255 * 2^23 + 2^22 < 2^31 in magnitude, so that a + ((d * w +
// half) >> shift), the shift arithmetic (a floor), is the integer blend exactly in signed
// 32-bit lanes. The fourth byte is blended too and masked off.
inline bool WordsBlend(int shift) { return shift >= 1 && shift <= 23; }

// The shifts the blend in doubles holds exactly (see BlendLanes).
inline bool LanesBlend(int shift) { return shift >= 1 && shift <= 40; }

// fraction / 2^shift, exact in a double for the shifts blended.
inline double StepOf(int64_t fraction, int shift) {
    return static_cast<double>(fraction) / static_cast<double>(int64_t{1} << shift);
}

// Channels widened to 32 bits, four to a pixel in the order of its bytes: the rows blended
// across as the blend down reads them, so that neither packs nor unpacks them.
constexpr size_t kWide = 4;

// The second source row of a destination row, not made yet: blended across from `from`,
// then down from the widened first row `top` by down_weight / 2^down_shift into `out`,
// and kept widened in `keep` where a later row reads it (else null).
struct BottomRow {
    const uint32_t *from;
    const int32_t *top;
    int32_t down_weight;
    int down_shift;
    int32_t *keep;
    uint32_t *out;
};

// The blends of one instruction set, picked once for the processor (LimitHalftoneBlend
// picks again for tests).
using PairsWideRealKernel = void (*)(const uint32_t *, const int32_t *, const int64_t *, const double *, size_t, int,
                                     int32_t *);
using DownWideRealKernel = void (*)(const int32_t *, const int32_t *, int64_t, size_t, int, uint32_t *);
using PairsDownKernel = void (*)(const BottomRow &, const int32_t *, const int32_t *, size_t, int);
using PairsKernel = void (*)(const uint32_t *, const int32_t *, const int32_t *, size_t, int, uint32_t *);
using PairsWideKernel = void (*)(const uint32_t *, const int32_t *, const int32_t *, size_t, int, int32_t *);
using DownKernel = void (*)(const uint32_t *, const uint32_t *, int32_t, size_t, int, uint32_t *);
using DownWideKernel = void (*)(const int32_t *, const int32_t *, int32_t, size_t, int, uint32_t *);
struct BlendKernels {
    PairsKernel pairs;
    PairsWideKernel pairs_wide;
    DownKernel down;
    DownWideKernel down_wide;
    PairsDownKernel pairs_down;
    PairsWideRealKernel pairs_wide_real;
    DownWideRealKernel down_wide_real;
};
BlendKernels &Kernels();

// BlendPixel over n pairs of pixels a[i], b[i] with one fraction, for shifts 1 to 40.
void BlendDown(const uint32_t *top, const uint32_t *bottom, int64_t fraction, size_t n, int shift, uint32_t *out);
// BlendPixel over one row: pixels from[first[i]] and from[second[i]], by fractions[i]
// (steps[i] the same / 2^shift), for shifts 1 to 40.
void BlendTaps(const uint32_t *from, const int *first, const int *second, const int64_t *fractions, const double *steps,
               size_t n, int shift, uint32_t *out);

// Every column of one stretch as the blend across reads it, worked out once for all rows:
// as pairs of neighbouring pixels where each column's taps are such a pair (with weights
// for the blend in words, or steps for the one in doubles, by the shift), and as steps
// for the blend in doubles of the taps as they are; per channel for other shifts.
// Taps read from right to left fit a pair too: the blend toward the first by 2^shift - f
// equals the blend toward the second by f, exactly, since (a - b) * (2^shift - f) is
// (b - a) * f plus a whole (a - b) * 2^shift that comes out of the floor. Equal taps are a
// pair with weight 0 (or 2^shift, with the pixel before them, at the row's end).
struct AcrossColumns {
    const int *first = nullptr, *second = nullptr;
    const int64_t *fraction = nullptr;
    size_t count = 0;
    int shift = 0;
    std::vector<int32_t> pair{}, weights{};     // kWide weights a column
    std::vector<int64_t> pair_weight{};         // of the pairs, for shifts the words do not take
    std::vector<double> steps{}, pair_steps{};  // pair_steps: kWide a column

    void Plan(const int *first_taps, const int *second_taps, const int64_t *fractions, size_t n, int tap_shift,
              int row_width);

    // Whether the columns are pairs, which BlendWide takes.
    bool Pairs() const { return !pair.empty(); }
    void BlendWide(const uint32_t *from, int32_t *wide) const {
        if (WordsBlend(shift))
            Kernels().pairs_wide(from, pair.data(), weights.data(), count, shift, wide);
        else
            Kernels().pairs_wide_real(from, pair.data(), pair_weight.data(), pair_steps.data(), count, shift, wide);
    }
    void BlendWideDown(const BottomRow &row) const {
        Kernels().pairs_down(row, pair.data(), weights.data(), count, shift);
    }

    void Blend(const uint32_t *from, uint32_t *out) const {
        if (!weights.empty()) {
            Kernels().pairs(from, pair.data(), weights.data(), count, shift, out);
        } else if (!steps.empty()) {
            BlendTaps(from, first, second, fraction, steps.data(), count, shift, out);
        } else {
            for (size_t i = 0; i < count; ++i) out[i] = BlendPixel(from[first[i]], from[second[i]], fraction[i], shift);
        }
    }

private:
    bool Pair(int row_width);
};

}  // namespace winlayer::gdi
