// The hostile images and the result each must get through a resource and through a
// file, shared by their test, by the program that compares both targets
// (tests/wine/dibdiff) and by the benchmark that measures what they cost
// (bench/hostile_rss.sh).
#pragma once

#include "bmp_fixture.h"

#include <string>
#include <vector>

namespace hostile {

enum Result { Null, Loads, Decodes };

struct Hostile {
    std::string name;
    std::vector<uint8_t> bytes;
    Result resource;  // LoadDibResource on a resource of exactly these bytes, then decoded
    Result file;      // LoadDibFile on a file of exactly these bytes, then decoded
};

inline std::vector<uint8_t> Image(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB,
                                  void (*edit)(bmp::Image &) = nullptr) {
    bmp::Image image = bmp::Info(width, height, bits, compression);
    if (bits <= 8) image.table = bmp::Table(size_t(1) << bits);
    image.bits = bmp::Pattern(64);
    image.info.biSizeImage = 64;
    if (edit) edit(image);
    return bmp::Bytes(image);
}

inline std::vector<uint8_t> WithHeaderSize(DWORD size) {
    bmp::Image image = bmp::Info(4, 4, 8);
    image.info.biSize = size;
    image.info.biSizeImage = 16;
    if (size > 40 && size < 4096) image.extraHeader.assign(size - 40, 0);
    image.table = bmp::Table(256);
    image.bits = bmp::Pattern(16);
    return bmp::Bytes(image);
}

inline std::vector<uint8_t> WithOffBits(DWORD offBits) {
    bmp::Image image = bmp::Info(4, 4, 8);
    image.info.biSizeImage = 16;
    image.table = bmp::Table(256);
    image.bits = bmp::Pattern(16);
    image.offBits = offBits;
    return bmp::Bytes(image);
}

// 4 x 2 pixels of BI_RLE8 whose stream breaks the image's bounds in the given way.
inline std::vector<uint8_t> Rle8(std::vector<uint8_t> stream) {
    bmp::Image image = bmp::Info(4, 2, 8, BI_RLE8);
    image.table = bmp::Table(256);
    image.info.biSizeImage = static_cast<DWORD>(stream.size());
    image.bits = std::move(stream);
    return bmp::Bytes(image);
}

// A 127 x 64 RLE8 image whose stream skips pixels: a delta, a run, then the end of the
// bitmap before the last row.
inline std::vector<uint8_t> SkippingRle8(DWORD claimed) {
    bmp::Image image = bmp::Info(127, 64, 8, BI_RLE8);
    image.table = bmp::Table(256);
    image.bits = {0, 2, 5, 0, 122, 1, 0, 1};
    image.info.biSizeImage = claimed == 0 ? static_cast<DWORD>(image.bits.size()) : claimed;
    return bmp::Bytes(image);
}

constexpr DWORD kHugeImageSize = 2129587950;

inline std::vector<Hostile> Cases() {
    std::vector<Hostile> cases = {
        {"width times height overflows",
         Image(0x7FFFFFFF, 0x7FFFFFFF, 8, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }), Null, Null},
        {"row overflows", Image(0x40000000, 1, 32, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }), Null, Null},
        {"most negative height", Image(16, LONG(0x80000000), 24, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }),
         Null, Null},
        {"image claims more than the resource holds",
         Image(1000, 1000, 24, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }), Null, Decodes},
        {"bit count 0", Image(4, 4, 0), Loads, Loads},
        {"bit count 2", Image(4, 4, 2), Loads, Loads},
        {"bit count 3", Image(4, 4, 3), Loads, Loads},
        {"bit count 33", Image(4, 4, 33), Loads, Loads},
        {"bit count 64", Image(4, 4, 64), Loads, Loads},
        {"more colours than 8 bits allow",
         Image(4, 4, 8, BI_RGB,
               [](bmp::Image &i) {
                   i.info.biClrUsed = 300;
                   i.table = bmp::Table(300);
               }),
         Decodes, Decodes},
        {"colour table past the end",
         Image(4, 4, 8, BI_RGB,
               [](bmp::Image &i) {
                   i.info.biClrUsed = 60000;
                   i.bits.clear();
               }),
         Null, Decodes},
        {"colour count beyond 16 bits", Image(4, 4, 8, BI_RGB, [](bmp::Image &i) { i.info.biClrUsed = 65536; }), Null,
         Null},
        {"colour count 2^32 - 1", Image(4, 4, 8, BI_RGB, [](bmp::Image &i) { i.info.biClrUsed = 0xFFFFFFFF; }), Null,
         Null},
        {"header size 0", WithHeaderSize(0), Null, Null},
        {"header size 11", WithHeaderSize(11), Null, Null},
        {"header size 13", WithHeaderSize(13), Null, Null},
        {"header size 39", WithHeaderSize(39), Null, Null},
        // The platform reads any header of 40 bytes or more as its first 40 (tests/wine/probes/headers.txt).
        {"header size 41", WithHeaderSize(41), Decodes, Decodes},
        {"header size 64", WithHeaderSize(64), Decodes, Decodes},
        {"header size 2^31", WithHeaderSize(0x80000000), Null, Null},
        {"bfOffBits past the end", WithOffBits(1 << 20), Null, Decodes},
        {"bfOffBits inside the headers", WithOffBits(20), Decodes, Decodes},
        {"RLE run past the row", Rle8({200, 7, 0, 0, 0, 1}), Decodes, Decodes},
        {"RLE absolute run past the row", Rle8({0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}), Decodes, Decodes},
        {"RLE delta past the image", Rle8({0, 2, 100, 100, 4, 1, 0, 1}), Decodes, Decodes},
        {"RLE stream without an end", Rle8({4, 1, 4, 2, 4, 3}), Decodes, Decodes},
        {"RLE absolute run cut short", Rle8({0, 200, 1, 2}), Decodes, Decodes},
        {"RLE skipping pixels, drawn at any zoom", SkippingRle8(0), Decodes, Decodes},
        {"short 1-bit file claiming a huge biSizeImage",
         Image(127, 64, 1, BI_RGB,
               [](bmp::Image &i) {
                   i.bits = bmp::Pattern(16 * 64);
                   i.info.biSizeImage = kHugeImageSize;
               }),
         Null, Decodes},
        {"short RLE file claiming a huge biSizeImage", SkippingRle8(kHugeImageSize), Null, Decodes},
        {"short 24-bit file claiming 3,000,000 x 2,000,000 pixels",
         Image(3000000, 2000000, 24, BI_RGB,
               [](bmp::Image &i) {
                   i.bits = bmp::Pattern(24000);
                   i.info.biSizeImage = kHugeImageSize;
               }),
         Null, Null},
    };
    return cases;
}

}  // namespace hostile
