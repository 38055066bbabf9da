/* Which index GetDIBits writes at 8 bits with DIB_PAL_COLORS for pseudo-random colours of
   a 32-bit bitmap, with a selected and realised palette of 1 to 24 pseudo-random entries
   (the generator's colours: greys, primaries and random ones). Each line: the palette's
   length and entries (0xRRGGBB), then colour:index for the bitmap's 16 pixels. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

/* Runs 150 rounds, each building a palette and a row of 16 pixels from one generator and then
   capturing the row as palette indices. All random values come from this seed in call order, so
   the output is repeatable, and an added or removed call changes everything after it. */
static unsigned seed = 2933;
/* A linear congruential step that wraps at 32 bits. Dropping the low 8 bits, which repeat soonest,
   leaves a 24-bit value. */
static unsigned next(void) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}
static const unsigned typical[] = {0x000000, 0xFFFFFF, 0x808080, 0xC0C0C0, 0x404040, 0x7F7F7F, 0xFF0000,
                                   0x00FF00, 0x0000FF, 0x010101};
/* Takes two generator steps on either path. The 10 must match the length of typical. */
static unsigned pick(void) { return next() % 3 ? typical[next() % 10] : next(); }

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 1);
    int round, i;
    for (round = 0; round < 150; round++) {
        /* LOGPALETTE already holds entry 0, so entry i goes to more[i - 1]. */
        struct {
            LOGPALETTE head;
            PALETTEENTRY more[24];
        } logical;
        struct {
            BITMAPINFOHEADER h;
            WORD table[256];
        } query;
        BYTE out[16];
        unsigned colours[16];
        HPALETTE palette, before;
        HGDIOBJ old;
        int n = 1 + (int)(next() % 24), ret;
        logical.head.palVersion = 0x300;
        logical.head.palNumEntries = (WORD)n;
        printf("palette %d:", n);
        for (i = 0; i < n; i++) {
            unsigned c = pick();
            PALETTEENTRY e = {(BYTE)(c >> 16), (BYTE)(c >> 8), (BYTE)c, 0};
            if (i == 0) logical.head.palPalEntry[0] = e;
            else logical.more[i - 1] = e;
            printf(" %06x", c);
        }
        printf("\n");
        palette = CreatePalette(&logical.head);
        old = SelectObject(dc, bitmap);
        for (i = 0; i < 16; i++) {
            colours[i] = pick();
            SetPixel(dc, i, 0, RGB(colours[i] >> 16, (colours[i] >> 8) & 0xFF, colours[i] & 0xFF));
            /* Keeps what the bitmap really stored, now as 0x00BBGGRR: a picked ff0000 prints as
               0000ff. */
            colours[i] = GetPixel(dc, i, 0);
        }
        /* GetDIBits requires that the bitmap is not selected into a DC. */
        SelectObject(dc, old);
        before = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        memset(&query, 0, sizeof query);
        query.h.biSize = 40;
        query.h.biWidth = 16;
        query.h.biHeight = 1;
        query.h.biPlanes = 1;
        query.h.biBitCount = 8;
        /* Palette indices reach 23 at most, so ee in the output marks a byte that was not written. */
        memset(out, 0xEE, sizeof out);
        ret = GetDIBits(dc, bitmap, 0, 1, out, (BITMAPINFO *)&query, DIB_PAL_COLORS);
        printf("  -> %d:", ret);
        for (i = 0; i < 16; i++) printf(" %06x:%02x", colours[i], out[i]);
        printf("\n");
        SelectPalette(dc, before, FALSE);
        DeleteObject(palette);
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return 0;
}
