/* Calls outside drawing DIBs whose answers the layer follows: SetPixel onto a 1-bit bitmap
   for every grey, every level of each channel and pseudo-random colours (the colour
   answered and the pixel read back); PALETTEINDEX and PALETTERGB colours in SetPixel and
   in a solid brush, with the default palette and with a palette of five entries selected;
   FillRect and PatBlt with a dithered brush onto a 1-bit bitmap at several brush origins;
   GetDIBits and SetDIBits of every start and line count for a top-down and a bottom-up
   request as high as the bitmap; FillRect with NULL_BRUSH, GetPaletteEntries with a count of 0,
   CreateCompatibleBitmap of negative sizes, and GetDIBits asked for RLE captures. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

/* A run of independent sections, where main draws or queries, then prints what the call answered
   beside what can be read back. One memory DC serves most drawing, with the 1-bit and the colour
   bitmap selected in turn, so a section depends on the bitmap, palette and brush origin left by
   the one before and puts back what it changes. The fixed seed makes the pseudo-random colours the
   same on each run. */
static unsigned seed = 2929;
/* Steps a linear congruential generator whose unsigned arithmetic wraps at 32 bits, then drops the
   low 8 bits and keeps 24. The top byte of the result is 0, so it is a plain RGB COLORREF and not
   a palette form. */
static unsigned next(void) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

/* SetPixel answers with the colour it chose, which may differ from c, and the pixel is then read
   separately so the two can be compared. The caller must have the 1-bit bitmap selected into mono. */
static void mono_pixel(HDC mono, COLORREF c) {
    COLORREF answer = SetPixel(mono, 0, 0, c);
    printf("mono SetPixel %06lx -> %06lx %06lx\n", (unsigned long)c, (unsigned long)answer,
           (unsigned long)GetPixel(mono, 0, 0));
}

/* The bitmap selected into dc, one line of 0/1 per row. */
static void rows(HDC dc, int w, int h) {
    /* Any nonzero answer prints as 1, including the CLR_INVALID GetPixel gives outside the bitmap,
       so w and h have to stay within it. */
    int x, y;
    for (y = 0; y < h; y++) {
        printf("  ");
        for (x = 0; x < w; x++) printf("%c", GetPixel(dc, x, y) ? '1' : '0');
        printf("\n");
    }
}

/* Paints each colour three ways side by side in row 0: SetPixel at x 0, FillRect at x 1, PatBlt at
   x 2. The bitmap and palette to test must already be selected into dc; canvas and palette are
   just labels for the output. */
static void palette_colours(HDC dc, const char *canvas, const char *palette) {
    /* The top byte selects the form: 1 is a palette index in the low word, 2 a palette-matched
       RGB, and the rest are other values. Indices 4 and 5 lie on either side of the end of a
       five-entry palette, 0x13 and 0x14 on either side of the end of the 20-entry default one. */
    static const DWORD colours[] = {0x01000000, 0x01000001, 0x01000002, 0x01000004, 0x01000005, 0x01000007,
                                    0x01000013, 0x01000014, 0x010000FF, 0x01000100, 0x0100FFFF, 0x01120003,
                                    0x02123456, 0x02FFFFFF, 0x02808080, 0x03123456, 0x04123456, 0x10123456,
                                    0xFF123456};
    int i;
    for (i = 0; i < (int)(sizeof colours / sizeof colours[0]); i++) {
        HBRUSH brush = CreateSolidBrush(colours[i]);
        HGDIOBJ old;
        /* Right and bottom are exclusive, so this covers the single pixel (1, 0). */
        RECT r = {1, 0, 2, 1};
        /* The initialisers run from left to right, so got is read after SetPixel has drawn. */
        COLORREF set = SetPixel(dc, 0, 0, colours[i]), got = GetPixel(dc, 0, 0), filled, blt;
        FillRect(dc, &r, brush);
        filled = GetPixel(dc, 1, 0);
        old = SelectObject(dc, brush);
        PatBlt(dc, 2, 0, 1, 1, PATCOPY);
        blt = GetPixel(dc, 2, 0);
        /* The brush has to leave the DC before it can be deleted. */
        SelectObject(dc, old);
        DeleteObject(brush);
        printf("%s %s colour %08lx -> SetPixel %06lx %06lx FillRect %06lx PatBlt %06lx\n", canvas, palette,
               (unsigned long)colours[i], (unsigned long)set, (unsigned long)got, (unsigned long)filled,
               (unsigned long)blt);
    }
}

