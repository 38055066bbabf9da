// The vectorised row converters. The loop bodies are written once, inlined into one
// function per instruction set, and the best of those is picked on first use. Pixels are
// put together from single bytes, so the bitfield loops depend neither on alignment nor
// on the host's byte order; the 24-bit shuffle, the 1-bit selection (in the compiler's
// portable vectors) and the 8-bit lookup's paired stores assume a little-endian host.
// The 4- and 8-bit lookups need shuffles by run-time indices, which only the
// processor's own instructions give.
//
// Measured on one thread into fresh pages (8192 x 8192), against widening the same
// bytes to 32 bits as the limit: the 8-bit lookup by byte permutes runs at 1.05x the
// limit, the plain loop at 1.9x (3.0x with a store a pixel, on an AVX2 processor),
// eight looked-up pixels written in one AVX2 store at 1.6x, and AVX2's gather at 2.2x
// (so processors without the byte permutes use the loads); the 4-bit shuffles at 1.1x
// against 3.1x, the 1-bit selection at 1.1x against 2.9x.
#include "gdi32/rowconvert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace winlayer::gdi {
namespace {

using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Four pixels a step: 16 bytes loaded (12 of them used, so the step needs 16 readable
// bytes) and spread to 4 bytes a pixel by one shuffle with zeros, which becomes a single
// byte shuffle instruction where the processor has one. Left to the vectoriser, the
// plain loop ran at half this speed.
[[gnu::always_inline]] inline void Rgb24Body(const uint8_t *__restrict row, int count, uint32_t *__restrict dst) {
    const Bytes16 zero = {};
    int x = 0;
    for (; 3 * x + 16 <= 3 * count; x += 4) {
        Bytes16 in;
        std::memcpy(&in, row + 3 * x, sizeof in);
        const Bytes16 out = __builtin_shufflevector(in, zero, 0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
        std::memcpy(dst + x, &out, sizeof out);
    }
    for (; x < count; ++x)
        dst[x] = uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
}

[[gnu::always_inline]] inline uint32_t Scaled(uint32_t pixel, ChannelScale c) {
    return (((pixel & c.mask) >> c.shift) * c.mul >> c.down) & 0xFF;
}

[[gnu::always_inline]] inline void Bitfields16Body(const uint8_t *__restrict row, int count, const ChannelScale *rgb,
                                                   uint32_t *__restrict dst) {
    const ChannelScale r = rgb[0], g = rgb[1], b = rgb[2];
    for (int x = 0; x < count; ++x) {
        const uint32_t pixel = uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8;
        dst[x] = Scaled(pixel, r) << 16 | Scaled(pixel, g) << 8 | Scaled(pixel, b);
    }
}

[[gnu::always_inline]] inline void Bitfields32Body(const uint8_t *__restrict row, int count, const ChannelScale *rgb,
                                                   uint32_t *__restrict dst) {
    const ChannelScale r = rgb[0], g = rgb[1], b = rgb[2];
    for (int x = 0; x < count; ++x) {
        const uint32_t pixel = uint32_t{row[4 * x]} | uint32_t{row[4 * x + 1]} << 8 | uint32_t{row[4 * x + 2]} << 16 |
                               uint32_t{row[4 * x + 3]} << 24;
        dst[x] = Scaled(pixel, r) << 16 | Scaled(pixel, g) << 8 | Scaled(pixel, b);
    }
}

[[gnu::always_inline]] inline uint32_t Index1(const uint8_t *row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }
[[gnu::always_inline]] inline uint32_t Index4(const uint8_t *row, int x) {
    return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
}

using Words4 = uint32_t __attribute__((vector_size(16)));

// Eight pixels a byte: each bit widened to a whole-lane mask that picks entry 1 or 0.
[[gnu::always_inline]] inline void Indexed1Body(const uint8_t *__restrict row, int count, const IndexedColors &colors,
                                                uint32_t *__restrict dst) {
    const Words4 high = {128, 64, 32, 16}, low = {8, 4, 2, 1};
    const Words4 zero = Words4{} + colors.pixels[0], one = Words4{} + colors.pixels[1];
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const Words4 byte = Words4{} + row[x / 8];
        const auto first = reinterpret_cast<Words4>((byte & high) != 0);
        const auto second = reinterpret_cast<Words4>((byte & low) != 0);
        const Words4 out[2] = {(zero & ~first) | (one & first), (zero & ~second) | (one & second)};
        std::memcpy(dst + x, out, sizeof out);
    }
    for (; x < count; ++x) dst[x] = colors.pixels[Index1(row, x)];
}

[[gnu::always_inline]] inline void Indexed4Loop(const uint8_t *__restrict row, int count, const IndexedColors &colors,
                                                uint32_t *__restrict dst) {
    for (int x = 0; x < count; ++x) dst[x] = colors.pixels[Index4(row, x)];
}

// The 8-bit lookup of the SSSE3 set and the baseline: a load a pixel, built once for
// the baseline, so that no build turns it into a gather. Eight indices are read in one
// load and the pixels go out two to a store: with a store a pixel the loop took three
// times as long as widening the same bytes, with a store two pixels under twice.
void Indexed8Plain(const uint8_t *__restrict row, int count, const IndexedColors &colors, uint32_t *__restrict dst) {
    const uint32_t *table = colors.pixels;
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        uint64_t in;
        std::memcpy(&in, row + x, sizeof in);
        for (int k = 0; k < 4; ++k) {
            const uint64_t pair =
                uint64_t{table[(in >> (16 * k)) & 0xFF]} | uint64_t{table[(in >> (16 * k + 8)) & 0xFF]} << 32;
            std::memcpy(dst + x + 2 * k, &pair, sizeof pair);
        }
    }
    for (; x < count; ++x) dst[x] = table[row[x]];
}

#if defined(__x86_64__) || defined(__i386__)
// 32 pixels a step: the 16 entries of each channel are one register, looked up by a
// byte shuffle of the 32 nibbles in pixel order, and the three channel bytes are woven
// into pixels with a zero fourth byte.
[[gnu::target("ssse3"), gnu::always_inline]] inline void Indexed4Shuffle(const uint8_t *__restrict row, int count,
                                                                         const IndexedColors &colors,
                                                                         uint32_t *__restrict dst) {
    const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i *>(colors.blue));
    const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i *>(colors.green));
    const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i *>(colors.red));
    const __m128i zero = _mm_setzero_si128(), nibble = _mm_set1_epi8(0xF);
    int x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x / 2));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(in, 4), nibble), low = _mm_and_si128(in, nibble);
        const __m128i halves[2] = {_mm_unpacklo_epi8(high, low), _mm_unpackhi_epi8(high, low)};
        for (int h = 0; h < 2; ++h) {
            const __m128i b = _mm_shuffle_epi8(blue, halves[h]), g = _mm_shuffle_epi8(green, halves[h]),
                          r = _mm_shuffle_epi8(red, halves[h]);
            const __m128i bg0 = _mm_unpacklo_epi8(b, g), bg1 = _mm_unpackhi_epi8(b, g);
            const __m128i r0 = _mm_unpacklo_epi8(r, zero), r1 = _mm_unpackhi_epi8(r, zero);
            auto *out = reinterpret_cast<__m128i *>(dst + x + 16 * h);
            _mm_storeu_si128(out, _mm_unpacklo_epi16(bg0, r0));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bg0, r0));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bg1, r1));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bg1, r1));
        }
    }
    for (; x < count; ++x) dst[x] = colors.pixels[Index4(row, x)];
}

