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
        const uint32_t key = KeyOf(rgb);
        uint32_t cell = cells_[key];
        if (cell == kUnknown) cell = Fill(key);
        return cell & kList ? FromList(cell & ~kList, rgb) : cell;
    }

    // Finds every cell now (keeping no answers per colour), for a large capture whose
    // bands then share the lookup through IndexOfFound: one fill in place of one a band.
    void FindAll();
    // What IndexOf answers, after FindAll; it only reads, so threads may call it at once.
    size_t IndexOfFound(uint32_t rgb) const {
        const uint32_t cell = cells_[KeyOf(rgb)];
        return cell & kList ? Search(lists_.data() + (cell & ~kList), rgb) : cell;
    }

private:
    static uint32_t KeyOf(uint32_t rgb) { return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x3E0) | ((rgb >> 3) & 0x1F); }

    static constexpr uint32_t kUnknown = 0xFFFFFFFF;
    static constexpr uint32_t kList = 0x80000000;  // the rest is an offset into lists_
    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;
    static constexpr uint8_t kUnknownColor = 0xFF;

    uint32_t Fill(uint32_t key);
    uint32_t FillPoint(uint32_t key);
    size_t FromList(uint32_t offset, uint32_t rgb);
    size_t Search(const uint32_t *list, uint32_t rgb) const;

    const std::vector<uint32_t> &table_;
    bool quantized_;
    bool keep_answers_ = true;     // cells with candidates keep their answers per colour
    std::vector<uint32_t> cells_;  // per cell: the index, a list, or not yet known
    // Per cell with more than one candidate: its count, its block (or kNoBlock), then its
    // candidates in index order.
    std::vector<uint32_t> lists_;
    // 512 answers per block, one for each colour of its cell, filled as they are met.
    std::vector<uint8_t> blocks_;
    // 8-bit captures: the table's red, green and blue planes, then room for distances.
    std::vector<int32_t> planes_;
};

}  // namespace winlayer::gdi
