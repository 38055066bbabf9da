// Device bitmaps captured into packed DIBs: the layout of the block (header, a full
// colour table, the bits after it) and pixels that survive the way there and back.
#include "dib.h"
#include "dib_private.h"
#include "dc_fixture.h"

#include <gtest/gtest.h>

namespace {

using dibtest::Colours;

const BITMAPINFOHEADER *Locked(HGLOBAL dib) { return static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib)); }

TEST(DibFromDdb, NullBitmapGivesNull) { EXPECT_EQ(DibFromDdb(NULL, BI_RGB, 8, NULL, DIB_RGB_COLORS), nullptr); }

TEST(DibFromDdb, MonochromeBitmapAtItsOwnDepthIsOneBitWithTwoColours) {
    // 17 x 5, rows of 4 bytes (word-aligned, 3 bytes of pixels and padding).
    const uint8_t rows[5][4] = {
        {0xE0, 0xE1, 0xE2, 0xE3}, {0x0F, 0xF0, 0x7F, 0xFF}, {0xAA, 0x55, 0x00, 0x12},
        {0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x80, 0x80, 0x34},
    };
    HBITMAP bitmap = CreateBitmap(17, 5, 1, 1, rows);
    ASSERT_NE(bitmap, nullptr);
    HGLOBAL dib = DibFromDdb(bitmap, BI_RGB, 0, NULL, DIB_RGB_COLORS);
    ASSERT_NE(dib, nullptr);
    const BITMAPINFOHEADER *h = Locked(dib);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 17);
    EXPECT_EQ(h->biHeight, 5);
    EXPECT_EQ(h->biBitCount, 1);
    EXPECT_EQ(h->biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h->biClrUsed, 2u);
    ASSERT_GE(GlobalSize(dib), 40u + 8 + 20);
    const uint8_t *table = reinterpret_cast<const uint8_t *>(h) + 40;
    EXPECT_EQ(table[0] | table[1] | table[2], 0);
    EXPECT_EQ(table[4] & table[5] & table[6], 0xFF);
    // Bottom-up rows of 4 bytes; the bits past pixel 17 are cleared.
    for (int y = 0; y < 5; ++y) {
        const uint8_t *row = table + 8 + 4 * (4 - y);
        EXPECT_EQ(row[0], rows[y][0]) << y;
        EXPECT_EQ(row[1], rows[y][1]) << y;
        EXPECT_EQ(row[2], rows[y][2] & 0x80) << y;
        EXPECT_EQ(row[3], 0) << y;
    }
    GlobalFree(dib);
    DeleteObject(bitmap);
}

// Colours each depth's colour table holds exactly, so that a round trip keeps them.
const std::vector<uint32_t> kMono = {0x000000, 0xFFFFFF};
const std::vector<uint32_t> kVga = {0x000000, 0x800000, 0x008000, 0x000080, 0xC0C0C0, 0xFF0000, 0x00FFFF, 0xFFFFFF};
const std::vector<uint32_t> kSystem = {0x000000, 0x800000, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xFF0000,
                                       0x00FF00, 0x0000FF, 0xFFFF00, 0xFFFFFF, 0xA0A0A4};

struct RoundTrip {
    WORD bitCount;
    const std::vector<uint32_t> *palette;  // null: any colour
    DWORD tableEntries;
};

void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.bitCount << " bits"; }

class CaptureRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(CaptureRoundTrip, KeepsEveryPixelAndPutsTheBitsAfterTheFullTable) {
    RoundTrip c = GetParam();
    const LONG width = 13, height = 7;
    auto colour = [&](int x, int y) -> uint32_t {
        if (c.palette) return (*c.palette)[(x * 3 + y * 5) % c.palette->size()];
        return static_cast<uint32_t>(x * 0x130507 + y * 0x0B1D29) & 0xFFFFFF;
    };
    HGLOBAL source = dibtest::Dib24(width, height, colour);
    HBITMAP bitmap = dibtest::BitmapOf(source);
    ASSERT_NE(bitmap, nullptr);

    HGLOBAL dib = DibFromDdb(bitmap, BI_RGB, c.bitCount, NULL, DIB_RGB_COLORS);
    ASSERT_NE(dib, nullptr);
    const BITMAPINFOHEADER *h = Locked(dib);
    EXPECT_EQ(h->biBitCount, c.bitCount);
    EXPECT_EQ(h->biWidth, width);
    EXPECT_EQ(h->biHeight, height);
    EXPECT_EQ(h->biClrUsed, c.tableEntries);
    EXPECT_GE(GlobalSize(dib), 40 + 4 * c.tableEntries + dibtest::Stride(width, c.bitCount) * height);
    EXPECT_EQ(Colours(dib), Colours(source));

    GlobalFree(dib);
    GlobalFree(source);
    DeleteObject(bitmap);
}

INSTANTIATE_TEST_SUITE_P(BitCounts, CaptureRoundTrip,
                         testing::Values(RoundTrip{1, &kMono, 2}, RoundTrip{4, &kVga, 16}, RoundTrip{8, &kSystem, 256},
                                         RoundTrip{24, nullptr, 0}, RoundTrip{32, nullptr, 0}),
                         [](const testing::TestParamInfo<RoundTrip> &info) {
                             return "Bits" + std::to_string(info.param.bitCount);
                         });

