// Capture of a device-dependent bitmap into a new packed DIB: the platform is asked
// twice, first for the header and colour table it will produce, then for the bits,
// which land right after the full colour table.
#include "dib_private.h"

#include <cstring>

BOOL EstimateCaptureSize(LONG width, LONG height, WORD bitCount, DWORD compression, DWORD *size) {
    DWORD bytes;
    if (height < 0 || !RowsSize(width, height, bitCount, &bytes)) return FALSE;
    // Run-length data can come out longer than the plain rows it encodes.
    if (compression != BI_RGB && !MulSize(bytes, 3, &bytes)) return FALSE;
    *size = compression != BI_RGB ? bytes / 2 : bytes;
    return TRUE;
}

// Asks the platform for the header, colour table and size of the capture; the header
// in the block is completed by it. Returns the block's full size, or 0.
static DWORD QueryCaptureSize(HDC dc, HBITMAP bitmap, BYTE *block, const BITMAP *description, WORD usage,
                              DWORD *colors) {
    BITMAPINFOHEADER *header = reinterpret_cast<BITMAPINFOHEADER *>(block);
    WORD bitCount = header->biBitCount;
    DWORD compression = header->biCompression;
    UINT lines = static_cast<WORD>(header->biHeight);
    if (GetDIBits(dc, bitmap, 0, lines, NULL, reinterpret_cast<BITMAPINFO *>(block), usage) == 0) return 0;

    BITMAPINFOHEADER reported;
    CopyBytes(&reported, header, sizeof(reported));
    DWORD bitsSize = reported.biSizeImage;
    if (bitsSize == 0 &&
        !EstimateCaptureSize(description->bmWidth, description->bmHeight, bitCount, compression, &bitsSize))
        return 0;

    *colors = DibColorCount(&reported);
    DWORD bitsOffset;
    DWORD full;
    if (!TableEnd(reported.biSize, *colors, &bitsOffset) || !AddSize(bitsOffset, bitsSize, &full)) return 0;
    return full;
}

// Builds the block inside the prepared device context; null on any failure, with
// nothing left allocated.
static PackedDib CaptureBlock(HDC dc, HBITMAP bitmap, const BITMAP *description, DWORD compression, WORD bitCount,
                              WORD usage) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = description->bmWidth;
    header.biHeight = description->bmHeight;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = compression;

    DWORD firstSize;
    BYTE *block;
    if (!TableEnd(sizeof(BITMAPINFOHEADER), DefaultColorCount(bitCount), &firstSize)) return NULL;
    PackedDib dib = AllocDib(firstSize, &block);
    if (dib == NULL) return NULL;
    CopyBytes(block, &header, sizeof(header));

    DWORD colors = 0;
    DWORD fullSize = QueryCaptureSize(dc, bitmap, block, description, usage, &colors);
    if (fullSize == 0) {
        GlobalFree(dib);
        return NULL;
    }

    // The block is still locked: only a moveable reallocation may grow it.
    PackedDib grown = GlobalReAlloc(dib, fullSize, GMEM_MOVEABLE);
    if (grown == NULL) {
        GlobalFree(dib);
        return NULL;
    }
    dib = grown;
    block = static_cast<BYTE *>(GlobalLock(dib));
    if (block == NULL) {
        GlobalFree(dib);
        return NULL;
    }

    BITMAPINFOHEADER *info = reinterpret_cast<BITMAPINFOHEADER *>(block);
    UINT lines = static_cast<WORD>(info->biHeight);
    DWORD bitsOffset;
    if (!TableEnd(info->biSize, colors, &bitsOffset) || bitsOffset > fullSize) {
        GlobalFree(dib);
        return NULL;
    }
    BYTE *bits = block + bitsOffset;
    // The platform fills in only what the usage asks for: with DIB_PAL_COLORS, 2-byte
    // indices in the first half of the table's space. The rest is zero rather than
    // whatever the heap held, since the block may be written to a file.
    std::memset(block + info->biSize, 0, bitsOffset - info->biSize);
    if (GetDIBits(dc, bitmap, 0, lines, bits, reinterpret_cast<BITMAPINFO *>(block), usage) == 0) {
        GlobalFree(dib);
        return NULL;
    }
    // The bits were placed after the table of the first answer; a second answer that
    // counts otherwise would leave them where biClrUsed does not point.
    if (DibColorCount(info) != colors) {
        GlobalFree(dib);
        return NULL;
    }
    info->biClrUsed = colors;
    return dib;
}

PackedDib DibFromDdb(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette, WORD usage) {
    if (bitmap == NULL) return NULL;
    // BI_BITFIELDS would have the platform write masks past the 40-byte first block.
    if (compression != BI_RGB && compression != BI_RLE8 && compression != BI_RLE4) return NULL;
    if (palette == NULL) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));

    // Another kind of object answers with a shorter description, or none.
    BITMAP description;
    if (GetObjectA(bitmap, sizeof(description), &description) != static_cast<int>(sizeof(description))) return NULL;
    if (bitCount == 0) bitCount = static_cast<WORD>(description.bmPlanes * description.bmBitsPixel);

    HDC dc = CreateCompatibleDC(NULL);
    if (dc == NULL) return NULL;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);

    PackedDib dib = CaptureBlock(dc, bitmap, &description, compression, bitCount, usage);

    if (previous != NULL) SelectPalette(dc, previous, FALSE);
    DeleteDC(dc);
    return dib;
}
