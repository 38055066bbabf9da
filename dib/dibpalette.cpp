// Logical palettes and colour tables: a palette built from a DIB's colour table, and a
// DIB's colour table rewritten as palette indices or with a palette's colours.
#include "dib_private.h"

#define PALETTE_VERSION 0x300
#define MAX_PALETTE_FILL 256  // colours a palette hands over in one rewrite

HPALETTE PaletteFromDib(const BITMAPINFOHEADER *header) {
    if (header == NULL) return NULL;
    // palNumEntries is 16 bits wide: a larger table has no logical palette.
    DWORD count = DibColorCount(header);
    DWORD size;
    if (count == 0 || count > DIB_MAX_COLORS || !TableEnd(sizeof(LOGPALETTE), count, &size)) return NULL;

    LOGPALETTE *description = static_cast<LOGPALETTE *>(LocalAlloc(LMEM_ZEROINIT, size));
    if (description == NULL) return NULL;
    description->palVersion = PALETTE_VERSION;
    description->palNumEntries = static_cast<WORD>(count);

    const RGBQUAD *table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const BYTE *>(header) + header->biSize);
    for (DWORD i = 0; i < count; ++i) {
        PALETTEENTRY *entry = &description->palPalEntry[i];
        entry->peRed = table[i].rgbRed;
        entry->peGreen = table[i].rgbGreen;
        entry->peBlue = table[i].rgbBlue;
        entry->peFlags = 0;
    }

    HPALETTE palette = CreatePalette(description);
    LocalFree(description);
    return palette;
}

BOOL FillDibColorTable(PackedDib dib, HPALETTE palette, WORD usage) {
    if (palette == NULL) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    if (dib == NULL) return FALSE;
    BYTE *block = static_cast<BYTE *>(GlobalLock(dib));
    if (block == NULL) return FALSE;
    const BITMAPINFOHEADER *header = reinterpret_cast<const BITMAPINFOHEADER *>(block);

    DWORD count = DibColorCount(header);
    if (count == 0) return TRUE;
    // A header that claims more table than its block holds is refused rather than
    // written past the block's end.
    DWORD tableEnd;
    if (!TableEnd(header->biSize, count, &tableEnd) || tableEnd > GlobalSize(dib)) return FALSE;

    if (usage == DIB_PAL_COLORS) {
        WORD *indices = reinterpret_cast<WORD *>(block + header->biSize);
        for (DWORD i = 0; i < count; ++i) indices[i] = static_cast<WORD>(i);
        return TRUE;
    }

    // Entries the palette does not deliver (the stock palette has only 20) keep what
    // they held.
    PALETTEENTRY entries[MAX_PALETTE_FILL];
    UINT wanted = count < MAX_PALETTE_FILL ? count : MAX_PALETTE_FILL;
    UINT delivered = GetPaletteEntries(palette, 0, wanted, entries);
    if (delivered > wanted) delivered = wanted;
    RGBQUAD *colors = reinterpret_cast<RGBQUAD *>(block + header->biSize);
    for (UINT i = 0; i < delivered; ++i) {
        colors[i].rgbRed = entries[i].peRed;
        colors[i].rgbGreen = entries[i].peGreen;
        colors[i].rgbBlue = entries[i].peBlue;
        colors[i].rgbReserved = 0;
    }
    return TRUE;
}
