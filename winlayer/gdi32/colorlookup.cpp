// The nearest-colour cells of captures. A cell holds every colour whose channels agree in
// their top five bits; an entry can be nearest to one of them only if its distance to the
// cell's box is at most the smallest distance any entry has to the box's farthest corner,
// so a cell keeps those entries alone, or the answer itself when only one is left.
#include "gdi32/colorlookup.h"

#include <algorithm>

namespace winlayer::gdi {
namespace {

uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

uint32_t Square(int v) { return static_cast<uint32_t>(v * v); }

constexpr size_t kBlockColors = 512;                // 8 x 8 x 8 colours of a cell
constexpr size_t kMaxBlockBytes = size_t{1} << 20;  // at most 2048 cells keep answers per colour

}  // namespace

ColorLookup::ColorLookup(const std::vector<uint32_t> &table, bool quantized)
    : table_(table), quantized_(quantized), cells_(size_t{1} << 15, kUnknown) {}

uint32_t ColorLookup::Fill(uint32_t key) {
    if (table_.empty()) return cells_[key] = 0;
    // The cell's box per channel; an 8-bit capture sees only the middle of the step.
    int lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        const int base = static_cast<int>((key >> (10 - 5 * c)) & 0x1F) << 3;
        lo[c] = quantized_ ? base + 4 : base;
        hi[c] = quantized_ ? base + 4 : base + 7;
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
    // A box of one point leaves only entries at the same distance: the first wins a tie.
    if (count == 1 || quantized_) {
        const uint32_t index = lists_[start + 2];
        lists_.resize(start);
        return cells_[key] = index;
    }
    lists_[start] = static_cast<uint32_t>(count);
    // Answers that fit a byte are kept per colour, for a bounded number of cells.
    if (table_.size() <= kUnknownColor && blocks_.size() < kMaxBlockBytes) {
        lists_[start + 1] = static_cast<uint32_t>(blocks_.size() / kBlockColors);
        blocks_.resize(blocks_.size() + kBlockColors, kUnknownColor);
    }
    return cells_[key] = kList | static_cast<uint32_t>(start);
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
