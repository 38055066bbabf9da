// What the fuzz targets share: a fresh layer for every input, a failed check that
// libFuzzer reports as a crash, the input served as a resource, and the leak check.
#pragma once

#include "dib.h"

#include <winlayer.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// What one allocation may take for any input, as libFuzzer's -malloc_limit_mb=256 judges
// heap allocations: the layer's large blocks and pixel stores are mappings that libFuzzer
// does not see, so LargestAllocation() is held to the same bound.
constexpr size_t kAllocationLimit = size_t{256} << 20;

// A fresh layer with the platform's own block limit: inputs meet the sizes a real
// process allows, not a smaller one.
inline void FreshLayer() { winlayer::Reset(); }

// LoadDibResource on a resource holding exactly the input.
inline PackedDib LoadInputAsResource(const uint8_t *data, size_t size) {
    std::vector<uint8_t> resource =
        winlayer::BuildResourceImage({{"#500", "#101", 0, std::vector<uint8_t>(data, data + size)}});
    winlayer::SetResourceImage(resource.data(), resource.size());
    return LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
}

// Nothing the input's run allocated may be left, and no allocation exceeded the limit
// (or what the caller shows the input was owed).
inline void CheckNothingLeft(size_t allowed = kAllocationLimit) {
    Check(winlayer::LargestAllocation() <= (allowed > kAllocationLimit ? allowed : kAllocationLimit));
    Check(winlayer::LiveHandles(winlayer::HandleKind::GlobalBlock) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::LocalBlock) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::File) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::Bitmap) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::Palette) == 0);
}
