// Bands of rows: every row is handed to exactly one band, whatever the split, and an
// exception in a band reaches the caller after all bands have ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "common/bands.h"

namespace {

class RowBands : public ::testing::Test {
protected:
    void TearDown() override { winlayer::SetRowBandLimits(0, 0); }
};

TEST_F(RowBands, EveryRowOnceForAnySplit) {
    for (const auto &[threads, min_pixels] : {std::pair{1, 1}, {2, 1}, {7, 1}, {15, 1}, {64, 1}, {0, 0}, {3, 1000}}) {
        winlayer::SetRowBandLimits(threads, min_pixels);
        for (const int rows : {1, 2, 3, 13, 100, 1031}) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
            winlayer::ForRowBands(rows, int64_t{rows} * 100, winlayer::kDecodeBandPixels, [&](int first, int last) {
                ASSERT_LE(0, first);
                ASSERT_LE(first, last);
                ASSERT_LE(last, rows);
                for (int r = first; r < last; ++r) ++seen[static_cast<size_t>(r)];
            });
            for (int r = 0; r < rows; ++r)
                ASSERT_EQ(seen[static_cast<size_t>(r)], 1) << threads << " threads, row " << r;
        }
    }
}

TEST_F(RowBands, SmallJobsStayOnTheCallingThread) {
    int calls = 0;
    winlayer::ForRowBands(1000, 1000 * 100, winlayer::kDecodeBandPixels, [&](int first, int last) {
        ++calls;
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 1000);
    });
    EXPECT_EQ(calls, 1);
    winlayer::ForRowBands(0, 0, winlayer::kDecodeBandPixels, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(RowBands, AnExceptionInABandReachesTheCaller) {
    winlayer::SetRowBandLimits(4, 1);
    std::atomic<int> finished_rows{0};
    EXPECT_THROW(winlayer::ForRowBands(40, 4000, winlayer::kDecodeBandPixels,
                                       [&](int first, int last) {
                                           if (first >= 20) throw std::runtime_error("band");
                                           finished_rows += std::min(last, 20) - first;
                                       }),
                 std::runtime_error);
    // Every band below row 20 ran to its end before the exception came out.
    EXPECT_EQ(finished_rows, 20);
}

}  // namespace