/* The fourth byte is masked off, so differences there do not show in the output. */
static void dump_bits(const DWORD *bits, int n) {
    int i;
    for (i = 0; i < n; i++) printf(" %06lx", (unsigned long)(bits[i] & 0xFFFFFF));
    printf("\n");
}

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HBITMAP mono = CreateBitmap(16, 16, 1, 1, NULL), colour = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, mono);
    int v, i, start, lines, height;
    /* LOGPALETTE ends in an array of one entry; the four in more follow it directly in memory,
       giving CreatePalette five in a row. */
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[4];
    } logical;
    HPALETTE five;

    for (v = 0; v < 256; v++) mono_pixel(dc, RGB(v, v, v));
    /* Steps of 3 still end exactly on 255 (85 x 3). The shift by 8 * i moves the level into red,
       then green, then blue of the COLORREF. */
    for (i = 0; i < 3; i++)
        for (v = 0; v < 256; v += 3) mono_pixel(dc, (COLORREF)v << (8 * i));
    for (i = 0; i < 300; i++) mono_pixel(dc, next());

    /* PALETTEINDEX and PALETTERGB */
    logical.head.palVersion = 0x300;
    logical.head.palNumEntries = 5;
    for (i = 0; i < 5; i++) {
        /* The entries differ in every channel, so a printed colour tells which one was used: entry
           2 is red 0x80, green 0xA0, blue 0x22. */
        PALETTEENTRY e = {(BYTE)(0x20 + 0x30 * i), (BYTE)(0xE0 - 0x20 * i), (BYTE)(0x11 * i), 0};
        if (i == 0) logical.head.palPalEntry[0] = e;
        else logical.more[i - 1] = e;
    }
    /* Kept until the end of main, because the GetPaletteEntries section queries it again. */
    five = CreatePalette(&logical.head);
    palette_colours(dc, "mono", "default");
    SelectObject(dc, colour);
    palette_colours(dc, "colour", "default");
    {
        /* The same colours are drawn with the palette selected but not realised, then realised,
           then on the 1-bit bitmap, so the effect of each step can be told apart. */
        HPALETTE before = SelectPalette(dc, five, FALSE);
        palette_colours(dc, "colour", "five");
        RealizePalette(dc);
        palette_colours(dc, "colour", "five-realised");
        SelectObject(dc, mono);
        palette_colours(dc, "mono", "five-realised");
        SelectObject(dc, colour);
        /* Puts the former palette back, so later sections do not draw with five and it can be
           deleted at the end. */
        SelectPalette(dc, before, FALSE);
    }

    /* A dithered brush through FillRect and PatBlt onto a 1-bit bitmap, by brush origin. */
    SelectObject(dc, mono);
    {
        /* Includes negative origins and ones beyond 8. Where a dither pattern repeats every 8
           pixels, origin 9,0 gives the same picture as 1,0. */
        static const POINT origins[] = {{0, 0}, {1, 0}, {0, 1}, {3, 5}, {-1, -2}, {9, 0}, {7, 7}, {-9, 17}};
        static const COLORREF greys[] = {RGB(0x80, 0x80, 0x80), RGB(0x40, 0x40, 0x40), RGB(0x20, 0xA0, 0x60)};
        int o, g;
        for (g = 0; g < 3; g++)
            for (o = 0; o < 8; o++) {
                HBRUSH brush = CreateSolidBrush(greys[g]);
                /* 10 x 8 pixels at (2, 1), the same area PatBlt fills below. The 14 x 10 dump
                   leaves a border around it, so painting outside the area would show. */
                RECT r = {2, 1, 12, 9};
                HGDIOBJ ob;
                PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
                /* Set before the brush is selected, since GDI applies a new origin to the next
                   brush selected into the DC. */
                SetBrushOrgEx(dc, origins[o].x, origins[o].y, NULL);
                printf("FillRect brush %06lx origin %d,%d:\n", (unsigned long)greys[g], (int)origins[o].x,
                       (int)origins[o].y);
                FillRect(dc, &r, brush);
                rows(dc, 14, 10);
                PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
                ob = SelectObject(dc, brush);
                printf("PatBlt brush %06lx origin %d,%d:\n", (unsigned long)greys[g], (int)origins[o].x,
                       (int)origins[o].y);
                PatBlt(dc, 2, 1, 10, 8, PATCOPY);
                rows(dc, 14, 10);
                SelectObject(dc, ob);
                DeleteObject(brush);
            }
        /* Back to the default, so the origin does not carry over to later drawing. */
        SetBrushOrgEx(dc, 0, 0, NULL);
    }

    /* Scan subsets: a 2 x 4 bitmap whose row y (from the top) holds 0x10 * (y + 1). */
    {
        HBITMAP four = CreateCompatibleBitmap(screen, 2, 4);
        /* Two rounds: -4 for top-down, then 4 for bottom-up. */
        for (height = -4; height <= 4; height += 8) {
            /* Both counts run to 5, past the four rows there are, so empty, partial and overlong
               requests are covered. */
            for (start = 0; start <= 5; start++)
                for (lines = 0; lines <= 5; lines++) {
                    BITMAPINFOHEADER h;
                    DWORD bits[16];
                    int ret, y;
                    HDC paint = CreateCompatibleDC(screen);
                    HGDIOBJ op = SelectObject(paint, four);
                    /* Repainted each round because the SetDIBits below overwrites the bitmap. Blue
                       tells the columns apart: the second row's left pixel reads 200001 in a DIB. */
                    for (y = 0; y < 4; y++) {
                        SetPixel(paint, 0, y, RGB(0x10 * (y + 1), 0, 1));
                        SetPixel(paint, 1, y, RGB(0x10 * (y + 1), 0, 2));
                    }
                    /* GetDIBits and SetDIBits require that the bitmap is not selected into a DC,
                       so it is taken out here and selected again only to read its pixels. */
                    SelectObject(paint, op);
                    memset(&h, 0, sizeof h);
                    h.biSize = 40;
                    h.biWidth = 2;
                    h.biHeight = height;
                    h.biPlanes = 1;
                    h.biBitCount = 32;
                    /* A filler no row of the bitmap holds, so it marks the DWORDs GetDIBits did
                       not write. */
                    for (y = 0; y < 16; y++) bits[y] = 0xEEEEEE;
                    ret = GetDIBits(screen, four, (UINT)start, (UINT)lines, bits, (BITMAPINFO *)&h, DIB_RGB_COLORS);
                    printf("GetDIBits height %d start %d lines %d -> %d:", height, start, lines, ret);
                    /* 12 DWORDs are six rows of two pixels, one row more than the largest request,
                       so a write past it would show. */
                    dump_bits(bits, 12);
                    /* SetDIBits of `lines` rows, row k holding 0xA0 + k in green. */
                    for (y = 0; y < 16; y++) bits[y] = (DWORD)((0xA0 + y / 2) << 8);
                    /* The header has just been through GetDIBits, which may write to it, so the
                       height is set again. */
                    h.biHeight = height;
                    ret = SetDIBits(screen, four, (UINT)start, (UINT)lines, bits, (BITMAPINFO *)&h, DIB_RGB_COLORS);
                    op = SelectObject(paint, four);
                    printf("SetDIBits height %d start %d lines %d -> %d:", height, start, lines, ret);
                    for (y = 0; y < 4; y++) printf(" %06lx", (unsigned long)GetPixel(paint, 0, y));
                    printf("\n");
                    SelectObject(paint, op);
                    DeleteDC(paint);
                }
        }
        DeleteObject(four);
    }

    /* Answers. */
    {
        RECT r = {0, 0, 4, 4};
        int ret;
        SelectObject(dc, colour);
        /* A white ground, so a fill that paints shows at pixel (1, 1), inside the 4 x 4 rectangle. */
        PatBlt(dc, 0, 0, 16, 16, WHITENESS);
        /* A marker value: if the call sets no error, the line prints 57005 (0xDEAD). */
        SetLastError(0xDEAD);
        ret = FillRect(dc, &r, (HBRUSH)GetStockObject(NULL_BRUSH));
        printf("FillRect NULL_BRUSH -> %d error %lu pixel %06lx\n", ret, GetLastError(),
               (unsigned long)GetPixel(dc, 1, 1));
        SetLastError(0xDEAD);
        /* FillRect also takes a system colour index plus 1 in place of a brush handle. */
        ret = FillRect(dc, &r, (HBRUSH)(COLOR_WINDOW + 1));
        printf("FillRect COLOR_WINDOW + 1 -> %d error %lu pixel %06lx\n", ret, GetLastError(),
               (unsigned long)GetPixel(dc, 1, 1));
    }
    {
        PALETTEENTRY out[8];
        /* The palette has entries 0 to 4, so start 4 is the last valid one and 5 the first past
           the end. */
        static const UINT starts[] = {0, 2, 4, 5, 6, 100};
        static const UINT counts[] = {0, 1, 3, 5, 6, 0xFFFFFFFF};
        int s, c;
        for (s = 0; s < 6; s++)
            for (c = 0; c < 6; c++) {
                UINT ret;
                /* If no entry is written, the first colour prints as eeeeee. */
                memset(out, 0xEE, sizeof out);
                SetLastError(0xDEAD);
                ret = GetPaletteEntries(five, starts[s], counts[c], out);
                printf("GetPaletteEntries start %u count %u -> %u error %lu first %02x%02x%02x\n", starts[s], counts[c],
                       ret, GetLastError(), out[0].peRed, out[0].peGreen, out[0].peBlue);
                ret = GetPaletteEntries(five, starts[s], counts[c], NULL);
                printf("GetPaletteEntries start %u count %u NULL -> %u\n", starts[s], counts[c], ret);
            }
    }
    {
        static const int sizes[][2] = {{-3, 2}, {3, -2}, {-3, -2}, {0, -2}, {-3, 0}, {-1, -1}, {-16, 9}};
        int k;
        for (k = 0; k < 7; k++) {
            HBITMAP b;
            BITMAP info;
            int got;
            SetLastError(0xDEAD);
            b = CreateCompatibleBitmap(screen, sizes[k][0], sizes[k][1]);
            /* Zeroed so that a line without a bitmap prints sizes of 0. */
            memset(&info, 0, sizeof info);
            got = b ? GetObjectA(b, sizeof info, &info) : 0;
            printf("CreateCompatibleBitmap %d x %d -> %s error %lu object %s: %ld x %ld x %d\n", sizes[k][0],
                   sizes[k][1], b ? "bitmap" : "NULL", GetLastError(), got ? "read" : "none", (long)info.bmWidth, (long)info.bmHeight,
                   (int)info.bmBitsPixel);
            if (b) DeleteObject(b);
        }
    }
    {
        /* GetDIBits asked for RLE8 and RLE4, with and without bits. */
        static const DWORD compressions[] = {BI_RLE8, BI_RLE4};
        HBITMAP rle = CreateCompatibleBitmap(screen, 4, 2);
        int k;
        for (k = 0; k < 2; k++) {
            /* The 256 colours after the header leave room for the full table of an 8-bit answer. */
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD q[256];
            } query;
            static BYTE out[4096];
            int with_null, with_bits;
            memset(&query, 0, sizeof query);
            query.h.biSize = 40;
            query.h.biWidth = 4;
            query.h.biHeight = 2;
            query.h.biPlanes = 1;
            query.h.biBitCount = k ? 4 : 8;
            query.h.biCompression = compressions[k];
            SetLastError(0xDEAD);
            with_null = GetDIBits(screen, rle, 0, 2, NULL, (BITMAPINFO *)&query, DIB_RGB_COLORS);
            /* The second call reuses the header the first may have filled in, with the image size
               now set to the capacity of out. */
            query.h.biSizeImage = sizeof out;
            with_bits = GetDIBits(screen, rle, 0, 2, out, (BITMAPINFO *)&query, DIB_RGB_COLORS);
            printf("GetDIBits %s capture -> %d without bits, %d with bits\n", k ? "BI_RLE4" : "BI_RLE8", with_null,
                   with_bits);
        }
        DeleteObject(rle);
    }
    /* Takes the bitmap out of the DC, as a selected one cannot be deleted. */
    SelectObject(dc, old);
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteObject(five);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return 0;
}
