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

// A fresh layer whose blocks stay small: larger claims fail as out of memory.
inline void FreshLayer() {
    winlayer::Reset();
    winlayer::LimitBlockSize(64 << 20);
}

// LoadDibResource on a resource holding exactly the input.
inline PackedDib LoadInputAsResource(const uint8_t *data, size_t size) {
    std::vector<uint8_t> resource =
        winlayer::BuildResourceImage({{"#500", "#101", 0, std::vector<uint8_t>(data, data + size)}});
    winlayer::SetResourceImage(resource.data(), resource.size());
    return LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
}

// Nothing the input's run allocated may be left.
inline void CheckNothingLeft() {
    Check(winlayer::LiveHandles(winlayer::HandleKind::GlobalBlock) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::LocalBlock) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::File) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::Bitmap) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::Palette) == 0);
}