TEST(DibFromDdb, PaletteIndicesAsTheTable) {
    HGLOBAL source = dibtest::Dib24(4, 4, [](int x, int) { return x ? 0xFFFFFFu : 0u; });
    HBITMAP bitmap = dibtest::BitmapOf(source);
    HGLOBAL dib = DibFromDdb(bitmap, BI_RGB, 8, NULL, DIB_PAL_COLORS);
    ASSERT_NE(dib, nullptr);
    const BITMAPINFOHEADER *h = Locked(dib);
    EXPECT_EQ(h->biClrUsed, 256u);
    const WORD *indices = reinterpret_cast<const WORD *>(reinterpret_cast<const uint8_t *>(h) + 40);
    for (WORD i = 0; i < 256; ++i) ASSERT_EQ(indices[i], i);
    GlobalFree(dib);
    GlobalFree(source);
    DeleteObject(bitmap);
}

// With DIB_PAL_COLORS the platform writes 2-byte indices into a table that keeps 4 bytes
// per entry (tests/wine/probes/toolkit_reads.txt): the other half of that space is zero,
// not whatever the heap held. Blocks of the capture's sizes are filled and freed first,
// so that a capture that leaves the bytes as it found them shows the fill.
TEST(DibFromDdb, PaletteIndicesLeaveTheRestOfTheTableZero) {
    HGLOBAL source = dibtest::Dib24(6, 3, [](int x, int y) { return x + y ? 0xFFFFFFu : 0u; });
    HBITMAP bitmap = dibtest::BitmapOf(source);
    ASSERT_NE(bitmap, nullptr);
    for (WORD bitCount : {1, 4, 8}) {
        SCOPED_TRACE(bitCount);
        const DWORD entries = 1u << bitCount;
        const SIZE_T first = 40 + 4 * entries, full = first + dibtest::Stride(6, bitCount) * 3;
        std::vector<HGLOBAL> spray;
        for (int i = 0; i < 16; ++i) {
            for (SIZE_T size : {first, full}) {
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
                ASSERT_NE(block, nullptr);
                std::memset(GlobalLock(block), 0xA5, size);
                GlobalUnlock(block);
                spray.push_back(block);
            }
        }
        for (HGLOBAL block : spray) GlobalFree(block);

        HGLOBAL dib = DibFromDdb(bitmap, BI_RGB, bitCount, NULL, DIB_PAL_COLORS);
        ASSERT_NE(dib, nullptr);
        const BITMAPINFOHEADER *h = Locked(dib);
        ASSERT_EQ(h->biClrUsed, entries);
        const uint8_t *table = reinterpret_cast<const uint8_t *>(h) + 40;
        for (DWORD i = 0; i < entries; ++i) {
            WORD index;
            std::memcpy(&index, table + 2 * i, sizeof(index));
            ASSERT_EQ(index, i);
        }
        for (DWORD at = 2 * entries; at < 4 * entries; ++at) ASSERT_EQ(table[at], 0) << "table byte " << at;
        GlobalFree(dib);
    }
    GlobalFree(source);
    DeleteObject(bitmap);
}

TEST(DibFromDdb, AHandleThatIsNoBitmapGivesNull) {
    HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(DibFromDdb(reinterpret_cast<HBITMAP>(palette), BI_RGB, 8, NULL, DIB_RGB_COLORS), nullptr);
}

TEST(DibFromDdb, BitfieldsAreRefused) {
    HGLOBAL source = dibtest::Dib24(4, 4, [](int, int) { return 0x123456u; });
    HBITMAP bitmap = dibtest::BitmapOf(source);
    EXPECT_EQ(DibFromDdb(bitmap, BI_BITFIELDS, 32, NULL, DIB_RGB_COLORS), nullptr);
    GlobalFree(source);
    DeleteObject(bitmap);
}

TEST(EstimateCaptureSize, StrideTimesHeightAndHalfAgainWhenCompressed) {
    DWORD size = 0;
    ASSERT_TRUE(EstimateCaptureSize(100, 10, 8, BI_RLE8, &size));
    EXPECT_EQ(size, 1500u);
    ASSERT_TRUE(EstimateCaptureSize(100, 10, 8, BI_RGB, &size));
    EXPECT_EQ(size, 1000u);
    ASSERT_TRUE(EstimateCaptureSize(3, 3, 4, BI_RLE4, &size));
    EXPECT_EQ(size, 18u);  // rows of 4 bytes: 4 * 3 * 3 / 2
    EXPECT_FALSE(EstimateCaptureSize(0x7FFFFFFF, 0x7FFFFFFF, 8, BI_RGB, &size));
    EXPECT_FALSE(EstimateCaptureSize(0x10000, 0x8000, 8, BI_RLE8, &size));  // 3/2 of 2^31 overflows
    EXPECT_FALSE(EstimateCaptureSize(10, -1, 8, BI_RGB, &size));
}

}  // namespace
