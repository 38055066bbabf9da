// The colour-table index a capture writes for each pixel: the entry nearest to it, found
// once for each cell of five bits a channel and remembered for the rest of the call, so
// that a capture costs a table look-up a pixel instead of a search of the whole table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winlayer::gdi {

class ColorLookup {
public:
    // `quantized`: match QuantizedColor(rgb) in place of rgb, as 8-bit captures do.
    ColorLookup(const std::vector<uint32_t> &table, bool quantized);

    // What NearestColor(table, quantized ? QuantizedColor(rgb) : rgb) answers.
    size_t IndexOf(uint32_t rgb) {
        const uint32_t key = ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x3E0) | ((rgb >> 3) & 0x1F);
        uint32_t cell = cells_[key];
        if (cell == kUnknown) cell = Fill(key);
        return cell & kList ? Search(cell & ~kList, rgb) : cell;
    }

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFF;
    static constexpr uint32_t kList = 0x80000000;  // the rest is an offset into lists_

    uint32_t Fill(uint32_t key);
    size_t Search(uint32_t offset, uint32_t rgb) const;

    const std::vector<uint32_t> &table_;
    bool quantized_;
    std::vector<uint32_t> cells_;  // per cell: the index, a list, or not yet known
    std::vector<uint32_t> lists_;  // per ambiguous cell: its count, then its candidates in index order
};

}  // namespace winlayer::gdi
