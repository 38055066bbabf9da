// The HALFTONE blend over whole rows, in the widest lanes the processor has that hold it
// exactly (halftoneblend.h), and the hooks that hold it to the rule per channel in tests.
#include "gdi32/halftoneblend.h"
#include "gdi32/halftone.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace winlayer::gdi {
namespace {

// Adding half of 2^shift before an arithmetic right shift, which floors negative steps too, rounds
// halves up in both directions. From 10 toward 7 with weight 1 and shift 1: (-3 + 1) >> 1 = -1,
// giving 9 for the exact 8.5. The shift must be at least 1, or the half is a shift by a negative
// count. With weights from 0 to 2^shift the sum fits 32 bits up to shift 23: 255 * 2^23 + 2^22 =
// 2,143,289,344, just under 2^31.
inline int32_t BlendWord(int32_t a, int32_t b, int32_t weight, int shift) {
    return a + (((b - a) * weight + (int32_t{1} << (shift - 1))) >> shift);
}

// A weight between 0 and 2^shift keeps each result between its two inputs, so no channel can spill
// into the next one and the parts are joined without masking. Stopping at bit 24 leaves the fourth
// byte zero.
inline uint32_t BlendWords(uint32_t a, uint32_t b, int32_t weight, int shift) {
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8)
        out |= static_cast<uint32_t>(BlendWord(static_cast<int32_t>((a >> c) & 0xFF),
                                               static_cast<int32_t>((b >> c) & 0xFF), weight, shift))
               << c;
    return out;
}

// Across one row: each destination column i is the pair of neighbouring row pixels
// pair[i], pair[i] + 1, blended toward the second by weights[kWide * i] / 2^shift (the
// weight repeated for each channel), packed into `out` or widened into `wide`.
void PairsPlain(const uint32_t *from, const int32_t *pair, const int32_t *weights, size_t n, int shift, uint32_t *out) {
    for (size_t i = 0; i < n; ++i) {
        // p[1] is read even when the weight is 0, so pair[i] + 1 must lie inside the row.
        // AcrossColumns::Pair chooses its pairs to keep this.
        const uint32_t *p = from + pair[i];
        // One copy of the weight is enough here; the repeats let the vector kernels load a weight
        // for every lane straight from the array.
        out[i] = BlendWords(p[0], p[1], weights[kWide * i], shift);
    }
}

// The widened row keeps one 32-bit value per byte of the pixel. The fourth byte is blended along
// with the others, and goes away only when a later blend down packs the row.
void PairsWidePlain(const uint32_t *from, const int32_t *pair, const int32_t *weights, size_t n, int shift,
                    int32_t *wide) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t *p = from + pair[i];
        for (size_t c = 0; c < kWide; ++c)
            wide[kWide * i + c] = BlendWord(static_cast<int32_t>((p[0] >> (8 * c)) & 0xFF),
                                            static_cast<int32_t>((p[1] >> (8 * c)) & 0xFF), weights[kWide * i], shift);
    }
}

// Down: top[i] blended toward bottom[i] by weight / 2^shift, from packed or widened rows.
void DownPlain(const uint32_t *top, const uint32_t *bottom, int32_t weight, size_t n, int shift, uint32_t *out) {
    for (size_t i = 0; i < n; ++i) out[i] = BlendWords(top[i], bottom[i], weight, shift);
}

// Down from widened rows by one channel blend, packed into out.
template <typename Weight, typename Blend>
void DownWideWith(const int32_t *top, const int32_t *bottom, Weight weight, size_t n, int shift, uint32_t *out,
                  Blend blend) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = 0;
        // Only three of the kWide values per pixel are packed, so whatever the fourth lane of a
        // widened row holds never reaches the output.
        for (size_t c = 0; c < 3; ++c)
            p |= static_cast<uint32_t>(blend(top[kWide * i + c], bottom[kWide * i + c], weight, shift)) << (8 * c);
        out[i] = p;
    }
}

void DownWidePlain(const int32_t *top, const int32_t *bottom, int32_t weight, size_t n, int shift, uint32_t *out) {
    // BlendWord fixes the weight type at 32 bits; DownWideRealPlain runs the same loop with
    // BlendLong and a 64-bit weight.
    DownWideWith(top, bottom, weight, n, shift, out, BlendWord);
}

