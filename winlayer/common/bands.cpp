// Bands of rows taken by whichever thread is free. A job is cut into many small bands; the
// calling thread works through them and helper threads, kept waiting between jobs, take
// bands as they come to run. A helper the machine does not schedule in time takes none,
// so a busy machine costs at worst the calling thread's own pace, never a wait for the
// slowest of a fixed set of equal bands.
#include "common/bands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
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

int Threads() { return g_max_threads > 0 ? g_max_threads : UsableCores(); }

struct Job {
    const std::function<void(int, int)> *fn = nullptr;
    int rows = 0;
    int bands = 0;
    std::atomic<int> next{0};      // the next band to take
    std::atomic<int> finished{0};  // bands ended, thrown or not
    std::vector<std::exception_ptr> errors;
    std::mutex mutex;
    std::condition_variable all_done;

    int FirstRow(int band) const { return static_cast<int>(int64_t{rows} * band / bands); }

    // Takes bands until none is left. The last band to end wakes the caller.
    void Work() {
        for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
            try {
                (*fn)(FirstRow(band), FirstRow(band + 1));
            } catch (...) {
                errors[static_cast<size_t>(band)] = std::current_exception();
            }
            if (finished.fetch_add(1) + 1 == bands) {
                std::lock_guard<std::mutex> lock(mutex);
                all_done.notify_all();
            }
        }
    }
};

// Helper threads, started as jobs first need them and kept for the process's life
// (never destroyed, so none is running when statics are torn down under it). A job asks
// for helpers; each waiting helper answers at most one request.
class Helpers {
public:
    static Helpers &Get() {
        static Helpers *helpers = new Helpers;
        return *helpers;
    }

    void Offer(const std::shared_ptr<Job> &job, int wanted) {
        std::lock_guard<std::mutex> lock(mutex_);
        while (started_ < wanted) {
            try {
                std::thread([this] { Serve(); }).detach();
            } catch (...) {
                break;  // no more threads: the bands go to those there are
            }
            ++started_;
        }
        job_ = job;
        wanted_ = std::min(wanted, started_);
        wake_.notify_all();
    }

    // Called once the caller has no band left to take: a helper that has not answered
    // yet has nothing to do.
    void Withdraw(const std::shared_ptr<Job> &job) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (job_ == job) {
            job_.reset();
            wanted_ = 0;
        }
    }

private:
    void Serve() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return wanted_ > 0 && job_; });
                --wanted_;
                job = job_;
            }
            job->Work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Job> job_;
    int wanted_ = 0;
    int started_ = 0;
};

}  // namespace

void SetRowBandLimits(int threads, int64_t min_pixels) {
    g_max_threads = std::max(0, threads);
    g_min_band_pixels = std::max<int64_t>(0, min_pixels);
}

int64_t RowBandPixels(int64_t band_pixels) {
    return std::max<int64_t>(1, g_min_band_pixels > 0 ? g_min_band_pixels : band_pixels);
}

bool RowBandsShared(int rows, int64_t pixels, int64_t band_pixels) {
    return std::min<int64_t>(rows, pixels / RowBandPixels(band_pixels)) > 1 && Threads() > 1;
}

void ForRowBands(int rows, int64_t pixels, int64_t band_pixels, const std::function<void(int, int)> &fn) {
    if (rows <= 0) return;
    const int64_t bands = std::min<int64_t>(rows, pixels / RowBandPixels(band_pixels));
    const int threads = Threads();
    if (bands <= 1 || threads <= 1) {
        fn(0, rows);
        return;
    }
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->rows = rows;
    job->bands = static_cast<int>(bands);
    job->errors.resize(static_cast<size_t>(bands));
    Helpers &helpers = Helpers::Get();
    helpers.Offer(job, static_cast<int>(std::min<int64_t>(threads - 1, bands - 1)));
    job->Work();
    helpers.Withdraw(job);
    {
        // Bands a helper took are still its own until they end.
        std::unique_lock<std::mutex> lock(job->mutex);
        job->all_done.wait(lock, [&] { return job->finished.load() == job->bands; });
    }
    for (const std::exception_ptr &e : job->errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace winlayer
