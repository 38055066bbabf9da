// The greeting picture, res/picture.bmp: a complete BMP file of 192 x 560 pixels,
// 8 bpp BI_RLE8, whose stream gives every pixel of every row explicitly, ends each
// row with end-of-row and ends with end-of-bitmap exactly biSizeImage bytes in.
#include <gtest/gtest.h>

#include <set>

#include "asset_bytes.h"

namespace {

using assets::Bytes;
using assets::I32;
using assets::U16;
using assets::U32;

constexpr int kWidth = 192;
constexpr int kHeight = 560;
constexpr uint32_t kOffBits = 1078;

struct RleScan {
    std::string fault;  // empty when the stream keeps every rule
    int rows = 0;       // rows ended by end-of-row
    size_t length = 0;  // bytes up to and including end-of-bitmap
    std::set<uint8_t> indices;
};

// Walks a BI_RLE8 stream from `begin`, never past `end`, and reports the first
// broken rule: a row that is not exactly `width` pixels, a delta code, a stream
// that stops without end-of-bitmap or has it inside a row.
RleScan ScanRle8(const Bytes &b, size_t begin, size_t end, int width) {
    RleScan scan;
    size_t p = begin;
    int pixels = 0;
    for (;;) {
        if (end - p < 2) {
            scan.fault = "stream ends without end-of-bitmap";
            return scan;
        }
        const uint8_t count = b[p], value = b[p + 1];
        p += 2;
        if (count > 0) {
            pixels += count;
            scan.indices.insert(value);
        } else if (value == 0) {
            if (pixels != width) {
                scan.fault = "row " + std::to_string(scan.rows) + " has " + std::to_string(pixels) + " pixels";
                return scan;
            }
            ++scan.rows;
            pixels = 0;
        } else if (value == 1) {
            if (pixels != 0) {
                scan.fault = "end-of-bitmap inside a row";
                return scan;
            }
            scan.length = p - begin;
            return scan;
        } else if (value == 2) {
            scan.fault = "delta code";
            return scan;
        } else {
            const size_t padded = value + (value & 1u);
            if (end - p < padded) {
                scan.fault = "absolute run past the end";
                return scan;
            }
            scan.indices.insert(b.begin() + p, b.begin() + p + value);
            pixels += value;
            p += padded;
        }
        if (pixels > width) {
            scan.fault = "row " + std::to_string(scan.rows) + " runs past its width";
            return scan;
        }
    }
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { bmp = assets::ReadWholeFile(assets::ResPath("picture.bmp")); }
    Bytes bmp;
};

TEST_F(PictureTest, FileHeaderCoversTheWholeFile) {
    ASSERT_GE(bmp.size(), kOffBits);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32(bmp, 2), bmp.size());
    EXPECT_EQ(U16(bmp, 6), 0);
    EXPECT_EQ(U16(bmp, 8), 0);
    EXPECT_EQ(U32(bmp, 10), kOffBits);
}

TEST_F(PictureTest, InfoHeaderDescribesA192By560Rle8Image) {
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(I32(bmp, 18), kWidth);
    EXPECT_EQ(I32(bmp, 22), kHeight);  // positive: bottom row first
    EXPECT_EQ(U16(bmp, 26), 1);
    EXPECT_EQ(U16(bmp, 28), 8);
    EXPECT_EQ(U32(bmp, 30), 1u);  // BI_RLE8
    EXPECT_NE(U32(bmp, 34), 0u);
    EXPECT_EQ(I32(bmp, 38), 0);
    EXPECT_EQ(I32(bmp, 42), 0);
    EXPECT_EQ(U32(bmp, 46), 256u);
    EXPECT_EQ(U32(bmp, 50), 256u);
}

TEST_F(PictureTest, ColourTableHasZeroReservedBytes) {
    for (int i = 0; i < 256; ++i) EXPECT_EQ(bmp[54 + 4 * i + 3], 0) << "entry " << i;
}

TEST_F(PictureTest, StreamGivesEveryPixelAndEndsAtBiSizeImage) {
    const uint32_t sizeImage = U32(bmp, 34);
    ASSERT_LE(sizeImage, bmp.size() - kOffBits) << "the loader would copy past the image";
    const RleScan scan = ScanRle8(bmp, kOffBits, bmp.size(), kWidth);
    ASSERT_EQ(scan.fault, "");
    EXPECT_EQ(scan.rows, kHeight);
    EXPECT_EQ(scan.length, sizeImage);
    EXPECT_LT(scan.length, size_t{kWidth} * kHeight) << "compression does not pay";
}

TEST_F(PictureTest, EndsWithEightZeroBytesAfterTheStream) {
    const size_t streamEnd = kOffBits + U32(bmp, 34);
    ASSERT_EQ(bmp.size(), streamEnd + 8);
    for (size_t i = streamEnd; i < bmp.size(); ++i) EXPECT_EQ(bmp[i], 0) << "byte " << i;
}

TEST_F(PictureTest, PixelsUseMostOfThePalette) {
    const RleScan scan = ScanRle8(bmp, kOffBits, bmp.size(), kWidth);
    ASSERT_EQ(scan.fault, "");
    EXPECT_GE(scan.indices.size(), 240u);
}

// The scanner above must catch each broken rule, or the tests on the real picture
// prove nothing.
TEST(Rle8ScanTest, ReportsEachBrokenRule) {
    const struct {
        const char *name;
        Bytes stream;
        bool ok;
    } cases[] = {
        {"two good rows", {4, 7, 0, 4, 1, 2, 3, 4, 0, 0, 8, 9, 0, 0, 0, 1}, true},
        {"padded absolute run", {0, 3, 1, 2, 3, 0, 5, 7, 0, 0, 0, 1}, true},
        {"row too long", {4, 7, 5, 7, 0, 0, 0, 1}, false},
        {"short row", {4, 7, 2, 7, 0, 0, 0, 1}, false},
        {"delta", {4, 7, 0, 2, 4, 0, 4, 7, 0, 0, 0, 1}, false},
        {"no end-of-bitmap", {8, 7, 0, 0}, false},
        {"end-of-bitmap inside a row", {8, 7, 0, 0, 3, 7, 0, 1}, false},
        {"absolute run past the end", {0, 8, 1, 2, 3}, false},
    };
    for (const auto &c : cases) {
        const RleScan scan = ScanRle8(c.stream, 0, c.stream.size(), 8);
        EXPECT_EQ(scan.fault.empty(), c.ok) << c.name << ": " << scan.fault;
        if (c.ok) {
            EXPECT_EQ(scan.length, c.stream.size()) << c.name;
        }
    }
}

}  // namespace
