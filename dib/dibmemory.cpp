// Packed DIBs from memory images and resources, and device bitmaps made from them.
#include "dib_private.h"

// The memory reader over an image of known length (DIB_UNBOUNDED: trusted to be as long
// as its headers say). Nothing past a known end is read.
static PackedDib ReadDibHeaderFromImage(const BYTE *image, DWORD length) {
    DIBSOURCE source = {image, length, HFILE_ERROR, 0, 0, 0};
    PackedDib dib = ReadDibHeader(&source);
    if (dib != NULL) g_dibBitsOffset = SourcePosition(&source);
    return dib;
}

PackedDib ReadDibHeaderFromMemory(LPCVOID image) {
    if (image == NULL) return NULL;
    return ReadDibHeaderFromImage(static_cast<const BYTE *>(image), DIB_UNBOUNDED);
}

PackedDib LoadDibResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(instance, name, type);
    HGLOBAL loaded = LoadResource(instance, found);
    const BYTE *image = static_cast<const BYTE *>(LockResource(loaded));
    if (image == NULL) return NULL;
    DWORD length = SizeofResource(instance, found);

    PackedDib header = ReadDibHeaderFromImage(image, length);
    if (header == NULL) {
        FreeResource(loaded);
        return NULL;
    }
    DWORD bitsOffset = g_dibBitsOffset;

    const BITMAPINFOHEADER *info = static_cast<const BITMAPINFOHEADER *>(GlobalLock(header));
    DWORD fullSize;
    DWORD bitsEnd;
    BOOL fits = info != NULL && DibTotalSize(info, &fullSize) && AddSize(bitsOffset, info->biSizeImage, &bitsEnd) &&
                bitsEnd <= length;
    if (!fits) {
        GlobalFree(header);
        FreeResource(loaded);
        return NULL;
    }
    DWORD bitsSize = info->biSizeImage;

    PackedDib dib = GlobalReAlloc(header, fullSize, GMEM_MOVEABLE);
    if (dib == NULL) {
        GlobalFree(header);
        FreeResource(loaded);
        return NULL;
    }
    BYTE *block = static_cast<BYTE *>(GlobalLock(dib));
    if (block == NULL) {
        GlobalFree(dib);
        FreeResource(loaded);
        return NULL;
    }
    CopyBytes(block + DibBitsOffset(reinterpret_cast<const BITMAPINFOHEADER *>(block)), image + bitsOffset, bitsSize);
    FreeResource(loaded);
    return dib;
}

HBITMAP DdbFromDib(PackedDib dib, HPALETTE palette, WORD usage) {
    if (dib == NULL) return NULL;
    const BYTE *block = static_cast<const BYTE *>(GlobalLock(dib));
    if (block == NULL) return NULL;
    const BITMAPINFOHEADER *header = reinterpret_cast<const BITMAPINFOHEADER *>(block);
    // The platform decodes as many bits as the header describes, whatever the block holds.
    if (!DibBitsFit(dib, header)) return NULL;

    HDC screen = GetDC(NULL);
    HPALETTE previous = NULL;
    if (palette != NULL) {
        previous = SelectPalette(screen, palette, FALSE);
        RealizePalette(screen);
    }
    HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, block + DibBitsOffset(header),
                                    reinterpret_cast<const BITMAPINFO *>(block), usage);
    if (palette != NULL && previous != NULL) SelectPalette(screen, previous, FALSE);
    ReleaseDC(NULL, screen);
    return bitmap;
}
