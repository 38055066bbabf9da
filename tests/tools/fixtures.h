// Inputs for the converter, made at test time with the libraries the converter links:
// a photograph-like picture in every accepted image format, sounds in every accepted
// encoding, and damaged variants of them.
#pragma once

#include <string>
#include <vector>

#include <Magick++.h>

#include "convert.h"

namespace fixtures {

using splashconv::Bytes;

// A smooth, textured RGB picture with no flat areas, like a photograph.
Magick::Image Photo(int width, int height);
// The image encoded as PNG, JPEG, GIF, BMP or WEBP.
Bytes Encode(Magick::Image image, const std::string &format);
// A photograph-like PNG of any size written row by row with zlib (no image in memory):
// 8-bit RGB, or grey when `gray`. False when the file cannot be written.
bool WriteLargePng(const std::string &path, int width, int height, bool gray);
// The same picture as 16-bit RGBA, half transparent at its left edge, opaque at its right.
bool WriteLargeRgba16Png(const std::string &path, int width, int height);
// A PNG header (signature and IHDR with a correct checksum) claiming this size, no data.
Bytes PngHeaderOnly(uint32_t width, uint32_t height);

// A BMP file in one of the forms the toolkit reads.
struct BmpForm {
    int headerSize;   // 12 (core), 40, 52, 56, 64, 108 or 124
    int bits;         // 1, 4, 8, 16, 24 or 32
    int compression;  // BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS (0 to 3)
    bool topDown;
    uint32_t masks[3];  // red, green, blue for BI_BITFIELDS
};
// The pixels (0xRRGGBB, rows top to bottom) in that form, written by our own code. Up to
// 8 bits the colour table holds the pixels' distinct colours, which must fit.
Bytes Bmp(const BmpForm &form, int width, int height, const std::vector<uint32_t> &pixels);

// The PNG with `chunks` zTXt chunks after its header, each holding `bytesEach` bytes of
// text compressed (zeros: a few kilobytes a chunk).
Bytes WithCompressedText(const Bytes &png, int chunks, size_t bytesEach);

// A one-second chord; frames * channels interleaved 16-bit samples.
std::vector<short> Chord(int rate, int channels, double seconds);
// PCM WAVE with these samples.
Bytes PcmWave(const std::vector<short> &samples, int rate, int channels);
// The samples through libsndfile: format is an SF_FORMAT_* major | subtype.
Bytes SndfileEncode(const std::vector<short> &samples, int rate, int channels, int format);

void WriteFile(const std::string &path, const Bytes &data);
Bytes ReadFile(const std::string &path);
bool Exists(const std::string &path);
// A fresh empty folder under the test temporary directory.
std::string FreshDir(const std::string &name);

}  // namespace fixtures
