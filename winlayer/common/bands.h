// Large pixel jobs split into bands of rows: decoding a large DIB and stretching onto a
// large rectangle use the cores the process may run on; small jobs, where waking threads
// costs more than it saves, stay on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace winlayer {

// The least pixels a band must have to pay for its thread, measured on the jobs: about
// a millisecond of work. Decoding into fresh memory does about 2^18 pixels in that time;
// a stretched copy into memory already touched, 2^22 (the greeting's 4K picture of 1.4
// Mpixel was slower in bands).
constexpr int64_t kDecodeBandPixels = int64_t{1} << 18;
constexpr int64_t kStretchBandPixels = int64_t{1} << 22;

// Runs fn(first, last) over the rows [0, rows) of a job of `pixels` pixels in all: in
// one call on this thread when it has fewer than two bands' worth of `band_pixels` (or
// the process may use one core), else in bands of about `band_pixels` each, taken one at
// a time by this thread and by helper threads (up to one per further usable core) as
// each comes free. Every band covers disjoint rows, so fn must write only its rows. An
// exception thrown by a band is rethrown here once every band has ended; bands no helper
// takes (none could be started, or none was scheduled in time) are run by this thread.
void ForRowBands(int rows, int64_t pixels, int64_t band_pixels, const std::function<void(int, int)> &fn);

// The pixels a band of ForRowBands holds for a job's `band_pixels` (the tests' setting
// applied), and whether a job would be shared among threads at all: work that must be
// prepared for bands (marks in a stream) asks first.
int64_t RowBandPixels(int64_t band_pixels);
bool RowBandsShared(int rows, int64_t pixels, int64_t band_pixels);

// For tests and benchmarks: at most `threads` threads on a job, this one included (0: one
// per usable core) and, when `min_pixels` is above 0, that many pixels a band in place of
// every job's own. Not thread-safe.
void SetRowBandLimits(int threads, int64_t min_pixels);

}  // namespace winlayer