// The same for the shifts the words do not take (up to 40), in 64-bit integers here and
// in doubles in lanes (exact as BlendLanes is).
inline int32_t BlendLong(int32_t a, int32_t b, int64_t weight, int shift) {
    // The product needs 64 bits: at shift 40 a difference of 255 gives nearly 2^48. After the
    // shift the step is back within -255 to 255, so narrowing it to 32 bits loses nothing.
    return a + static_cast<int32_t>((int64_t{b - a} * weight + (int64_t{1} << (shift - 1))) >> shift);
}

// The unnamed array of doubles is there to share a signature with PairsWideRealAvx2, so that
// either fits the same slot of BlendKernels. This version works from the integer weights, one per
// column and not repeated per channel.
void PairsWideRealPlain(const uint32_t *from, const int32_t *pair, const int64_t *weight, const double *, size_t n,
                        int shift, int32_t *wide) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t *p = from + pair[i];
        for (size_t c = 0; c < kWide; ++c)
            wide[kWide * i + c] = BlendLong(static_cast<int32_t>((p[0] >> (8 * c)) & 0xFF),
                                            static_cast<int32_t>((p[1] >> (8 * c)) & 0xFF), weight[i], shift);
    }
}

void DownWideRealPlain(const int32_t *top, const int32_t *bottom, int64_t weight, size_t n, int shift, uint32_t *out) {
    DownWideWith(top, bottom, weight, n, shift, out, BlendLong);
}

// Blends the bottom row across and at once down against a top row that is already blended across
// and widened, saving a second pass over the row. Each channel is rounded twice, first across and
// then down, just as when the two passes run separately.
void PairsDownPlain(const BottomRow &row, const int32_t *pair, const int32_t *weights, size_t n, int shift) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t *p = row.from + pair[i];
        uint32_t out = 0;
        for (size_t c = 0; c < kWide; ++c) {
            const int32_t bottom = BlendWord(static_cast<int32_t>((p[0] >> (8 * c)) & 0xFF),
                                             static_cast<int32_t>((p[1] >> (8 * c)) & 0xFF), weights[kWide * i], shift);
            // The value across is kept before the blend down, in the layout of row.top. Because it
            // is stored before row.top is read at the same index, row.keep must not be the same
            // buffer as row.top. A null row.keep means the row is not wanted.
            if (row.keep) row.keep[kWide * i + c] = bottom;
            if (c < 3)
                out |= static_cast<uint32_t>(BlendWord(row.top[kWide * i + c], bottom, row.down_weight, row.down_shift))
                       << (8 * c);
        }
        row.out[i] = out;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight blended pixels from four vectors of two pixels in 32-bit lanes (pixels 0|1, 2|3,
// 4|5, 6|7, each value 0 to 255), packed to bytes in order, the fourth byte cleared.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreEight(__m256i p01, __m256i p23, __m256i p45, __m256i p67,
                                                                   uint32_t *out) {
    // Packing works within 128-bit halves: bytes come out as pixels 0 2 4 6 | 1 3 5 7.
    const __m256i words = _mm256_packus_epi16(_mm256_packus_epi32(p01, p23), _mm256_packus_epi32(p45, p67));
    // Pixel 1 sits in 32-bit lane 4 after packing, pixel 2 in lane 1, pixel 3 in lane 5 and so on,
    // hence the indices that alternate between the halves.
    const __m256i ordered = _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    // The mask is needed because the blends carry the fourth byte through like a channel. The
    // store is unaligned, so `out` may start at any pixel.
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_and_si256(ordered, _mm256_set1_epi32(0x00FFFFFF)));
}

// Two pixels of 8 bytes to 32-bit lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Widen(const uint32_t *p) {
    // Loads exactly 8 bytes, so a pair that ends on the last pixel of a row does not read beyond
    // it.
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load(const int32_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// BlendWord in eight lanes, with the same limits on shift and weight: the multiply keeps only the
// low 32 bits. The shift has to be the arithmetic one, since steps toward a darker value are
// negative. `half` and `shift` come ready made so that loops compute them once.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BlendVector(__m256i a, __m256i b, __m256i weight,
                                                                       __m256i half, __m128i shift) {
    const __m256i step = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), weight), half);
    return _mm256_add_epi32(a, _mm256_sra_epi32(step, shift));
}

