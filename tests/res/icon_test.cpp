// The icon file, res/splash.ico: one 32 x 32, 16-colour directory entry and its
// 744-byte image (header, 16 colours, 4-bit colour rows, AND mask rows).
#include <gtest/gtest.h>

#include "asset_bytes.h"

namespace {

using assets::Bytes;
using assets::I32;
using assets::U16;
using assets::U32;

constexpr size_t kImageOffset = 6 + 16;
constexpr uint32_t kImageSize = 744;

class IconTest : public ::testing::Test {
protected:
    void SetUp() override { ico = assets::ReadWholeFile(assets::ResPath("splash.ico")); }
    Bytes ico;
};

TEST_F(IconTest, DirectoryHasOne32By32SixteenColourEntry) {
    ASSERT_EQ(ico.size(), kImageOffset + kImageSize);
    EXPECT_EQ(U16(ico, 0), 0);
    EXPECT_EQ(U16(ico, 2), 1);  // icon, not cursor
    EXPECT_EQ(U16(ico, 4), 1);
    EXPECT_EQ(ico[6], 32);
    EXPECT_EQ(ico[7], 32);
    EXPECT_EQ(ico[8], 16);
    EXPECT_EQ(ico[9], 0);
    EXPECT_EQ(U16(ico, 10), 1);
    EXPECT_EQ(U16(ico, 12), 4);
    EXPECT_EQ(U32(ico, 14), kImageSize);
    EXPECT_EQ(U32(ico, 18), kImageOffset);
}

TEST_F(IconTest, ImageIsAFourBitDibWithItsMask) {
    const size_t h = kImageOffset;
    EXPECT_EQ(U32(ico, h), 40u);
    EXPECT_EQ(I32(ico, h + 4), 32);
    EXPECT_EQ(I32(ico, h + 8), 64);  // colour rows and mask rows together
    EXPECT_EQ(U16(ico, h + 12), 1);
    EXPECT_EQ(U16(ico, h + 14), 4);
    EXPECT_EQ(U32(ico, h + 16), 0u);  // BI_RGB
    EXPECT_EQ(U32(ico, h + 20), 640u);
    for (size_t field = h + 24; field < h + 40; field += 4) EXPECT_EQ(U32(ico, field), 0u);
    EXPECT_EQ(40u + 16 * 4 + 32 * 16 + 32 * 4, kImageSize);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ico[h + 40 + 4 * i + 3], 0) << "colour " << i;
}

// Transparent pixels (mask bit set) carry colour 0 so that the icon draws cleanly,
// and enough of the square is opaque for the icon to read at its size.
TEST_F(IconTest, MaskedPixelsAreBlackAndTheShapeIsSolid) {
    const size_t colours = kImageOffset + 40 + 64, mask = colours + 512;
    int opaque = 0;
    for (int row = 0; row < 32; ++row) {
        for (int x = 0; x < 32; ++x) {
            const bool transparent = ico[mask + row * 4 + x / 8] & (0x80 >> (x % 8));
            const uint8_t packed = ico[colours + row * 16 + x / 2];
            const int index = (x % 2) ? packed & 0x0F : packed >> 4;
            if (transparent) {
                EXPECT_EQ(index, 0) << "row " << row << " x " << x;
            } else {
                ++opaque;
            }
        }
    }
    EXPECT_GT(opaque, 32 * 32 / 3);
    EXPECT_LT(opaque, 32 * 32);
}

}  // namespace
