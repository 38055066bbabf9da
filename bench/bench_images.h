// The benchmark's test images: BMP files built in memory (24-bit, 8-bit, BI_RLE8) and
// written into a temporary folder, so that every run measures the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ImageShape {
    const char *name;  // file name in the folder, also the benchmark's label
    int width;
    int height;
    int bit_count;  // 8 or 24
    bool rle;       // BI_RLE8 (bit_count 8 only)
};

// The three images every figure is measured on.
const std::vector<ImageShape> &StandardImages();

// The complete BMP file image of a shape: file header, 40-byte header, colour table
// (256 entries for 8 bits), bits. The pixels are a repeatable mix of flat runs and
// detail, so that an RLE stream holds both encoded and absolute runs.
std::vector<uint8_t> BuildBmp(const ImageShape &shape);

// The 8-bit indices of a shape's picture, bottom row first (as the file stores them),
// width x height bytes with no padding.
std::vector<uint8_t> PictureIndices(const ImageShape &shape);

// BI_RLE8 stream of bottom-up indices: encoded runs for repeats, absolute runs for
// detail, an end-of-row after each row and an end-of-bitmap.
std::vector<uint8_t> EncodeRle8(const std::vector<uint8_t> &indices, int width, int height);

// Creates a fresh folder (under TMPDIR, else /tmp) holding every standard image;
// returns its path, or "" on failure.
std::string WriteStandardImages();
// Writes one file; false on failure.
bool WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes);
// Removes the folder and the standard images in it.
void RemoveStandardImages(const std::string &dir);

}  // namespace bench