// The same lookups on an AVX2 processor without the byte permutes: eight pixels put
// together in one register, one store.
[[gnu::target("avx2")]] void Indexed8Avx2(const uint8_t *__restrict row, int count, const IndexedColors &colors,
                                          uint32_t *__restrict dst) {
    const uint32_t *table = colors.pixels;
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const auto at = [&](int k) { return static_cast<int>(table[row[x + k]]); };
        const __m256i out = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + x), out);
    }
    for (; x < count; ++x) dst[x] = table[row[x]];
}

// 64 pixels a step: each channel's 256 entries are four registers; a two-register byte
// permute looks up the low 7 bits in each half of the table and the top bit picks the
// half. The channel bytes are woven into pixels inside each 128-bit lane, then the lanes
// are put back in pixel order.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void Indexed8Avx512(const uint8_t *__restrict row, int count,
                                                                   const IndexedColors &colors,
                                                                   uint32_t *__restrict dst) {
    __m512i plane[3][4];
    const uint8_t *const sources[3] = {colors.blue, colors.green, colors.red};
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) plane[c][q] = _mm512_load_si512(sources[c] + 64 * q);
    const __m512i zero = _mm512_setzero_si512();
    // Quarters of the woven registers: p0..p3 hold pixels 16k + 4j.. of lane k; these
    // pick pixels 0-31 and 32-63 of the step in order.
    const __m512i pair_low = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    const __m512i pair_high = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    const __m512i half_low = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
    const __m512i half_high = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
    int x = 0;
    for (; x + 64 <= count; x += 64) {
        const __m512i index = _mm512_loadu_si512(row + x);
        const __mmask64 top = _mm512_movepi8_mask(index);
        __m512i channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(plane[c][0], index, plane[c][1]),
                                                _mm512_permutex2var_epi8(plane[c][2], index, plane[c][3]));
        const __m512i bg_low = _mm512_unpacklo_epi8(channel[0], channel[1]);
        const __m512i bg_high = _mm512_unpackhi_epi8(channel[0], channel[1]);
        const __m512i r_low = _mm512_unpacklo_epi8(channel[2], zero), r_high = _mm512_unpackhi_epi8(channel[2], zero);
        const __m512i p0 = _mm512_unpacklo_epi16(bg_low, r_low), p1 = _mm512_unpackhi_epi16(bg_low, r_low);
        const __m512i p2 = _mm512_unpacklo_epi16(bg_high, r_high), p3 = _mm512_unpackhi_epi16(bg_high, r_high);
        const __m512i q0 = _mm512_permutex2var_epi64(p0, pair_low, p1),
                      q1 = _mm512_permutex2var_epi64(p2, pair_low, p3);
        const __m512i q2 = _mm512_permutex2var_epi64(p0, pair_high, p1);
        const __m512i q3 = _mm512_permutex2var_epi64(p2, pair_high, p3);
        _mm512_storeu_si512(dst + x, _mm512_permutex2var_epi64(q0, half_low, q1));
        _mm512_storeu_si512(dst + x + 16, _mm512_permutex2var_epi64(q0, half_high, q1));
        _mm512_storeu_si512(dst + x + 32, _mm512_permutex2var_epi64(q2, half_low, q3));
        _mm512_storeu_si512(dst + x + 48, _mm512_permutex2var_epi64(q2, half_high, q3));
    }
    for (; x < count; ++x) dst[x] = colors.pixels[row[x]];
}
#endif

