// The BI_RLE8 and BI_RLE4 codecs: a decoder that follows the platform on damaged
// streams and never reads or writes outside its buffers, and a compact encoder whose
// output decodes back to the same pixels.
#pragma once

#include "common/internal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winlayer::gdi {

// Decodes `size` bytes of a BI_RLE8 (bit_count 8) or BI_RLE4 (bit_count 4) stream onto
// `out`, which already has the image's size (top row first; the stream's first row is
// the bottom one). As the platform does, a row's pixels reach `out` only when the
// stream leaves the row by end-of-row, delta or end-of-bitmap, so pixels the stream
// skips, and those of a row it breaks off in, keep what `out` held. Pixels past the
// end of a row are dropped (no wrap), a delta past the image ends the drawing.
// `written`, when given, is sized to width x height and marks each pixel drawn.
// `as_filled` decodes as the platform draws where it paints skipped pixels itself (every
// StretchDIBits but a whole image at its own size): a BI_RLE4 run ending on an odd
// column paints the next column too, in the next colour of its pair (an odd absolute
// run from an even column in its padding nibble), and the pixels of
// the row the stream breaks off in are kept.
void DecodeRle(const uint8_t *data, size_t size, int bit_count, const std::vector<uint32_t> &colors, Surface *out,
               PixelMask *written, bool as_filled = false);

// Decodes the same stream as DecodeRle, for an image `columns` x `rows`, straight onto
// `out`, whose top row is the image's top row (what lies outside `out` is dropped).
// Colours come from `table`, which has an entry for every index of the bit count, so
// pixels the stream draws are looked up once a run; pixels it does not draw, and those
// of a row it breaks off in, keep what `out` holds.
void DecodeRleOnto(const uint8_t *data, size_t size, int bit_count, const uint32_t *table, int columns, int rows,
                   Surface *out);

// Encodes colour indices (width x height, top row first, each below 2^bit_count) as a
// BI_RLE8 or BI_RLE4 stream: bottom row first, runs of equal pixels, absolute runs for
// mixed ones, end-of-row after each row, end-of-bitmap last.
std::vector<uint8_t> EncodeRle(const std::vector<uint8_t> &indices, int width, int height, int bit_count);

}  // namespace winlayer::gdi
