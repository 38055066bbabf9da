// BI_RLE8 / BI_RLE4: two-byte commands (a count and a colour byte, or an escape:
// 0 end-of-row, 1 end-of-bitmap, 2 delta dx dy, 3..255 an absolute run padded to an
// even number of bytes). RLE4 colour bytes hold two nibbles, high one first.
#include "gdi32/rle.h"

#include "common/bands.h"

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

// Follows a stream's commands from `at` while its row lies below `rows`: the sink is
// handed each encoded run (x, y, count, colour byte) and each absolute run (x, y, count,
// its bytes), y counting stored rows from the bottom. A walk stopped at a row limit goes
// on from where it stopped as if it had never stopped.
template <typename Sink>
void WalkFrom(const uint8_t *data, size_t size, int bit_count, int64_t rows, RleCursor *at, Sink &sink) {
    RleCursor c = *at;
    while (!c.ended && c.y < rows && c.pos + 2 <= size) {
        const uint8_t count = data[c.pos], value = data[c.pos + 1];
        c.pos += 2;
        if (count > 0) {
            sink.Run(c.x, c.y, count, value);
            c.x += count;
            continue;
        }
        if (value == kEndOfRow) {
            c.committed = c.pos;
            c.x = 0;
            ++c.y;
        } else if (value == kEndOfBitmap) {
            c.committed = c.pos;
            c.ended = true;
        } else if (value == kDelta) {
            c.committed = c.pos;
            if (c.pos + 2 > size) {
                c.ended = true;
                break;
            }
            c.x += data[c.pos];
            c.y += data[c.pos + 1];
            c.pos += 2;
            c.committed = c.pos;
        } else {
            const size_t bytes = bit_count == 8 ? value : (value + 1u) / 2;
            const size_t padded = bytes + (bytes % 2);
            if (c.pos + bytes > size) {
                c.ended = true;
                break;
            }
            sink.Absolute(c.x, c.y, value, data + c.pos);
            c.x += value;
            c.pos = std::min(size, c.pos + padded);
        }
    }
    *at = c;
}