using Rgb24Fn = void (*)(const uint8_t *, int, uint32_t *);
using BitfieldsFn = void (*)(const uint8_t *, int, const ChannelScale *, uint32_t *);
using IndexedFn = void (*)(const uint8_t *, int, const IndexedColors &, uint32_t *);

// One set of the converters for an instruction set.
struct Converters {
    Rgb24Fn rgb24;
    BitfieldsFn bitfields16, bitfields32;
    IndexedFn indexed1, indexed4, indexed8;
};

// The converters of one instruction set; `indexed4` names the 4-bit lookup's body.
#define WINLAYER_CONVERTERS(name, attribute, indexed4)                                                         \
    attribute void Rgb24##name(const uint8_t *row, int count, uint32_t *dst) { Rgb24Body(row, count, dst); }   \
    attribute void Bitfields16##name(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) {  \
        Bitfields16Body(row, count, rgb, dst);                                                                 \
    }                                                                                                          \
    attribute void Bitfields32##name(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) {  \
        Bitfields32Body(row, count, rgb, dst);                                                                 \
    }                                                                                                          \
    attribute void Indexed1##name(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst) { \
        Indexed1Body(row, count, colors, dst);                                                                 \
    }                                                                                                          \
    attribute void Indexed4##name(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst) { \
        indexed4(row, count, colors, dst);                                                                     \
    }

