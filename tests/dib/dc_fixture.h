// Helpers for the toolkit's drawing and capture tests: a memory device context holding
// a screen-compatible bitmap to draw into and read back, packed DIBs built from pixel
// colours, and the colours of a BI_RGB packed DIB decoded through its colour table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace dibtest {

// 0x00RRGGBB from a COLORREF, and back.
inline uint32_t Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF Ref(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A memory DC with a width x height screen-compatible bitmap selected, filled white.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        HDC screen = GetDC(NULL);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(NULL, screen);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    HDC dc() const { return dc_; }
    uint32_t Pixel(int x, int y) const { return Rgb(GetPixel(dc_, x, y)); }
    // Pixels inside [left, right) x [top, bottom) that are not the colour.
    int CountOther(int left, int top, int right, int bottom, uint32_t rgb) const {
        int other = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) other += Pixel(x, y) != rgb;
        return other;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// A packed DIB of the given bytes, in a movable global block.
inline HGLOBAL BlockOf(const std::vector<uint8_t> &bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

inline DWORD Stride(LONG width, WORD bitCount) { return ((width * bitCount + 31) & ~31u) / 8; }

// A bottom-up 24-bit packed DIB whose pixel (x, y), y counted from the top, is
// colour(x, y) as 0x00RRGGBB.
inline HGLOBAL Dib24(LONG width, LONG height, const std::function<uint32_t(int, int)> &colour) {
    DWORD stride = Stride(width, 24);
    std::vector<uint8_t> bytes(40 + stride * height, 0);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = stride * height;
    std::memcpy(bytes.data(), &header, sizeof(header));
    for (int y = 0; y < height; ++y) {
        uint8_t *row = bytes.data() + 40 + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = colour(x, y);
            row[3 * x] = rgb & 0xFF;
            row[3 * x + 1] = (rgb >> 8) & 0xFF;
            row[3 * x + 2] = (rgb >> 16) & 0xFF;
        }
    }
    return BlockOf(bytes);
}

// The colours of a bottom-up BI_RGB packed DIB of 1, 4, 8, 24 or 32 bits, top row first,
// read through its colour table (bits at biSize + 4 * biClrUsed).
inline std::vector<uint32_t> Colours(const uint8_t *block) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof(h));
    const uint8_t *table = block + h.biSize;
    const uint8_t *bits = table + 4 * h.biClrUsed;
    DWORD stride = Stride(h.biWidth, h.biBitCount);
    std::vector<uint32_t> out;
    for (LONG y = 0; y < h.biHeight; ++y) {
        const uint8_t *row = bits + stride * (h.biHeight - 1 - y);
        for (LONG x = 0; x < h.biWidth; ++x) {
            const uint8_t *p;
            switch (h.biBitCount) {
                case 24: p = row + 3 * x; break;
                case 32: p = row + 4 * x; break;
                default: {
                    DWORD bit = x * h.biBitCount;
                    DWORD index = (row[bit / 8] >> (8 - h.biBitCount - bit % 8)) & ((1u << h.biBitCount) - 1);
                    p = table + 4 * index;
                }
            }
            out.push_back((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
        }
    }
    return out;
}

inline std::vector<uint32_t> Colours(HGLOBAL dib) {
    std::vector<uint32_t> out = Colours(static_cast<const uint8_t *>(GlobalLock(dib)));
    GlobalUnlock(dib);
    return out;
}

// A screen-compatible bitmap holding the packed DIB's pixels.
inline HBITMAP BitmapOf(HGLOBAL dib) {
    const uint8_t *block = static_cast<const uint8_t *>(GlobalLock(dib));
    const BITMAPINFOHEADER *h = reinterpret_cast<const BITMAPINFOHEADER *>(block);
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = CreateDIBitmap(screen, h, CBM_INIT, block + h->biSize + 4 * h->biClrUsed,
                                    reinterpret_cast<const BITMAPINFO *>(block), DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    GlobalUnlock(dib);
    return bitmap;
}

}  // namespace dibtest