// The whole walk. Returns the position just past the last command that left a row: the
// rows the platform keeps end there.
template <typename Sink>
size_t WalkRle(const uint8_t *data, size_t size, int bit_count, int64_t rows, Sink &sink) {
    RleCursor c;
    WalkFrom(data, size, bit_count, rows, &c, sink);
    return c.committed;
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

// A sink that writes runs into chosen rows and columns of the image: `out` row k holds
// image row rows[k] (top row 0), column k image column cols[k], both ascending. Each
// drawn pixel is looked up as RowWriter looks it up, and marked in `written`. The walk
// starts at or above the stored row of rows[lowest], the lowest row it draws.
template <int kBits>
class WindowWriter {
public:
    WindowWriter(const uint32_t *table, int columns, int rows, const std::vector<int> &row_list,
                 const std::vector<int> &cols, Surface *out, PixelMask *written, bool paint_pairs, int64_t lowest)
        : table_(table),
          columns_(columns),
          rows_(rows),
          row_list_(row_list),
          cols_(cols),
          contiguous_(!cols.empty() && cols.back() - cols.front() + 1 == static_cast<int>(cols.size())),
          out_(out),
          written_(written),
          paint_pairs_(paint_pairs),
          next_(lowest) {}

    void Run(int64_t x, int64_t y, size_t count, uint8_t value) {
        const int64_t slot = SlotOf(y);
        if (slot < 0 || x >= columns_) return;
        int64_t n = static_cast<int64_t>(count);
        if (kBits == 4 && paint_pairs_ && (x + n) % 2) ++n;
        const int64_t end = std::min<int64_t>(x + n, columns_);
        const uint32_t colors[2] = {table_[kBits == 8 ? value : value >> 4], table_[kBits == 8 ? value : value & 0xF]};
        if (kBits == 8 && contiguous_) {
            // One colour over an unbroken run of columns.
            const int64_t c0 = cols_.front(), a = std::max(x, c0), b = std::min<int64_t>(end, cols_.back() + 1);
            if (a >= b) return;
            std::fill_n(out_->Row(static_cast<int>(slot)) + (a - c0), b - a, colors[0]);
            if (written_) std::fill_n(written_->data() + slot * out_->width + (a - c0), b - a, uint8_t{1});
            return;
        }
        Columns(slot, x, end, [&](int64_t column) { return colors[(column - x) & 1]; });
    }

    void Absolute(int64_t x, int64_t y, size_t count, const uint8_t *bytes) {
        const int64_t slot = SlotOf(y);
        if (slot < 0 || x >= columns_) return;
        int64_t n = static_cast<int64_t>(count);
        if (kBits == 4 && paint_pairs_ && n % 2 && (x + n) % 2) ++n;  // the padding nibble, as RowWriter
        const int64_t end = std::min<int64_t>(x + n, columns_);
        Columns(slot, x, end, [&](int64_t column) {
            const auto k = static_cast<size_t>(column - x);
            return table_[kBits == 8 ? bytes[k] : Nibble(bytes[k / 2], k)];
        });
    }

private:
    // The row of `out` that holds stored row y (0 = bottom), or -1. Stored rows only
    // grow along a walk, so the image rows asked for are met from the last one down.
    int64_t SlotOf(int64_t y) {
        const int64_t top = rows_ - 1 - y;
        while (next_ >= 0 && row_list_[static_cast<size_t>(next_)] > top) --next_;
        return next_ >= 0 && row_list_[static_cast<size_t>(next_)] == top ? next_ : -1;
    }

    // Writes color(column) to every chosen column in [x, end) of out's row `slot`.
    template <typename Color>
    void Columns(int64_t slot, int64_t x, int64_t end, Color color) {
        uint32_t *row = out_->Row(static_cast<int>(slot));
        uint8_t *mark = written_ ? written_->data() + slot * out_->width : nullptr;
        if (contiguous_) {
            const int64_t c0 = cols_.front(), a = std::max(x, c0), b = std::min<int64_t>(end, cols_.back() + 1);
            for (int64_t column = a; column < b; ++column) row[column - c0] = color(column);
            if (mark && a < b) std::fill(mark + (a - c0), mark + (b - c0), uint8_t{1});
            return;
        }
        // Runs along a row start at growing columns, so the first chosen column a run
        // reaches is found onwards from the previous run's; a new row searches afresh.
        const auto n = static_cast<int64_t>(cols_.size());
        if (slot != cursor_slot_ || x < cursor_x_) {
            cursor_ = std::lower_bound(cols_.begin(), cols_.end(), x) - cols_.begin();
        } else {
            while (cursor_ < n && cols_[static_cast<size_t>(cursor_)] < x) ++cursor_;
        }
        cursor_slot_ = slot;
        cursor_x_ = x;
        for (int64_t k = cursor_; k < n && cols_[static_cast<size_t>(k)] < end; ++k) {
            row[k] = color(cols_[static_cast<size_t>(k)]);
            if (mark) mark[k] = 1;
        }
    }

    const uint32_t *table_;
    int64_t columns_;
    int64_t rows_;
    const std::vector<int> &row_list_;
    const std::vector<int> &cols_;
    bool contiguous_;
    Surface *out_;
    PixelMask *written_;
    bool paint_pairs_;
    int64_t next_;
    int64_t cursor_ = 0, cursor_slot_ = -1, cursor_x_ = 0;  // the first chosen column >= cursor_x_
};

// Walks the stream's commands of stored rows [from.y, limit) from `from`, drawing them.
void DrawFrom(const uint8_t *data, size_t end, int bit_count, const uint32_t *table, int columns, int rows,
              Surface *out, PixelMask *written, bool as_filled, int64_t limit, RleCursor from) {
    if (bit_count == 8) {
        RowWriter<8> writer(table, columns, rows, out, written, false);
        WalkFrom(data, end, bit_count, limit, &from, writer);
    } else {
        RowWriter<4> writer(table, columns, rows, out, written, as_filled);
        WalkFrom(data, end, bit_count, limit, &from, writer);
    }
}

// The decode of a large image, in bands. The first pass, which finds where the drawing
// ends, also marks where the walk stands as it reaches every few stored rows; a command
// draws only on the row the walk is on, so the stretches between marks draw disjoint rows,
// and each is walked from its mark by whichever thread takes it, exactly as the one walk
// would have walked it. A stretch whose commands can cover its rows (a run of two bytes
// covers at most 255 pixels) has its rows backed with memory first, in one call; a sparse
// one, as a tiny file claiming a large image has, leaves untouched rows unbacked.
void DecodeInBands(const uint8_t *data, size_t size, int bit_count, const uint32_t *table, int columns, int rows,
                   Surface *out, PixelMask *written, bool as_filled) {
    const int64_t pixels = int64_t{columns} * rows;
    const int64_t step = std::max<int64_t>(1, RowBandPixels(kDecodeBandPixels) / 4 / std::max(1, columns));
    const auto stretches = static_cast<int>((rows + step - 1) / step);
    std::vector<RleCursor> marks(static_cast<size_t>(stretches) + 1);
    RleCursor walk;
    NoPixels none;
    for (int k = 0; k < stretches; ++k) {
        WalkFrom(data, size, bit_count, k * step, &walk, none);
        marks[static_cast<size_t>(k)] = walk;
    }
    WalkFrom(data, size, bit_count, rows, &walk, none);
    marks.back() = walk;
    const size_t end = as_filled ? size : walk.committed;
    auto populate = [&](int k) {
        const int64_t y0 = k * step, y1 = std::min<int64_t>(rows, y0 + step);
        const size_t bytes = marks[static_cast<size_t>(k) + 1].pos - marks[static_cast<size_t>(k)].pos;
        if (static_cast<int64_t>(bytes) * 128 < (y1 - y0) * columns) return;
        const int64_t top0 = std::max<int64_t>(0, rows - y1), top1 = std::min<int64_t>(out->height, rows - y0);
        if (top0 >= top1) return;
        PopulateForWriting(out->Row(static_cast<int>(top0)),
                           static_cast<size_t>(top1 - top0) * static_cast<size_t>(out->width) * sizeof(uint32_t));
    };
    ForRowBands(stretches, pixels, kDecodeBandPixels, [&](int first, int last) {
        for (int k = first; k < last; ++k) populate(k);
        DrawFrom(data, end, bit_count, table, columns, rows, out, written, as_filled,
                 std::min<int64_t>(rows, last * step), marks[static_cast<size_t>(first)]);
    });
}

// The one decoder behind both entry points. Pixels reach the surface only from rows
// the stream leaves, so unless the broken-off row is kept, a first pass finds the last
// such command and the drawing stops there.
void Decode(const uint8_t *data, size_t size, int bit_count, const uint32_t *table, int columns, int rows, Surface *out,
            PixelMask *written, bool as_filled) {
    if (int64_t{columns} * rows >= 2 * RowBandPixels(kDecodeBandPixels)) {
        DecodeInBands(data, size, bit_count, table, columns, rows, out, written, as_filled);
        return;
    }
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

RleWindows::RleWindows(const uint8_t *data, size_t size, int bit_count, const std::vector<uint32_t> &colors,
                       int columns, int rows, bool as_filled)
    : data_(data), bit_count_(bit_count), columns_(columns), rows_(rows), as_filled_(as_filled) {
    // An index past the colour table is black.
    for (size_t i = 0; i < (size_t{1} << (bit_count == 4 ? 4 : 8)); ++i)
        table_[i] = i < colors.size() ? colors[i] & 0xFFFFFF : 0;
    NoPixels none;
    end_ = !data || as_filled ? size : WalkRle(data, size, bit_count, rows, none);
}

void RleWindows::Decode(const std::vector<int> &rows, const std::vector<int> &cols, Surface *out, PixelMask *written,
                        const uint32_t *fill) {
    if (written) written->assign(out->pixels.size(), 0);
    const auto nr = static_cast<int64_t>(rows.size());
    auto fill_rows = [&](int64_t k0, int64_t k1) {
        if (fill && k0 < k1) std::fill(out->Row(static_cast<int>(k0)), out->Row(static_cast<int>(k1)), *fill);
    };
    if (!data_ || (bit_count_ != 4 && bit_count_ != 8) || rows.empty() || cols.empty() || columns_ <= 0) {
        fill_rows(0, nr);
        return;
    }
    // The stored rows asked for: from the bottom one of the last image row to the top one
    // of the first. The walk resumes from the last start when it lies at or below.
    const int64_t first = rows_ - 1 - rows.back(), last = rows_ - 1 - rows.front();
    if (first < start_row_) start_ = RleCursor{};
    NoPixels none;
    WalkFrom(data_, end_, bit_count_, first, &start_, none);
    start_row_ = first;
    // The stored row of the k-th row asked for counting from the bottom one.
    auto stored = [&](int64_t k) { return rows_ - 1 - rows[static_cast<size_t>(nr - 1 - k)]; };
    // The work is the stream of every row from the first to the last: those in between are
    // walked too. Where it pays, the rows asked for go in stretches from the bottom up,
    // a walk that draws nothing marks where each begins, and each is drawn from its mark
    // by whichever thread takes it: a command draws only on the row the walk is on.
    const int64_t pixels = (last - first + 1) * columns_;
    int64_t step = nr, stretches = 1;
    if (RowBandsShared(static_cast<int>(nr), pixels, kDecodeBandPixels)) {
        stretches = std::min<int64_t>(
            nr, std::max<int64_t>(1, pixels / std::max<int64_t>(1, RowBandPixels(kDecodeBandPixels) / 4)));
        step = (nr + stretches - 1) / stretches;
        stretches = (nr + step - 1) / step;
    }
    std::vector<RleCursor> marks(static_cast<size_t>(stretches));
    marks[0] = start_;
    for (int64_t s = 1; s < stretches; ++s) {
        marks[static_cast<size_t>(s)] = marks[static_cast<size_t>(s) - 1];
        WalkFrom(data_, end_, bit_count_, stored(s * step), &marks[static_cast<size_t>(s)], none);
    }
    auto draw = [&](int64_t s0, int64_t s1) {
        const int64_t k0 = s0 * step, k1 = std::min(nr, s1 * step);
        // Asked rows k0..k1-1 from the bottom are out's rows nr-k1..nr-k0-1.
        fill_rows(nr - k1, nr - k0);
        RleCursor walk = marks[static_cast<size_t>(s0)];
        const int64_t limit = stored(k1 - 1) + 1, lowest = nr - 1 - k0;
        if (bit_count_ == 8) {
            WindowWriter<8> writer(table_, columns_, rows_, rows, cols, out, written, false, lowest);
            WalkFrom(data_, end_, bit_count_, limit, &walk, writer);
        } else {
            WindowWriter<4> writer(table_, columns_, rows_, rows, cols, out, written, as_filled_, lowest);
            WalkFrom(data_, end_, bit_count_, limit, &walk, writer);
        }
    };
    if (stretches == 1) {
        draw(0, 1);
        return;
    }
    ForRowBands(static_cast<int>(stretches), pixels, kDecodeBandPixels, [&](int s0, int s1) { draw(s0, s1); });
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
