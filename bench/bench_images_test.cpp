// The benchmark's generated images are what they claim: files that the toolkit loads
// with the stated header, and an RLE8 stream that decodes to the same pixels as the
// uncompressed 8-bit form of the picture (else the decoding figures measure nonsense).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include <string>
#include <vector>

#include "bench_images.h"
#include "dib.h"
#include "winlayer.h"

namespace {

// The bitmap's pixels as 32-bit rows, read back through GetDIBits.
std::vector<uint32_t> PixelsOf(HBITMAP bitmap, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(NULL);
    const int lines = GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    EXPECT_EQ(lines, height);
    return pixels;
}

std::vector<uint32_t> DecodeFile(const std::string &path, const bench::ImageShape &shape) {
    PackedDib dib = LoadDibFile(path.c_str());
    EXPECT_NE(dib, nullptr) << path;
    if (dib == NULL) return {};
    const auto *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
    EXPECT_EQ(header->biWidth, shape.width);
    EXPECT_EQ(header->biHeight, shape.height);
    EXPECT_EQ(header->biBitCount, shape.bit_count);
    EXPECT_EQ(header->biCompression, shape.rle ? DWORD{BI_RLE8} : DWORD{BI_RGB});
    HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    EXPECT_NE(bitmap, nullptr) << path;
    std::vector<uint32_t> pixels = bitmap ? PixelsOf(bitmap, shape.width, shape.height) : std::vector<uint32_t>{};
    if (bitmap) DeleteObject(bitmap);
    GlobalFree(dib);
    return pixels;
}

class BenchImages : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-images-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code error;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, error);
        winlayer::Reset();
    }
    std::string dir_;  // a folder of the test's own
};

TEST_F(BenchImages, RleStreamDecodesToTheUncompressedPicture) {
    // Odd sizes and more than one 64-pixel tile, so that detail, bands and odd absolute
    // runs (with their padding byte) all occur.
    for (const int width : {1, 2, 3, 257, 333}) {
        const bench::ImageShape plain{"plain.bmp", width, 70, 8, false};
        const bench::ImageShape rle{"rle.bmp", width, 70, 8, true};
        const std::string &dir = dir_;
        ASSERT_TRUE(bench::WriteFileBytes(dir + "/plain.bmp", bench::BuildBmp(plain)));
        ASSERT_TRUE(bench::WriteFileBytes(dir + "/rle.bmp", bench::BuildBmp(rle)));
        const std::vector<uint32_t> expected = DecodeFile(dir + "/plain.bmp", plain);
        const std::vector<uint32_t> decoded = DecodeFile(dir + "/rle.bmp", rle);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(decoded, expected) << "width " << width;
    }
}

TEST_F(BenchImages, RleStreamHoldsBothKindsOfRunAndEndsOnce) {
    const bench::ImageShape shape{"rle.bmp", 512, 128, 8, true};
    const std::vector<uint8_t> stream = bench::EncodeRle8(bench::PictureIndices(shape), shape.width, shape.height);
    size_t encoded = 0, absolute = 0, row_ends = 0, bitmap_ends = 0;
    for (size_t pos = 0; pos + 1 < stream.size(); pos += 2) {
        if (stream[pos] != 0) {
            ++encoded;
        } else if (stream[pos + 1] == 0) {
            ++row_ends;
        } else if (stream[pos + 1] == 1) {
            ++bitmap_ends;
        } else {
            ++absolute;
            pos += (stream[pos + 1] + 1u) / 2 * 2;
        }
    }
    EXPECT_GT(encoded, 100u);
    EXPECT_GT(absolute, 10u);
    EXPECT_EQ(row_ends, static_cast<size_t>(shape.height));
    EXPECT_EQ(bitmap_ends, 1u);
}

TEST_F(BenchImages, TwentyFourBitFileLoadsWithItsWholeImage) {
    const bench::ImageShape shape{"rgb.bmp", 101, 33, 24, false};
    const std::vector<uint8_t> file = bench::BuildBmp(shape);
    const std::string path = dir_ + "/rgb.bmp";
    ASSERT_TRUE(bench::WriteFileBytes(path, file));
    PackedDib dib = LoadDibFile(path.c_str());
    ASSERT_NE(dib, nullptr);
    const size_t stride = (101 * 3 + 3) / 4 * 4;
    EXPECT_EQ(GlobalSize(dib), 40 + stride * 33);
    const auto *block = static_cast<const uint8_t *>(GlobalLock(dib));
    EXPECT_EQ(std::vector<uint8_t>(block + 40, block + 40 + stride * 33),
              std::vector<uint8_t>(file.begin() + 54, file.end()));
    GlobalFree(dib);
}

}  // namespace
