// The row converters of the true-colour forms: 24-bit pixels and 16- and 32-bit
// bitfield pixels into 0x00RRGGBB. Each is a plain loop the compiler vectorises (24 bits:
// a loop of the compiler's portable vectors), built for AVX2, SSSE3 and the baseline and
// chosen once by what the processor has.
#pragma once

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

// For tests: the converters of the best instruction set the processor has, of SSSE3 at
// most, or of the baseline. Not thread-safe.
enum class InstructionSet { Best, Ssse3, Baseline };
void LimitConverters(InstructionSet limit);

// Blue, green, red bytes of `count` pixels.
void ConvertRgb24(const uint8_t *row, int count, uint32_t *dst);
// Little-endian 16-bit pixels through the red, green and blue scales.
void ConvertBitfields16(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst);
// 32-bit pixels through the red, green and blue scales.
void ConvertBitfields32(const uint8_t *row, int count, const ChannelScale *rgb, uint32_t *dst);

}  // namespace winlayer::gdi
