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

// Where a walk through a stream stands between two commands: the next pixel's column
// and stored row (from the bottom), the next command's position, the position just past
// the last command that left a row, and whether the stream has ended.
struct RleCursor {
    int64_t x = 0, y = 0;
    size_t pos = 0, committed = 0;
    bool ended = false;
};

// Decodes chosen rows and columns of an image `columns` x `rows` from the same stream
// as DecodeRle (with `as_filled` as there), each pixel as DecodeRle gives it: for a draw
// that shows only part of a large image. The stream is walked once to find where its
// drawing ends; each Decode then walks only the commands of the rows it asks for,
// resuming where the previous one began when it asks for rows no lower (so bands asked
// for from the bottom up walk the stream about twice beside that first walk).
class RleWindows {
public:
    RleWindows(const uint8_t *data, size_t size, int bit_count, const std::vector<uint32_t> &colors, int columns,
               int rows, bool as_filled);

    // Image rows `rows` (top row 0) and columns `cols`, each ascending, distinct and
    // inside the image, onto `out` (cols.size() x rows.size()): pixels the stream does not
    // draw keep what `out` holds, or become *fill when `fill` is given. `written`, when
    // given, is sized as `out` and marks each pixel drawn. A large window is drawn on
    // several threads.
    void Decode(const std::vector<int> &rows, const std::vector<int> &cols, Surface *out, PixelMask *written,
                const uint32_t *fill = nullptr);

private:
    const uint8_t *data_;
    size_t end_ = 0;  // where the drawing ends
    int bit_count_;
    int columns_, rows_;
    bool as_filled_;
    uint32_t table_[256] = {};
    RleCursor start_;  // the first command at or above stored row start_row_
    int64_t start_row_ = 0;
};

// Encodes colour indices (width x height, top row first, each below 2^bit_count) as a
// BI_RLE8 or BI_RLE4 stream: bottom row first, runs of equal pixels, absolute runs for
// mixed ones, end-of-row after each row, end-of-bitmap last.
std::vector<uint8_t> EncodeRle(const std::vector<uint8_t> &indices, int width, int height, int bit_count);

}  // namespace winlayer::gdi
