// The DIB a StretchDIBits draw reads, opened once and decoded a band at a time: only the
// rows and columns that reach the destination.
#include "common/bands.h"
#include "gdi32/colorlookup.h"
#include "gdi32/dibstretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace winlayer::gdi {

namespace {

// The forms whose pixels a draw reads one by one from the row: a byte a pixel, three,
// or four in the 0x00RRGGBB layout (the fourth byte kept, as a whole row's decode keeps
// it).
enum class PickedPixels { None, Indexed8, Rgb24, Native32 };

PickedPixels Picking(const DibFormat &format) {
    if (format.bit_count == 8) return PickedPixels::Indexed8;
    if (format.bit_count == 24) return PickedPixels::Rgb24;
    if (format.bit_count == 32 && IsNativeLayout(format)) return PickedPixels::Native32;
    return PickedPixels::None;
}

// The pixels of `row` at columns cols[0..count), as DecodeDibRow gives them.
void PickPixels(PickedPixels form, const IndexedColors &lookup, const uint8_t *row, const int *cols, int count,
                uint32_t *dst) {
    switch (form) {
        case PickedPixels::Indexed8:
            for (int i = 0; i < count; ++i) dst[i] = lookup.pixels[row[cols[i]]];
            break;
        case PickedPixels::Rgb24:
            for (int i = 0; i < count; ++i) {
                const uint8_t *p = row + 3 * static_cast<size_t>(cols[i]);
                dst[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            }
            break;
        case PickedPixels::Native32:
            for (int i = 0; i < count; ++i) std::memcpy(dst + i, row + 4 * static_cast<size_t>(cols[i]), 4);
            break;
        case PickedPixels::None: break;
    }
}

}  // namespace

void Reshape(Surface *surface, int width, int height) {
    surface->width = width;
    surface->height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (count <= surface->pixels.capacity()) {
        surface->pixels.resize(count);
        return;
    }
    // Exactly as large as asked: growing in place could double the storage.
    surface->Resize(width, height, 0);
}

bool DibSource::Open(const BITMAPINFO *info, const DibFormat &format, const void *bits, UINT usage, DeviceContext *dc,
                     bool fill_skipped) {
    format_ = format;
    bits_ = static_cast<const uint8_t *>(bits);
    fill_skipped_ = fill_skipped;
    if (!ReadColorTable(info, format, usage, SelectedPaletteEntries(dc), &colors_)) return false;
    // Onto a 1-bit bitmap, the one entry nearest the background colour becomes white
    // and every other black, whatever the entries hold (probes/pal_mono.txt).
    Target target;
    if (format.bit_count <= 8 && !colors_.empty() && ResolveTarget(dc, &target) && target.monochrome) {
        const size_t nearest = NearestColor(colors_, target.background);
        for (size_t i = 0; i < colors_.size(); ++i)
            colors_[i] = i == nearest ? target.background : target.background ^ 1;
    }
    if (IsRle(format)) {
        if (format.size_image == 0) return false;
        rle_.emplace(bits_, format.size_image, format.bit_count, colors_, format.width, format.height, fill_skipped);
        return true;
    }
    if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
    // An index past the colour table is black.
    if (format.bit_count <= 8)
        MakeIndexedColors(colors_.data(), std::min(colors_.size(), size_t{1} << format.bit_count), &lookup_);
    return true;
}

void DibSource::Decode(const std::vector<int> &rows, const std::vector<int> &cols, DecodedDib *out) {
    const auto nc = static_cast<int>(cols.size()), nr = static_cast<int>(rows.size());
    Reshape(&out->pixels, nc, nr);
    out->written.clear();
    if (rle_) {
        // Where the platform paints skipped pixels itself, they take the first colour of
        // the table, and no mark of what the stream drew is needed.
        if (fill_skipped_) {
            const uint32_t first = colors_.empty() ? 0 : colors_[0] & 0xFFFFFF;
            rle_->Decode(rows, cols, &out->pixels, nullptr, &first);
            return;
        }
        PreferSmallPages(out->pixels.pixels.data(), out->pixels.pixels.size() * sizeof(uint32_t));
        rle_->Decode(rows, cols, &out->pixels, &out->written);
        return;
    }
    // Rows are decoded from a byte boundary at every bit count (a multiple of 8
    // pixels) up to the last column asked for, straight into place when the columns
    // run unbroken from there.
    const int c0 = cols.front(), c1 = cols.back() + 1, start = c0 & ~7;
    const bool in_place = start == c0 && c1 - c0 == nc;
    const size_t offset = static_cast<size_t>(start) * format_.bit_count / 8;
    // Scattered columns of whole-byte pixels are read one by one; the others are
    // decoded from `start` to the last column and picked from that.
    const PickedPixels picked = in_place ? PickedPixels::None : Picking(format_);
    ForRowBands(nr, int64_t{nr} * nc, kDecodeBandPixels, [&](int first, int last) {
        std::vector<uint32_t> line(in_place || picked != PickedPixels::None ? 0 : static_cast<size_t>(c1 - start));
        for (int k = first; k < last; ++k) {
            const size_t stored = static_cast<size_t>(format_.top_down ? rows[k] : format_.height - 1 - rows[k]);
            const uint8_t *row = bits_ + stored * format_.stride + offset;
            uint32_t *dst = out->pixels.Row(k);
            if (in_place) {
                DecodeDibRow(format_, &lookup_, row, nc, dst);
                continue;
            }
            if (picked != PickedPixels::None) {
                PickPixels(picked, lookup_, row - offset, cols.data(), nc, dst);
                continue;
            }
            DecodeDibRow(format_, &lookup_, row, c1 - start, line.data());
            for (int i = 0; i < nc; ++i) dst[i] = line[static_cast<size_t>(cols[i] - start)];
        }
    });
}

const DecodedDib &Gather(DibSource &source, const AxisMap &mx, const AxisMap &my, Span cols, Span rows,
                         DecodedDib *window, DecodedDib *spread, size_t most) {
    auto distinct = [](const AxisMap &map, Span span, std::vector<int> *list, std::vector<int> *slot) {
        for (int64_t g = span.lo; g < span.hi; ++g) {
            const auto v = static_cast<int>(map.At(g));
            if (list->empty() || list->back() != v) list->push_back(v);
            slot->push_back(static_cast<int>(list->size()) - 1);
        }
    };
    std::vector<int> col_list, row_list, col_slot, row_slot;
    distinct(mx, cols, &col_list, &col_slot);
    distinct(my, rows, &row_list, &row_slot);
    source.Decode(row_list, col_list, window);
    if (col_list.size() == col_slot.size() && row_list.size() == row_slot.size()) return *window;
    const auto w = static_cast<int>(col_slot.size()), h = static_cast<int>(row_slot.size());
    if (spread->pixels.pixels.capacity() == 0) spread->pixels.pixels.reserve(most);
    Reshape(&spread->pixels, w, h);
    spread->written.clear();
    if (!window->written.empty()) spread->written.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int j = 0; j < h; ++j) {
        const size_t from_row = static_cast<size_t>(row_slot[j]) * col_list.size();
        for (int i = 0; i < w; ++i) {
            const size_t from = from_row + static_cast<size_t>(col_slot[i]);
            spread->pixels.Row(j)[i] = window->pixels.pixels[from];
            if (!spread->written.empty()) spread->written[static_cast<size_t>(j) * w + i] = window->written[from];
        }
    }
    return *spread;
}
}  // namespace winlayer::gdi
