// BI_RLE8 / BI_RLE4: two-byte commands (a count and a colour byte, or an escape:
// 0 end-of-row, 1 end-of-bitmap, 2 delta dx dy, 3..255 an absolute run padded to an
// even number of bytes). RLE4 colour bytes hold two nibbles, high one first.
#include "gdi32/rle.h"

#include <algorithm>

namespace winlayer::gdi {
namespace {

constexpr uint8_t kEndOfRow = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;
constexpr size_t kMaxRun = 255;

int Nibble(uint8_t byte, size_t i) { return i % 2 ? byte & 0xF : byte >> 4; }

// Length of the run of equal indices starting at i, at most kMaxRun.
size_t RunLength(const uint8_t *row, size_t i, size_t width) {
    size_t n = 1;
    while (i + n < width && n < kMaxRun && row[i + n] == row[i]) ++n;
    return n;
}

void EncodeRow(const uint8_t *row, size_t width, int bit_count, std::vector<uint8_t> *out) {
    // An absolute run pays off only against runs shorter than this.
    const size_t break_run = bit_count == 8 ? 3 : 5;
    size_t i = 0;
    while (i < width) {
        const size_t run = RunLength(row, i, width);
        if (run >= 2) {
            out->push_back(static_cast<uint8_t>(run));
            out->push_back(bit_count == 8 ? row[i] : static_cast<uint8_t>(row[i] << 4 | row[i]));
            i += run;
            continue;
        }
        size_t end = i;
        while (end < width && end - i < kMaxRun && RunLength(row, end, width) < break_run) ++end;
        const size_t n = end - i;
        if (n < 3) {  // counts 1 and 2 after an escape mean end-of-bitmap and delta
            out->push_back(1);
            out->push_back(bit_count == 8 ? row[i] : static_cast<uint8_t>(row[i] << 4));
            ++i;
            continue;
        }
        out->push_back(0);
        out->push_back(static_cast<uint8_t>(n));
        size_t bytes = 0;
        if (bit_count == 8) {
            out->insert(out->end(), row + i, row + end);
            bytes = n;
        } else {
            for (size_t k = 0; k < n; k += 2) {
                const uint8_t high = row[i + k], low = k + 1 < n ? row[i + k + 1] : 0;
                out->push_back(static_cast<uint8_t>(high << 4 | low));
            }
            bytes = (n + 1) / 2;
        }
        if (bytes % 2) out->push_back(0);
        i = end;
    }
}

// Follows a stream's commands: the sink is handed each encoded run (x, y, count, colour
// byte) and each absolute run (x, y, count, its bytes), y counting stored rows from the
// bottom. Returns the position just past the last command that left a row: the rows
// the platform keeps end there.
template <typename Sink>
size_t WalkRle(const uint8_t *data, size_t size, int bit_count, int64_t rows, Sink &sink) {
    int64_t x = 0, y = 0;
    size_t pos = 0, committed = 0;
    while (y < rows && pos + 2 <= size) {
        const uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            sink.Run(x, y, count, value);
            x += count;
            continue;
        }
        if (value == kEndOfRow) {
            committed = pos;
            x = 0;
            ++y;
        } else if (value == kEndOfBitmap) {
            return pos;
        } else if (value == kDelta) {
            committed = pos;
            if (pos + 2 > size) return committed;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            committed = pos;
        } else {
            const size_t bytes = bit_count == 8 ? value : (value + 1u) / 2;
            const size_t padded = bytes + (bytes % 2);
            if (pos + bytes > size) return committed;
            sink.Absolute(x, y, value, data + pos);
            x += value;
            pos = std::min(size, pos + padded);
        }
    }
    return committed;
}

// A sink that draws nothing: the first pass, which finds where the stream's effect ends.
struct NoPixels {
    void Run(int64_t, int64_t, size_t, uint8_t) {}
    void Absolute(int64_t, int64_t, size_t, const uint8_t *) {}
};

// A sink that writes runs straight into the rows of a surface through a full table,
// marking in `written` (when given, one entry per surface pixel) the pixels it draws.
// With `paint_pairs`, a 4-bit run ending on an odd column paints the next column too,
// in the next colour of its pair or in the padding nibble of an absolute run.
template <int kBits>
class RowWriter {
public:
    RowWriter(const uint32_t *table, int columns, int rows, Surface *out, PixelMask *written, bool paint_pairs)
        : table_(table),
          limit_(std::min(columns, out->width)),
          rows_(rows),
          out_(out),
          written_(written),
          paint_pairs_(paint_pairs) {}

