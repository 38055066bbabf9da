// The row converters into 0x00RRGGBB: 24-bit pixels, 16- and 32-bit bitfield pixels and
// the colour-table lookups of 1, 4 and 8 bits. Each is built for the instruction sets
// that pay for it (AVX-512 with byte permutes, AVX2, SSSE3, the baseline) and chosen
// once by what the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winlayer::gdi {

// One channel of a bitfield pixel scaled to 8 bits: ((pixel & mask) >> shift) * mul >>
// down, masked to 8 bits. Wider channels keep their top bits (mul 1, down width - 8),
// narrower ones repeat their bits downwards (mul 1 + 2^w + 2^2w ..., so that all ones
// stays 255); an empty mask gives 0.
struct ChannelScale {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t mul = 0;
    uint32_t down = 0;
};
ChannelScale ScaleOfMask(uint32_t mask);

// A colour table as the lookups read it, made once per image: a 0x00RRGGBB entry for
// every index of 8 bits, and each channel in a plane of its own for the byte shuffles.
struct IndexedColors {
    alignas(64) uint8_t blue[256];
    alignas(64) uint8_t green[256];
    alignas(64) uint8_t red[256];
    uint32_t pixels[256];
};
// From the first `count` entries of `table` (at most 256 are read); the entries after
// them are black, and every entry's fourth byte is dropped.
void MakeIndexedColors(const uint32_t *table, size_t count, IndexedColors *out);

// For tests: the converters of the best instruction set the processor has, of AVX2 or
// SSSE3 at most, or of the baseline. Not thread-safe.
enum class InstructionSet { Best, Avx2, Ssse3, Baseline };
void LimitConverters(InstructionSet limit);

// Blue, green, red bytes of `count` pixels.
void ConvertRgb24(const uint8_t *row, int count, uint32_t *dst);
// Little-endian 16-bit pixels through the red, green and blue scales.
void ConvertBitfields16(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst);
// 32-bit pixels through the red, green and blue scales.
void ConvertBitfields32(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst);

// The first `count` indices of a row of 1, 4 or 8 bits a pixel (the most significant
// bits first) looked up in `colors`.
void ConvertIndexed1(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst);
void ConvertIndexed4(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst);
void ConvertIndexed8(const uint8_t *row, int count, const IndexedColors &colors, uint32_t *dst);

}  // namespace winlayer::gdi
