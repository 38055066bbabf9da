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

// The pixels of the row being decoded, held until the stream leaves the row.
class RowBuffer {
public:
    RowBuffer(const std::vector<uint32_t> &colors, Surface *out, PixelMask *written)
        : colors_(colors), out_(out), written_(written), pending_(static_cast<size_t>(out->width), -1) {}

    void Put(int64_t x, int index) {
        if (x >= 0 && x < out_->width) pending_[static_cast<size_t>(x)] = index;
    }

    // Writes the pending pixels into stored row y (0 = bottom), then starts afresh.
    void Commit(int64_t y) {
        if (y >= 0 && y < out_->height) {
            const int top = out_->height - 1 - static_cast<int>(y);
            uint32_t *row = out_->Row(top);
            for (size_t x = 0; x < pending_.size(); ++x) {
                if (pending_[x] < 0) continue;
                const auto index = static_cast<size_t>(pending_[x]);
                row[x] = index < colors_.size() ? colors_[index] & 0xFFFFFF : 0;
                if (written_) (*written_)[static_cast<size_t>(top) * pending_.size() + x] = 1;
            }
        }
        std::fill(pending_.begin(), pending_.end(), -1);
    }

private:
    const std::vector<uint32_t> &colors_;
    Surface *out_;
    PixelMask *written_;
    std::vector<int> pending_;
};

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

// Follows a stream's commands exactly as DecodeRle does, without a pixel buffer: the
// sink is handed each encoded run (x, y, count, colour byte) and each absolute run (x,
// y, count, its bytes), y counting stored rows from the bottom. Returns the position
// just past the last command that left a row: the stream's effect ends there.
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

// A sink that writes runs straight into the rows of a surface through a full table.
template <int kBits>
class RowWriter {
public:
    RowWriter(const uint32_t *table, int columns, int rows, Surface *out)
        : table_(table), limit_(std::min(columns, out->width)), rows_(rows), out_(out) {}

    void Run(int64_t x, int64_t y, size_t count, uint8_t value) {
        uint32_t *row = RowOf(y);
        if (!row || x >= limit_) return;
        const int64_t end = std::min<int64_t>(x + static_cast<int64_t>(count), limit_);
        if constexpr (kBits == 8) {
            std::fill_n(row + x, end - x, table_[value]);
        } else {
            const uint32_t colors[2] = {table_[value >> 4], table_[value & 0xF]};
            for (int64_t i = x; i < end; ++i) row[i] = colors[(i - x) & 1];
        }
    }

    void Absolute(int64_t x, int64_t y, size_t count, const uint8_t *bytes) {
        uint32_t *row = RowOf(y);
        if (!row || x >= limit_) return;
        const int64_t end = std::min<int64_t>(x + static_cast<int64_t>(count), limit_);
        for (int64_t i = x; i < end; ++i) {
            const size_t k = static_cast<size_t>(i - x);
            row[i] = table_[kBits == 8 ? bytes[k] : Nibble(bytes[k / 2], k)];
        }
    }

private:
    // The surface row of stored row y (0 = bottom), or null when it lies outside.
    uint32_t *RowOf(int64_t y) const {
        const int64_t top = rows_ - 1 - y;
        return top >= 0 && top < out_->height ? out_->Row(static_cast<int>(top)) : nullptr;
    }

    const uint32_t *table_;
    int64_t limit_;
    int64_t rows_;
    Surface *out_;
};

}  // namespace

void DecodeRle(const uint8_t *data, size_t size, int bit_count, const std::vector<uint32_t> &colors, Surface *out,
               PixelMask *written, bool as_filled) {
    if (!out) return;
    if (written) written->assign(out->pixels.size(), 0);
    if (!data || (bit_count != 4 && bit_count != 8)) return;
    RowBuffer row(colors, out, written);
    int64_t x = 0, y = 0;
    size_t pos = 0;
    // The row the stream breaks off in, kept when drawing as filled.
    auto broken_off = [&] {
        if (as_filled) row.Commit(y);
    };
    while (y < out->height && pos + 2 <= size) {
        const uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (size_t i = 0; i < count; ++i, ++x) row.Put(x, bit_count == 8 ? value : Nibble(value, i));
            // A 4-bit run is painted in whole pairs of columns: ending on an odd column,
            // it paints the next one too, which a later command may paint over.
            if (as_filled && bit_count == 4 && x % 2) row.Put(x, Nibble(value, count));
            continue;
        }
        if (value == kEndOfRow) {
            row.Commit(y);
            x = 0;
            ++y;
        } else if (value == kEndOfBitmap) {
            row.Commit(y);
            return;
        } else if (value == kDelta) {
            row.Commit(y);  // the platform keeps the row even when the offsets are missing
            if (pos + 2 > size) return;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {
            const size_t bytes = bit_count == 8 ? value : (value + 1u) / 2;
            const size_t padded = bytes + (bytes % 2);
            if (pos + bytes > size) return broken_off();
            for (size_t i = 0; i < value; ++i, ++x)
                row.Put(x, bit_count == 8 ? data[pos + i] : Nibble(data[pos + i / 2], i));
            pos = std::min(size, pos + padded);
        }
    }
    broken_off();
}

void DecodeRleOnto(const uint8_t *data, size_t size, int bit_count, const uint32_t *table, int columns, int rows,
                   Surface *out) {
    if (!out || !data || !table || columns <= 0 || rows <= 0 || (bit_count != 4 && bit_count != 8)) return;
    // Pixels reach the surface only from rows the stream leaves, so draw no further
    // than the last such command.
    NoPixels none;
    const size_t end = WalkRle(data, size, bit_count, rows, none);
    if (bit_count == 8) {
        RowWriter<8> writer(table, columns, rows, out);
        WalkRle(data, end, bit_count, rows, writer);
    } else {
        RowWriter<4> writer(table, columns, rows, out);
        WalkRle(data, end, bit_count, rows, writer);
    }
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