    void Run(int64_t x, int64_t y, size_t count, uint8_t value) {
        uint32_t *row = RowOf(y);
        if (!row || x >= limit_) return;
        int64_t n = static_cast<int64_t>(count);
        if (kBits == 4 && paint_pairs_ && (x + n) % 2) ++n;
        const int64_t end = std::min<int64_t>(x + n, limit_);
        if constexpr (kBits == 8) {
            std::fill_n(row + x, end - x, table_[value]);
        } else {
            const uint32_t colors[2] = {table_[value >> 4], table_[value & 0xF]};
            for (int64_t i = x; i < end; ++i) row[i] = colors[(i - x) & 1];
        }
        Mark(y, x, end);
    }

    void Absolute(int64_t x, int64_t y, size_t count, const uint8_t *bytes) {
        uint32_t *row = RowOf(y);
        if (!row || x >= limit_) return;
        int64_t n = static_cast<int64_t>(count);
        // An odd 4-bit run from an even column paints its padding nibble too
        // (probes/rle4_abs_pad.txt): the last byte is written whole.
        if (kBits == 4 && paint_pairs_ && n % 2 && (x + n) % 2) ++n;
        const int64_t end = std::min<int64_t>(x + n, limit_);
        for (int64_t i = x; i < end; ++i) {
            const size_t k = static_cast<size_t>(i - x);
            row[i] = table_[kBits == 8 ? bytes[k] : Nibble(bytes[k / 2], k)];
        }
        Mark(y, x, end);
    }

private:
    int64_t Top(int64_t y) const { return rows_ - 1 - y; }

    // The surface row of stored row y (0 = bottom), or null when it lies outside.
    uint32_t *RowOf(int64_t y) const {
        const int64_t top = Top(y);
        return top >= 0 && top < out_->height ? out_->Row(static_cast<int>(top)) : nullptr;
    }

    void Mark(int64_t y, int64_t x, int64_t end) {
        if (!written_) return;
        const auto first = written_->begin() + static_cast<ptrdiff_t>(Top(y) * out_->width + x);
        std::fill(first, first + (end - x), uint8_t{1});
    }

    const uint32_t *table_;
    int64_t limit_;
    int64_t rows_;
    Surface *out_;
    PixelMask *written_;
    bool paint_pairs_;
};

// The one decoder behind both entry points. Pixels reach the surface only from rows
// the stream leaves, so unless the broken-off row is kept, a first pass finds the last
// such command and the drawing stops there.
void Decode(const uint8_t *data, size_t size, int bit_count, const uint32_t *table, int columns, int rows, Surface *out,
            PixelMask *written, bool as_filled) {
    NoPixels none;
    const size_t end = as_filled ? size : WalkRle(data, size, bit_count, rows, none);
    if (bit_count == 8) {
        RowWriter<8> writer(table, columns, rows, out, written, false);
        WalkRle(data, end, bit_count, rows, writer);
    } else {
        RowWriter<4> writer(table, columns, rows, out, written, as_filled);
        WalkRle(data, end, bit_count, rows, writer);
    }
}

}  // namespace

void DecodeRle(const uint8_t *data, size_t size, int bit_count, const std::vector<uint32_t> &colors, Surface *out,
               PixelMask *written, bool as_filled) {
    if (!out) return;
    if (written) written->assign(out->pixels.size(), 0);
    if (!data || (bit_count != 4 && bit_count != 8) || out->width <= 0 || out->height <= 0) return;
    // An index past the colour table is black.
    uint32_t table[256] = {};
    for (size_t i = 0; i < (size_t{1} << bit_count); ++i) table[i] = i < colors.size() ? colors[i] & 0xFFFFFF : 0;
    Decode(data, size, bit_count, table, out->width, out->height, out, written, as_filled);
}

void DecodeRleOnto(const uint8_t *data, size_t size, int bit_count, const uint32_t *table, int columns, int rows,
                   Surface *out) {
    if (!out || !data || !table || columns <= 0 || rows <= 0 || (bit_count != 4 && bit_count != 8)) return;
    Decode(data, size, bit_count, table, columns, rows, out, nullptr, false);
}

std::vector<uint8_t> EncodeRle(const std::vector<uint8_t> &indices, int width, int height, int bit_count) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || indices.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return out;
    for (int y = height - 1; y >= 0; --y) {
        EncodeRow(indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width),
                  bit_count, &out);
        out.push_back(0);
        out.push_back(kEndOfRow);
    }
    out.push_back(0);
    out.push_back(kEndOfBitmap);
    return out;
}

}  // namespace winlayer::gdi
