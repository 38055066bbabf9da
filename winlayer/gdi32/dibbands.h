// The scratch StretchDIBits decodes into: a draw decodes only the source pixels that
// reach what shows, in bands of destination rows whose source fits the scratch.
#pragma once

#include <cstdint>

namespace winlayer::gdi {

// For tests: the scratch of a band in pixels (0: the default, 2^22), or, with
// `whole_image`, the whole image decoded and drawn at once. Not thread-safe.
void SetStretchDibBands(int64_t scratch_pixels, bool whole_image);

}  // namespace winlayer::gdi
