// Bands of rows on threads of their own. Threads are started for each job and joined
// before it returns: a large job takes milliseconds, a thread's start microseconds.
#include "common/bands.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace winlayer {
namespace {

int g_max_threads = 0;
int64_t g_min_band_pixels = 0;  // 0: each job's own

// The cores this process may run on (taskset and cgroups narrow them).
int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace

void SetRowBandLimits(int threads, int64_t min_pixels) {
    g_max_threads = std::max(0, threads);
    g_min_band_pixels = std::max<int64_t>(0, min_pixels);
}

void ForRowBands(int rows, int64_t pixels, int64_t band_pixels, const std::function<void(int, int)> &fn) {
    if (rows <= 0) return;
    const int64_t least = std::max<int64_t>(1, g_min_band_pixels > 0 ? g_min_band_pixels : band_pixels);
    int64_t bands = std::min<int64_t>(rows, pixels / least);
    if (bands > 1) bands = std::min<int64_t>(bands, g_max_threads > 0 ? g_max_threads : UsableCores());
    if (bands <= 1) {
        fn(0, rows);
        return;
    }
    const int count = static_cast<int>(bands);
    auto first_row = [&](int band) { return static_cast<int>(int64_t{rows} * band / count); };
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
    auto run = [&](int band) {
        try {
            fn(first_row(band), first_row(band + 1));
        } catch (...) {
            errors[static_cast<size_t>(band)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int band = 1; band < count; ++band) {
        try {
            threads.emplace_back(run, band);
        } catch (...) {
            run(band);  // no thread: this one draws the band
        }
    }
    run(0);
    for (std::thread &t : threads) t.join();
    for (const std::exception_ptr &e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace winlayer
