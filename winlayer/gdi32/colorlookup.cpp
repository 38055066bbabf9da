// The nearest-colour cells of captures. A cell holds every colour whose channels agree in
// their top five bits; an entry can be nearest to one of them only if its distance to the
// cell's box is at most the smallest distance any entry has to the box's farthest corner,
// so a cell keeps those entries alone, or the answer itself when only one is left. An
// 8-bit capture sees one colour a cell, the middle of its step: its answer is exact at once.
#include "gdi32/colorlookup.h"

#include "common/bands.h"

#include <algorithm>
#include <climits>

namespace winlayer::gdi {
namespace {

uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

uint32_t Square(int v) { return static_cast<uint32_t>(v * v); }

constexpr size_t kBlockColors = 512;                // 8 x 8 x 8 colours of a cell
constexpr size_t kMaxBlockBytes = size_t{1} << 20;  // at most 2048 cells keep answers per colour

}  // namespace

ColorLookup::ColorLookup(const std::vector<uint32_t> &table, bool quantized)
    : table_(table), quantized_(quantized), cells_(size_t{1} << 15, kUnknown) {
    if (!quantized_) return;
    planes_.resize(4 * table_.size());
    for (size_t i = 0; i < table_.size(); ++i)
        for (int c = 0; c < 3; ++c)
            planes_[c * table_.size() + i] = static_cast<int32_t>(Channel(table_[i], 16 - 8 * c));
}

// The one colour of an 8-bit capture's cell against every entry at once: distances in a
// plane of their own, then the first of the smallest.
uint32_t ColorLookup::FillPoint(uint32_t key) {
    const size_t n = table_.size();
    const int32_t r = static_cast<int32_t>(((key >> 10) & 0x1F) << 3) + 4;
    const int32_t g = static_cast<int32_t>(((key >> 5) & 0x1F) << 3) + 4;
    const int32_t b = static_cast<int32_t>((key & 0x1F) << 3) + 4;
    const int32_t *red = planes_.data(), *green = red + n, *blue = green + n;
    int32_t *distance = planes_.data() + 3 * n;
    int32_t best = INT32_MAX;
    for (size_t i = 0; i < n; ++i) {
        const int32_t dr = red[i] - r, dg = green[i] - g, db = blue[i] - b;
        distance[i] = dr * dr + dg * dg + db * db;
        best = std::min(best, distance[i]);
    }
    size_t index = 0;
    while (distance[index] != best) ++index;
    return cells_[key] = static_cast<uint32_t>(index);
}

uint32_t ColorLookup::Fill(uint32_t key) {
    if (table_.empty()) return cells_[key] = 0;
    if (quantized_) return FillPoint(key);
    int lo[3], hi[3];  // the cell's box per channel
    for (int c = 0; c < 3; ++c) {
        lo[c] = static_cast<int>((key >> (10 - 5 * c)) & 0x1F) << 3;
        hi[c] = lo[c] + 7;
    }
    auto near_far = [&](uint32_t color, uint32_t *near, uint32_t *far) {
        *near = *far = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = static_cast<int>(Channel(color, 16 - 8 * c));
            *near += v < lo[c] ? Square(lo[c] - v) : v > hi[c] ? Square(v - hi[c]) : 0;
            *far += std::max(Square(v - lo[c]), Square(v - hi[c]));
        }
    };
    uint32_t bound = UINT32_MAX;
    for (uint32_t color : table_) {
        uint32_t near, far;
        near_far(color, &near, &far);
        bound = std::min(bound, far);
    }
    const size_t start = lists_.size();
    lists_.push_back(0);
    lists_.push_back(kNoBlock);
    for (size_t i = 0; i < table_.size(); ++i) {
        uint32_t near, far;
        near_far(table_[i], &near, &far);
        if (near <= bound) lists_.push_back(static_cast<uint32_t>(i));
    }
    const size_t count = lists_.size() - start - 2;
    if (count == 1) {
        const uint32_t index = lists_[start + 2];
        lists_.resize(start);
        return cells_[key] = index;
    }
    lists_[start] = static_cast<uint32_t>(count);
    // Answers that fit a byte are kept per colour, for a bounded number of cells.
    if (keep_answers_ && table_.size() <= kUnknownColor && blocks_.size() < kMaxBlockBytes) {
        lists_[start + 1] = static_cast<uint32_t>(blocks_.size() / kBlockColors);
        blocks_.resize(blocks_.size() + kBlockColors, kUnknownColor);
    }
    return cells_[key] = kList | static_cast<uint32_t>(start);
}

void ColorLookup::FindAll() {
    keep_answers_ = false;
    if (!quantized_ || table_.empty()) {
        for (uint32_t key = 0; key < cells_.size(); ++key)
            if (cells_[key] == kUnknown) Fill(key);
        return;
    }
    // Each cell's one colour against every entry, cells side by side in bands of one red
    // level (1024 cells) each: every cell is written by its band alone.
    const size_t n = table_.size();
    const int32_t *red = planes_.data(), *green = red + n, *blue = green + n;
    ForRowBands(32, static_cast<int64_t>(cells_.size() * n), kDecodeBandPixels, [&](int first, int last) {
        for (uint32_t key = static_cast<uint32_t>(first) << 10; key < static_cast<uint32_t>(last) << 10; ++key) {
            const int32_t r = static_cast<int32_t>(((key >> 10) & 0x1F) << 3) + 4;
            const int32_t g = static_cast<int32_t>(((key >> 5) & 0x1F) << 3) + 4;
            const int32_t b = static_cast<int32_t>((key & 0x1F) << 3) + 4;
            int32_t best = INT32_MAX;
            uint32_t index = 0;
            for (size_t i = 0; i < n; ++i) {
                const int32_t dr = red[i] - r, dg = green[i] - g, db = blue[i] - b;
                const int32_t distance = dr * dr + dg * dg + db * db;
                if (distance < best) {
                    best = distance;
                    index = static_cast<uint32_t>(i);
                }
            }
            cells_[key] = index;
        }
    });
}

size_t ColorLookup::FromList(uint32_t offset, uint32_t rgb) {
    const uint32_t block = lists_[offset + 1];
    if (block == kNoBlock) return Search(lists_.data() + offset, rgb);
    const uint32_t color = ((rgb >> 10) & 0x1C0) | ((rgb >> 5) & 0x38) | (rgb & 7);
    uint8_t &answer = blocks_[size_t{block} * kBlockColors + color];
    if (answer == kUnknownColor) answer = static_cast<uint8_t>(Search(lists_.data() + offset, rgb));
    return answer;
}

size_t ColorLookup::Search(const uint32_t *list, uint32_t rgb) const {
    const uint32_t count = list[0];
    const uint32_t *candidates = list + 2;
    size_t best = candidates[0];
    uint32_t best_distance = UINT32_MAX;
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t color = table_[candidates[n]];
        uint32_t distance = 0;
        for (int shift : {16, 8, 0})
            distance += Square(static_cast<int>(Channel(color, shift)) - static_cast<int>(Channel(rgb, shift)));
        if (distance < best_distance) {
            best = candidates[n];
            best_distance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

}  // namespace winlayer::gdi
