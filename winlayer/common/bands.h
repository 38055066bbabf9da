// Large pixel jobs split into bands of rows, one thread a band: decoding a large DIB and
// stretching onto a large rectangle use the cores the process may run on; small jobs,
// where starting threads costs more than it saves, stay on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace winlayer {

// Runs fn(first, last) over the rows [0, rows) of a job of `pixels` pixels in all: in
// one call on this thread below the band threshold, else in bands of equal height, the
// first on this thread. Every band covers disjoint rows, so fn must write only its rows.
// An exception thrown by a band is rethrown here once every band has ended; a thread
// that cannot be started leaves its band to this thread.
void ForRowBands(int rows, int64_t pixels, const std::function<void(int, int)> &fn);

// For tests: at most `threads` bands (0: one per usable core) and at least
// `min_pixels` pixels a band (0: the default). Returns nothing; not thread-safe.
void SetRowBandLimits(int threads, int64_t min_pixels);

}  // namespace winlayer
