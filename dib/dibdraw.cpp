// Stretched drawing of a packed DIB into any device context, optionally through a
// logical palette, with the whole-image and whole-number zoom shorthands.
#include "dib_private.h"

// extent times factor, when the product is a drawable extent. The factor is 64-bit so that
// negating the most negative width or height is defined.
static BOOL ZoomExtent(int extent, long long factor, int *zoomed) {
    long long product = static_cast<long long>(extent) * factor;
    if (product > 0x7FFFFFFF || product < -0x7FFFFFFF) return FALSE;
    *zoomed = static_cast<int>(product);
    return TRUE;
}

// Draws the locked block; FALSE when the platform drew no lines, or when the block holds
// fewer bits than its header describes (the platform would read past its end). Only 0
// means nothing was drawn: a top-down DIB drawn with a raster operation other than
// SRCCOPY is answered with a negative count.
static BOOL StretchBlock(HDC dc, int x, int y, int width, int height, PackedDib dib, const BYTE *block, int srcX,
                         int srcY, int srcWidth, int srcHeight, DWORD rop, WORD usage) {
    const BITMAPINFOHEADER *header = reinterpret_cast<const BITMAPINFOHEADER *>(block);
    if (!DibBitsFit(dib, header)) return FALSE;
    if (srcWidth == -1 && srcHeight == -1) {
        // A top-down DIB stores its rows under a negative height; the whole image is
        // every row either way.
        if (header->biHeight < -0x7FFFFFFF) return FALSE;
        srcWidth = header->biWidth;
        srcHeight = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    }
    if (width < 0 && height < 0) {
        if (!ZoomExtent(srcWidth, -static_cast<long long>(width), &width) ||
            !ZoomExtent(srcHeight, -static_cast<long long>(height), &height))
            return FALSE;
    }
    int lines = StretchDIBits(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, block + DibBitsOffset(header),
                              reinterpret_cast<const BITMAPINFO *>(block), usage, rop);
    return lines != 0;
}

BOOL DrawDibStretched(HDC dc, int x, int y, int width, int height, PackedDib dib, HPALETTE palette, int srcX, int srcY,
                      int srcWidth, int srcHeight, DWORD rop, WORD usage) {
    if (dib == NULL) return PatBlt(dc, x, y, width, height, rop);

    HPALETTE previous = NULL;
    if (palette != NULL) {
        previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }

    const BYTE *block = static_cast<const BYTE *>(GlobalLock(dib));
    BOOL drawn =
        block != NULL && StretchBlock(dc, x, y, width, height, dib, block, srcX, srcY, srcWidth, srcHeight, rop, usage);

    if (palette != NULL && previous != NULL) SelectPalette(dc, previous, FALSE);
    return drawn;
}