#if defined(__x86_64__) || defined(__i386__)
WINLAYER_CONVERTERS(Avx2, [[gnu::target("avx2")]], Indexed4Shuffle)
WINLAYER_CONVERTERS(Ssse3, [[gnu::target("ssse3")]], Indexed4Shuffle)
#endif
WINLAYER_CONVERTERS(Plain, , Indexed4Loop)
#undef WINLAYER_CONVERTERS

// The best set the processor runs, no better than `limit`.
Converters Pick(InstructionSet limit) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (limit <= InstructionSet::Avx2 && __builtin_cpu_supports("avx2")) {
        Converters set = {Rgb24Avx2, Bitfields16Avx2, Bitfields32Avx2, Indexed1Avx2, Indexed4Avx2, Indexed8Avx2};
        if (limit == InstructionSet::Best && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
            set.indexed8 = Indexed8Avx512;
        return set;
    }
    if (limit <= InstructionSet::Ssse3 && __builtin_cpu_supports("ssse3"))
        return {Rgb24Ssse3, Bitfields16Ssse3, Bitfields32Ssse3, Indexed1Ssse3, Indexed4Ssse3, Indexed8Plain};
#endif
    return {Rgb24Plain, Bitfields16Plain, Bitfields32Plain, Indexed1Plain, Indexed4Plain, Indexed8Plain};
}

Converters &Chosen() {
    static Converters chosen = Pick(InstructionSet::Best);
    return chosen;
}

}  // namespace

ChannelScale ScaleOfMask(uint32_t mask) {
    ChannelScale c;
    if (mask == 0) return c;
    int width = 0;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    while (c.shift + width < 32 && ((mask >> (c.shift + width)) & 1)) ++width;
    c.mask = mask;
    if (width >= 8) {
        c.mul = 1;
        c.down = static_cast<uint32_t>(width - 8);
        return c;
    }
    // Two copies of the value side by side, the top 8 bits of them; under 4 bits they
    // leave the low bits 0 (1 bit: 0xC0; 2 bits 01: 0x50; probes/odd_masks.txt).
    c.mul = (uint32_t{1} << width) | 1;
    if (2 * width >= 8) {
        c.down = static_cast<uint32_t>(2 * width - 8);
    } else {
        c.mul <<= 8 - 2 * width;
        c.down = 0;
    }
    return c;
}

void MakeIndexedColors(const uint32_t *table, size_t count, IndexedColors *out) {
    count = std::min<size_t>(count, 256);
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t rgb = i < count ? table[i] & 0xFFFFFF : 0;
        out->pixels[i] = rgb;
        out->blue[i] = static_cast<uint8_t>(rgb);
        out->green[i] = static_cast<uint8_t>(rgb >> 8);
        out->red[i] = static_cast<uint8_t>(rgb >> 16);
    }
}

void LimitConverters(InstructionSet limit) { Chosen() = Pick(limit); }

void ConvertRgb24(const uint8_t *row, int count, uint32_t *dst) { Chosen().rgb24(row, count, dst); }

void ConvertBitfields16(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) {
    Chosen().bitfields16(row, count, rgb, dst);
}

void ConvertBitfields32(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) {
    Chosen().bitfields32(row, count, rgb, dst);
}

void ConvertIndexed1(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst) {
    Chosen().indexed1(row, count, colors, dst);
}

void ConvertIndexed4(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst) {
    Chosen().indexed4(row, count, colors, dst);
}

void ConvertIndexed8(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst) {
    Chosen().indexed8(row, count, colors, dst);
}

}  // namespace winlayer::gdi
