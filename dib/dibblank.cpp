// Blank packed DIBs: a complete bottom-up header and the default colour table drawn
// from the toolkit's 16 fixed colours; the bits are left for the caller to fill.
#include "dib_private.h"

// The default colours, stored as the block holds them: blue, green, red, reserved.
static const RGBQUAD g_rgbDefaultColors[16] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x00, 0x80, 0x00, 0}, {0x00, 0x80, 0x80, 0},
    {0x80, 0x00, 0x00, 0}, {0x80, 0x00, 0x80, 0}, {0x80, 0x80, 0x00, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
    {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0},
};

#define DEFAULT_BLACK 0
#define DEFAULT_WHITE 15

static BOOL IsDibBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

PackedDib NewDib(int bitCount, LONG width, LONG height) {
    if (!IsDibBitCount(bitCount) || width <= 0 || height <= 0) return NULL;
    DWORD colors = DefaultColorCount(static_cast<WORD>(bitCount));
    DWORD bitsSize;
    DWORD bitsOffset;
    DWORD size;
    if (!RowsSize(width, height, static_cast<WORD>(bitCount), &bitsSize) ||
        !TableEnd(sizeof(BITMAPINFOHEADER), colors, &bitsOffset) || !AddSize(bitsOffset, bitsSize, &size))
        return NULL;

    BYTE *block;
    PackedDib dib = AllocDib(size, &block);
    if (dib == NULL) return NULL;

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
    header.biClrUsed = colors;
    CopyBytes(block, &header, sizeof(header));

    RGBQUAD *table = reinterpret_cast<RGBQUAD *>(block + sizeof(BITMAPINFOHEADER));
    if (bitCount == 1) {
        table[0] = g_rgbDefaultColors[DEFAULT_BLACK];
        table[1] = g_rgbDefaultColors[DEFAULT_WHITE];
    } else {
        for (DWORD i = 0; i < colors; ++i) table[i] = g_rgbDefaultColors[i % 16];
    }
    return dib;
}