// Two destination pixels across: the pairs of both widened, then their first pixels in one
// vector and their second ones in another.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PairsTwo(const uint32_t *from, const int32_t *pair,
                                                                    const int32_t *weights, __m256i half,
                                                                    __m128i shift) {
    // x holds both pixels of the first pair and y both of the second. Selector 0x20 joins their
    // low halves, the pixels to blend from, and 0x31 their high halves, the pixels to blend
    // toward. The eight weights loaded are four for each destination pixel.
    const __m256i x = Widen(from + pair[0]), y = Widen(from + pair[1]);
    return BlendVector(_mm256_permute2x128_si256(x, y, 0x20), _mm256_permute2x128_si256(x, y, 0x31), Load(weights),
                       half, shift);
}

[[gnu::target("avx2")]] void PairsAvx2(const uint32_t *from, const int32_t *pair, const int32_t *weights, size_t n,
                                       int shift, uint32_t *out) {
    const __m256i half = _mm256_set1_epi32(int32_t{1} << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Each destination pixel owns kWide weights, so every PairsTwo call, which makes two
        // pixels, moves 8 weights on.
        const int32_t *w = weights + kWide * i;
        StoreEight(PairsTwo(from, pair + i, w, half, count), PairsTwo(from, pair + i + 2, w + 8, half, count),
                   PairsTwo(from, pair + i + 4, w + 16, half, count), PairsTwo(from, pair + i + 6, w + 24, half, count),
                   out + i);
    }
    // Fewer than eight columns are left. `from` is not advanced with the other pointers, because
    // the entries of `pair` are indices from the start of the row.
    PairsPlain(from, pair + i, weights + kWide * i, n - i, shift, out + i);
}

[[gnu::target("avx2")]] void PairsWideAvx2(const uint32_t *from, const int32_t *pair, const int32_t *weights, size_t n,
                                           int shift, int32_t *wide) {
    const __m256i half = _mm256_set1_epi32(int32_t{1} << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    auto *to = reinterpret_cast<__m256i *>(wide);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int32_t *w = weights + kWide * i;
        const __m256i p01 = PairsTwo(from, pair + i, w, half, count);
        const __m256i p23 = PairsTwo(from, pair + i + 2, w + 8, half, count);
        const __m256i p45 = PairsTwo(from, pair + i + 4, w + 16, half, count);
        const __m256i p67 = PairsTwo(from, pair + i + 6, w + 24, half, count);
        // `to` counts vectors of two pixels, hence i / 2: at i = 8 the store goes to vector 4,
        // which is value 32 of `wide`, or kWide * 8.
        _mm256_storeu_si256(to + i / 2, p01);
        _mm256_storeu_si256(to + i / 2 + 1, p23);
        _mm256_storeu_si256(to + i / 2 + 2, p45);
        _mm256_storeu_si256(to + i / 2 + 3, p67);
    }
    // A widened row needs no packing by eights, so the remainder can still go two pixels at a
    // time. With n = 13, the first loop does 8 columns, this one 4, and the plain kernel the last.
    for (; i + 2 <= n; i += 2)
        _mm256_storeu_si256(to + i / 2, PairsTwo(from, pair + i, weights + kWide * i, half, count));
    PairsWidePlain(from, pair + i, weights + kWide * i, n - i, shift, wide + kWide * i);
}

