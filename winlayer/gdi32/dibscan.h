// The scan-line arithmetic CreateDIBitmap, SetDIBits and GetDIBits share: which lines
// of a DIB exist, and which bitmap row each stored one shows.
#pragma once

#include "gdi32/dibformat.h"

#include <algorithm>
#include <cstdint>

namespace winlayer::gdi {

inline bool IsRle(const DibFormat &format) { return format.compression == BI_RLE8 || format.compression == BI_RLE4; }

// The scan lines [start, start + count) that exist in a DIB of `height` rows.
inline UINT LinesAvailable(UINT start, UINT count, int height) {
    if (start >= static_cast<UINT>(height)) return 0;
    return std::min<UINT>(count, static_cast<UINT>(height) - start);
}

// The bitmap's row (top row 0) that stored row k of scan lines [start, start + lines) of
// `format` shows. Scan lines count from the bottom row in both row orders
// (probes/layer_answers.txt): a top-down block holds them top row first.
inline int64_t StoredRowTop(const DibFormat &format, UINT start, UINT lines, int64_t k) {
    return format.top_down ? int64_t{format.height} - start - lines + k : format.height - 1 - (int64_t{start} + k);
}
}  // namespace winlayer::gdi
