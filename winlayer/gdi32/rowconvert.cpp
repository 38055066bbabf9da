// The vectorised row converters. The loop bodies are written once, inlined into one
// function per instruction set, and the best of those is picked on first use. Pixels are
// put together from single bytes, so those loops depend neither on alignment nor on the
// host's byte order; the 24-bit shuffle, in the compiler's portable vectors, assumes a
// little-endian host.
#include "gdi32/rowconvert.h"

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

using Rgb24Fn = void (*)(const uint8_t *, int, uint32_t *);
using BitfieldsFn = void (*)(const uint8_t *, int, const ChannelScale *, uint32_t *);

// One set of the three converters for an instruction set.
struct Converters {
    Rgb24Fn rgb24;
    BitfieldsFn bitfields16, bitfields32;
};

#define WINLAYER_CONVERTERS(name, attribute)                                                                  \
    attribute void Rgb24##name(const uint8_t *row, int count, uint32_t *dst) { Rgb24Body(row, count, dst); }  \
    attribute void Bitfields16##name(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) { \
        Bitfields16Body(row, count, rgb, dst);                                                                \
    }                                                                                                         \
    attribute void Bitfields32##name(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) { \
        Bitfields32Body(row, count, rgb, dst);                                                                \
    }

#if defined(__x86_64__) || defined(__i386__)
WINLAYER_CONVERTERS(Avx2, [[gnu::target("avx2")]])
WINLAYER_CONVERTERS(Ssse3, [[gnu::target("ssse3")]])
#endif
WINLAYER_CONVERTERS(Plain, )
#undef WINLAYER_CONVERTERS

// The best set the processor runs, no better than `limit`.
Converters Pick(InstructionSet limit) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (limit == InstructionSet::Best && __builtin_cpu_supports("avx2"))
        return {Rgb24Avx2, Bitfields16Avx2, Bitfields32Avx2};
    if (limit != InstructionSet::Baseline && __builtin_cpu_supports("ssse3"))
        return {Rgb24Ssse3, Bitfields16Ssse3, Bitfields32Ssse3};
#endif
    return {Rgb24Plain, Bitfields16Plain, Bitfields32Plain};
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
    // Copies of the value side by side until they fill 8 bits, then the top 8 of them.
    int filled = 0;
    for (; filled < 8; filled += width) c.mul |= uint32_t{1} << filled;
    c.down = static_cast<uint32_t>(filled - 8);
    return c;
}

void LimitConverters(InstructionSet limit) { Chosen() = Pick(limit); }

void ConvertRgb24(const uint8_t *row, int count, uint32_t *dst) { Chosen().rgb24(row, count, dst); }

void ConvertBitfields16(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) {
    Chosen().bitfields16(row, count, rgb, dst);
}

void ConvertBitfields32(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst) {
    Chosen().bitfields32(row, count, rgb, dst);
}

}  // namespace winlayer::gdi
