// Small hand-made BMP images for the toolkit's tests: a header description turned into
// the bytes of a BMP image, with or without its file header, and views of a locked block.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bmp {

struct Image {
    bool fileHeader = true;
    DWORD offBits = 0xFFFFFFFF;  // 0xFFFFFFFF: right after the colour table
    BITMAPINFOHEADER info{};
    std::vector<uint8_t> extraHeader;  // bytes after the first 40 of a longer header
    std::vector<uint8_t> masks;        // BI_BITFIELDS masks after a 40-byte header
    std::vector<uint8_t> table;        // colour table bytes as stored
    std::vector<uint8_t> gap;          // bytes between the table and the bits
    std::vector<uint8_t> bits;
    std::vector<uint8_t> tail;  // bytes after the bits
};

inline Image Info(LONG width, LONG height, WORD bitCount, DWORD compression = BI_RGB) {
    Image image;
    image.info.biSize = sizeof(BITMAPINFOHEADER);
    image.info.biWidth = width;
    image.info.biHeight = height;
    image.info.biPlanes = 1;
    image.info.biBitCount = bitCount;
    image.info.biCompression = compression;
    return image;
}

inline void Append(std::vector<uint8_t> &out, const void *data, size_t size) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The image's bytes. header_bytes lets a test store a header other than the 40-byte one
// (a core header, or a header with a deliberately odd biSize).
inline std::vector<uint8_t> Bytes(const Image &image, const std::vector<uint8_t> *header_bytes = nullptr) {
    std::vector<uint8_t> header;
    if (header_bytes) {
        header = *header_bytes;
    } else {
        Append(header, &image.info, sizeof(image.info));
        header.insert(header.end(), image.extraHeader.begin(), image.extraHeader.end());
    }
    std::vector<uint8_t> out;
    size_t file_header = image.fileHeader ? sizeof(BITMAPFILEHEADER) : 0;
    size_t bits_at = file_header + header.size() + image.masks.size() + image.table.size() + image.gap.size();
    if (image.fileHeader) {
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;
        fh.bfSize = static_cast<DWORD>(bits_at + image.bits.size() + image.tail.size());
        fh.bfOffBits = image.offBits == 0xFFFFFFFF ? static_cast<DWORD>(bits_at) : image.offBits;
        Append(out, &fh, sizeof(fh));
    }
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), image.masks.begin(), image.masks.end());
    out.insert(out.end(), image.table.begin(), image.table.end());
    out.insert(out.end(), image.gap.begin(), image.gap.end());
    out.insert(out.end(), image.bits.begin(), image.bits.end());
    out.insert(out.end(), image.tail.begin(), image.tail.end());
    return out;
}

// A colour table of n RGBQUADs, entry i = (blue i, green 255 - i, red i * 7).
inline std::vector<uint8_t> Table(size_t n) {
    std::vector<uint8_t> table;
    for (size_t i = 0; i < n; ++i) {
        uint8_t quad[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
        Append(table, quad, 4);
    }
    return table;
}

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto &b : bytes) {
        x = x * 1103515245u + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

inline std::vector<uint8_t> CoreHeader(WORD width, WORD height, WORD bitCount) {
    BITMAPCOREHEADER core{sizeof(BITMAPCOREHEADER), width, height, 1, bitCount};
    std::vector<uint8_t> out;
    Append(out, &core, sizeof(core));
    return out;
}

inline std::vector<uint8_t> Bytes32(std::initializer_list<DWORD> values) {
    std::vector<uint8_t> out;
    for (DWORD v : values) Append(out, &v, 4);
    return out;
}

// The bytes of a locked block, for comparisons.
inline std::vector<uint8_t> BlockBytes(HGLOBAL block) {
    const uint8_t *p = static_cast<const uint8_t *>(GlobalLock(block));
    std::vector<uint8_t> out(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

inline const BITMAPINFOHEADER *Header(HGLOBAL block) {
    const BITMAPINFOHEADER *h = static_cast<const BITMAPINFOHEADER *>(GlobalLock(block));
    GlobalUnlock(block);
    return h;
}

}  // namespace bmp