[[gnu::target("avx2")]] void DownAvx2(const uint32_t *top, const uint32_t *bottom, int32_t weight, size_t n, int shift,
                                      uint32_t *out) {
    const __m256i half = _mm256_set1_epi32(int32_t{1} << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    // One weight serves the whole row when blending down, so it is spread over the lanes once,
    // outside the loop.
    const __m256i w = _mm256_set1_epi32(weight);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        StoreEight(BlendVector(Widen(top + i), Widen(bottom + i), w, half, count),
                   BlendVector(Widen(top + i + 2), Widen(bottom + i + 2), w, half, count),
                   BlendVector(Widen(top + i + 4), Widen(bottom + i + 4), w, half, count),
                   BlendVector(Widen(top + i + 6), Widen(bottom + i + 6), w, half, count), out + i);
    // The plain kernel rounds by the same formula, so the seam between vectors and remainder does
    // not show in the pixels.
    DownPlain(top + i, bottom + i, weight, n - i, shift, out + i);
}

[[gnu::target("avx2")]] void DownWideAvx2(const int32_t *top, const int32_t *bottom, int32_t weight, size_t n,
                                          int shift, uint32_t *out) {
    const __m256i half = _mm256_set1_epi32(int32_t{1} << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i w = _mm256_set1_epi32(weight);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Widened rows advance by kWide values per pixel while `out` advances by one, so the
        // offsets of the two differ by that factor throughout.
        const int32_t *t = top + kWide * i, *b = bottom + kWide * i;
        StoreEight(BlendVector(Load(t), Load(b), w, half, count), BlendVector(Load(t + 8), Load(b + 8), w, half, count),
                   BlendVector(Load(t + 16), Load(b + 16), w, half, count),
                   BlendVector(Load(t + 24), Load(b + 24), w, half, count), out + i);
    }
    DownWidePlain(top + kWide * i, bottom + kWide * i, weight, n - i, shift, out + i);
}

[[gnu::target("avx2")]] void PairsDownAvx2(const BottomRow &row, const int32_t *pair, const int32_t *weights, size_t n,
                                           int shift) {
    const __m256i half = _mm256_set1_epi32(int32_t{1} << (shift - 1));
    const __m128i count = _mm_cvtsi32_si128(shift);
    // The blend down has its own shift, separate from the one across, so it needs its own half and
    // count.
    const __m256i down_half = _mm256_set1_epi32(int32_t{1} << (row.down_shift - 1));
    const __m128i down_count = _mm_cvtsi32_si128(row.down_shift);
    const __m256i down = _mm256_set1_epi32(row.down_weight);
    auto *keep = reinterpret_cast<__m256i *>(row.keep);
    const int32_t *top = row.top;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int32_t *w = weights + kWide * i, *t = top + kWide * i;
        const __m256i b01 = PairsTwo(row.from, pair + i, w, half, count);
        const __m256i b23 = PairsTwo(row.from, pair + i + 2, w + 8, half, count);
        const __m256i b45 = PairsTwo(row.from, pair + i + 4, w + 16, half, count);
        const __m256i b67 = PairsTwo(row.from, pair + i + 6, w + 24, half, count);
        // Stored before the top row is loaded below, in the same order as PairsDownPlain, which is
        // why row.keep and row.top must be separate buffers here too.
        if (keep) {
            _mm256_storeu_si256(keep + i / 2, b01);
            _mm256_storeu_si256(keep + i / 2 + 1, b23);
            _mm256_storeu_si256(keep + i / 2 + 2, b45);
            _mm256_storeu_si256(keep + i / 2 + 3, b67);
        }
        StoreEight(BlendVector(Load(t), b01, down, down_half, down_count),
                   BlendVector(Load(t + 8), b23, down, down_half, down_count),
                   BlendVector(Load(t + 16), b45, down, down_half, down_count),
                   BlendVector(Load(t + 24), b67, down, down_half, down_count), row.out + i);
    }
    // The remainder works on a copy of the row description with the outputs and the top moved on
    // by i pixels. `from` stays, as `pair` indexes the whole row, and a null `keep` must stay null
    // because null is what switches the storing off.
    BottomRow rest = row;
    rest.top += kWide * i;
    if (rest.keep) rest.keep += kWide * i;
    rest.out += i;
    PairsDownPlain(rest, pair + i, weights + kWide * i, n - i, shift);
}

// a + trunc((b - a) * step + 256.5) - 256 in 32-bit lanes, the products in doubles.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256i BlendReal(__m256i a, __m256i b, __m256d step_low,
                                                                         __m256d step_high) {
    // Conversion to integers truncates toward zero, which would round negative steps the wrong
    // way. The extra 256 makes every sum positive, so truncating floors it, and is taken off at
    // the end. From 10 toward 7 with step 0.5: -1.5 + 256.5 = 255, and 10 + 255 - 256 = 9, the
    // same as BlendWord gives.
    const __m256i d = _mm256_sub_epi32(b, a);
    const __m256d bias = _mm256_set1_pd(256.5);
    const __m128i low =
        _mm256_cvttpd_epi32(_mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(d)), step_low, bias));
    const __m128i high =
        _mm256_cvttpd_epi32(_mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1)), step_high, bias));
    return _mm256_sub_epi32(_mm256_add_epi32(a, _mm256_set_m128i(high, low)), _mm256_set1_epi32(256));
}

[[gnu::target("avx2,fma")]] void PairsWideRealAvx2(const uint32_t *from, const int32_t *pair, const int64_t *weight,
                                                   const double *steps, size_t n, int shift, int32_t *wide) {
    auto *to = reinterpret_cast<__m256i *>(wide);
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256i x = Widen(from + pair[i]), y = Widen(from + pair[i + 1]);
        // Eight steps are read for the two pixels, one per channel lane: the first four go with
        // the low half of the vector, the other four with the high half.
        const double *step = steps + kWide * i;
        _mm256_storeu_si256(to + i / 2,
                            BlendReal(_mm256_permute2x128_si256(x, y, 0x20), _mm256_permute2x128_si256(x, y, 0x31),
                                      _mm256_loadu_pd(step), _mm256_loadu_pd(step + 4)));
    }
    // `steps` can be passed without its offset because PairsWideRealPlain does not read it; the
    // integer weights it does read are advanced.
    PairsWideRealPlain(from, pair + i, weight + i, steps, n - i, shift, wide + kWide * i);
}

[[gnu::target("avx2,fma")]] void DownWideRealAvx2(const int32_t *top, const int32_t *bottom, int64_t weight, size_t n,
                                                  int shift, uint32_t *out) {
    const __m256d step = _mm256_set1_pd(StepOf(weight, shift));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const int32_t *t = top + kWide * i, *b = bottom + kWide * i;
        StoreEight(BlendReal(Load(t), Load(b), step, step), BlendReal(Load(t + 8), Load(b + 8), step, step),
                   BlendReal(Load(t + 16), Load(b + 16), step, step), BlendReal(Load(t + 24), Load(b + 24), step, step),
                   out + i);
    }
    DownWideRealPlain(top + kWide * i, bottom + kWide * i, weight, n - i, shift, out + i);
}
#endif

// The table starts out full of plain kernels and faster ones replace them, so every slot can be
// called whatever the processor or the limit.
BlendKernels PickKernels(InstructionSet limit) {
    BlendKernels set{PairsPlain,     PairsWidePlain,     DownPlain,        DownWidePlain,
                     PairsDownPlain, PairsWideRealPlain, DownWideRealPlain};
#if defined(__x86_64__) || defined(__i386__)
    // Needed before __builtin_cpu_supports if this should run ahead of the program's constructors;
    // running it again does no harm.
    __builtin_cpu_init();
    if (limit <= InstructionSet::Avx2 && __builtin_cpu_supports("avx2")) {
        set = {PairsAvx2,     PairsWideAvx2,       DownAvx2,          DownWideAvx2,
               PairsDownAvx2, set.pairs_wide_real, set.down_wide_real};
        // FMA is a processor feature apart from AVX2, and the two kernels in doubles are compiled
        // to use both. Without it their slots keep the plain versions while the word kernels still
        // run in AVX2.
        if (__builtin_cpu_supports("fma")) {
            set.pairs_wide_real = PairsWideRealAvx2;
            set.down_wide_real = DownWideRealAvx2;
        }
    }
#endif
    (void)limit;
    return set;
}

}  // namespace

// The table is chosen on first use, and the language makes that initialisation happen once even
// when threads race for it. The reference is writable so that LimitHalftoneBlend can replace the
// table, which nothing synchronises.
BlendKernels &Kernels() {
    static BlendKernels chosen = PickKernels(InstructionSet::Best);
    return chosen;
}

namespace {

// BlendPixel over n pairs of pixels with one fraction, four at a time in doubles.
// Doubles hold every step exactly for shifts 1 to 40: a channel difference times a step
// has at most 48 significant bits, and adding 256.5 (the half to round, and 256 to keep
// the sum positive) leaves it below 2^9 with 2^-40 steps, so that truncating floors the
// sum just as the integer blend rounds. What the blend in words does not take.
using Words = int32_t __attribute__((vector_size(16)));
using Reals = double __attribute__((vector_size(32)));
// Four doubles fill a 32-byte vector and four 32-bit pixels a 16-byte one, so both types hold the
// same number of lanes and convert one to one.
constexpr size_t kLanes = 4;

// The compiler builds this once for AVX2 and once for the baseline, and the choice follows the
// processor when the program loads, not the Kernels() table.
[[gnu::target_clones("avx2", "default")]] void BlendLanes(const uint32_t *a, const uint32_t *b, int64_t fraction,
                                                          size_t n, int shift, uint32_t *out) {
    // Adding a scalar to a zero vector spreads it over every lane.
    const Reals step = Reals{} + StepOf(fraction, shift);
    auto blend = [&](Words x, Words y) {
        const Reals sum = __builtin_convertvector(y - x, Reals) * step + 256.5;
        return x + __builtin_convertvector(sum, Words) - 256;
    };
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        Words va, vb;
        // memcpy makes this a load without alignment demands, since the rows are only aligned to a
        // pixel.
        std::memcpy(&va, a + i, sizeof va);
        std::memcpy(&vb, b + i, sizeof vb);
        // The lanes are signed, so a fourth byte of 0x80 or more smears ones in from the top when
        // shifted; the mask removes them along with the neighbouring channels.
        const Words red = blend((va >> 16) & 0xFF, (vb >> 16) & 0xFF);
        const Words green = blend((va >> 8) & 0xFF, (vb >> 8) & 0xFF);
        const Words blue = blend(va & 0xFF, vb & 0xFF);
        const Words r = (red << 16) | (green << 8) | blue;
        std::memcpy(out + i, &r, sizeof r);
    }
    // The last one to three pixels take the integer blend with the fraction itself, which agrees
    // with the lanes because the doubles are exact.
    for (; i < n; ++i) out[i] = BlendPixel(a[i], b[i], fraction, shift);
}

}  // namespace

// BlendLanes across one row: each pair is row pixels first[i] and second[i], read in
// place rather than gathered into arrays first.
[[gnu::target_clones("avx2", "default")]] void BlendTaps(const uint32_t *from, const int *first, const int *second,
                                                         const int64_t *fractions, const double *steps, size_t n,
                                                         int shift, uint32_t *out) {
    // Unlike in BlendLanes the step is a parameter, as every column has its own fraction.
    auto blend = [](Words x, Words y, const Reals &step) {
        const Reals sum = __builtin_convertvector(y - x, Reals) * step + 256.5;
        return x + __builtin_convertvector(sum, Words) - 256;
    };
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        // Both taps are looked up by index, so they may lie anywhere in the row, in any order or
        // on the same pixel. That makes this usable for columns that Pair cannot turn into
        // neighbours.
        const Words va = {static_cast<int32_t>(from[first[i]]), static_cast<int32_t>(from[first[i + 1]]),
                          static_cast<int32_t>(from[first[i + 2]]), static_cast<int32_t>(from[first[i + 3]])};
        const Words vb = {static_cast<int32_t>(from[second[i]]), static_cast<int32_t>(from[second[i + 1]]),
                          static_cast<int32_t>(from[second[i + 2]]), static_cast<int32_t>(from[second[i + 3]])};
        Reals step;
        // `steps` holds one value per column here, not the kWide repeats that the pair kernels
        // read.
        std::memcpy(&step, steps + i, sizeof step);
        const Words red = blend((va >> 16) & 0xFF, (vb >> 16) & 0xFF, step);
        const Words green = blend((va >> 8) & 0xFF, (vb >> 8) & 0xFF, step);
        const Words blue = blend(va & 0xFF, vb & 0xFF, step);
        const Words r = (red << 16) | (green << 8) | blue;
        std::memcpy(out + i, &r, sizeof r);
    }
    for (; i < n; ++i) out[i] = BlendPixel(from[first[i]], from[second[i]], fractions[i], shift);
}

// Prepares the tables for blending rows with the same taps. Neighbouring taps with a shift the
// words take get `weights`; neighbouring taps with a larger shift get `pair_steps` and also
// `steps`; other taps get `steps` alone. The tap and fraction arrays are held by pointer and not
// copied, so they must outlive the use of the plan.
void AcrossColumns::Plan(const int *first_taps, const int *second_taps, const int64_t *fractions, size_t n,
                         int tap_shift, int row_width) {
    first = first_taps;
    second = second_taps;
    fraction = fractions;
    count = n;
    shift = tap_shift;
    // A plan may be made again on the same object, so tables from the previous one are emptied
    // first; not every path below refills them.
    pair.clear();
    weights.clear();
    pair_weight.clear();
    steps.clear();
    pair_steps.clear();
    // For a shift the lanes do not take the tables stay empty, and only the taps, fractions, count
    // and shift are set.
    if (!LanesBlend(shift)) return;
    if (Pair(row_width)) {
        if (WordsBlend(shift)) {
            weights.resize(kWide * n);
            for (size_t i = 0; i < n; ++i)
                std::fill_n(weights.begin() + static_cast<ptrdiff_t>(kWide * i), kWide,
                            static_cast<int32_t>(pair_weight[i]));
            return;
        }
        pair_steps.resize(kWide * n);
        for (size_t i = 0; i < n; ++i)
            std::fill_n(pair_steps.begin() + static_cast<ptrdiff_t>(kWide * i), kWide, StepOf(pair_weight[i], shift));
    } else {
        // Pair may have given up partway, leaving entries that were never filled in, so the list
        // is emptied.
        pair.clear();
    }
    steps.resize(n);
    // These go with the original taps, so they come from the caller's fractions and not from
    // pair_weight, which may be turned round.
    for (size_t i = 0; i < n; ++i) steps[i] = StepOf(fraction[i], shift);
}

// Rewrites each column as a left pixel, its right neighbour and a weight toward the right one, the
// form the pair kernels read with a single load. It succeeds only if every column can be written
// so.
bool AcrossColumns::Pair(int row_width) {
    const int64_t whole = int64_t{1} << shift;
    pair.resize(count);
    pair_weight.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const int a = first[i], b = second[i];
        const int64_t f = fraction[i];
        int64_t weight;
        if (b == a + 1) {
            pair[i] = a;
            weight = f;
        } else if (b == a - 1) {
            pair[i] = b;
            // The taps run right to left, so the pair is swapped and the weight complemented. With
            // taps 5 and 4, fraction 3 and shift 3, the pair starts at 4 with weight 8 - 3 = 5.
            // The exact value before rounding is the same, so the result is too.
            weight = whole - f;
        } else if (b == a && a + 1 < row_width) {
            pair[i] = a;
            // Both taps are one pixel, so the fraction does not matter: weight 0 returns the left
            // pixel unchanged.
            weight = 0;
        } else if (b == a && a >= 1) {
            // On the last pixel of the row there is no right neighbour to read, so the pair starts
            // one earlier and the full weight picks its right pixel. In a row 10 wide, taps 9 and
            // 9 become pair 8 with weight 2^shift, which yields pixel 9 exactly.
            pair[i] = a - 1;
            weight = whole;
        } else {
            // Reached by taps more than one pixel apart, or by a row one pixel wide, which has no
            // pair at all. One such column rules out pairs for the whole row.
            return false;
        }
        pair_weight[i] = weight;
    }
    return true;
}
// BlendPixel over n pairs of pixels with one fraction, for shifts 1 to 40.
void BlendDown(const uint32_t *top, const uint32_t *bottom, int64_t fraction, size_t n, int shift, uint32_t *out) {
    // The words are tried first, and the fraction is narrowed to 32 bits only once the shift is
    // known to suit them.
    if (WordsBlend(shift))
        Kernels().down(top, bottom, static_cast<int32_t>(fraction), n, shift, out);
    else
        BlendLanes(top, bottom, fraction, n, shift, out);
}

// Swaps the whole table in place, so no blend may be running on another thread meanwhile.
void LimitHalftoneBlend(InstructionSet limit) { Kernels() = PickKernels(limit); }

void HalftoneBlendDown(const uint32_t *top, const uint32_t *bottom, int64_t fraction, int shift, size_t n,
                       uint32_t *out) {
    // BlendDown needs a shift of 1 to 40, because its kernels form the half as a shift by one
    // less; other shifts go pixel by pixel through BlendPixel.
    if (LanesBlend(shift))
        BlendDown(top, bottom, fraction, n, shift, out);
    else
        for (size_t i = 0; i < n; ++i) out[i] = BlendPixel(top[i], bottom[i], fraction, shift);
}

void HalftoneBlendAcross(const uint32_t *row, int width, const int *first, const int *second, const int64_t *fractions,
                         size_t n, int shift, uint32_t *out) {
    AcrossColumns columns;
    // The plan lives for this call only, so borrowing the caller's arrays is enough. The width is
    // passed so that Pair can tell the last pixel of the row, whose right neighbour must not be
    // read.
    columns.Plan(first, second, fractions, n, shift, width);
    columns.Blend(row, out);
}

}  // namespace winlayer::gdi
