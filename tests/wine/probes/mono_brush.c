/* Solid brushes on a 1-bit bitmap: the 8 x 8 pattern PatBlt paints for every grey level,
   every level of each pure channel and pseudo-random colours (rows top first, bit 7 the
   left pixel, then the count of white pixels); where the pattern sits when the bitmap's
   height is no multiple of 8 and the rectangle starts elsewhere; and the pattern in the
   raster operations of BitBlt, StretchBlt and StretchDIBits onto such a bitmap. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

static HDC mem;

static void pattern(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    HGDIOBJ ob = SelectObject(mem, b);
    int x, y, n = 0;
    PatBlt(mem, 0, 0, 8, 8, PATCOPY);
    printf("%06lx", (unsigned long)c);
    for (y = 0; y < 8; y++) {
        unsigned v = 0;
        for (x = 0; x < 8; x++) {
            int on = GetPixel(mem, x, y) ? 1 : 0;
            v = (v << 1) | on;
            n += on;
        }
        printf(" %02x", v);
    }
    printf(" %d\n", n);
    SelectObject(mem, ob);
    DeleteObject(b);
}

/* The bitmap selected into dc, w x h, one line of 0/1 per row. */
static void show(HDC dc, const char *label, int w, int h) {
    int x, y;
    printf("%s\n", label);
    for (y = 0; y < h; y++) {
        printf("  ");
        for (x = 0; x < w; x++) printf("%c", GetPixel(dc, x, y) ? '1' : '0');
        printf("\n");
    }
}

/* Rows alternately white (even) and black (odd) over 13 x 11. */
static void stripes(HDC dc) {
    int y;
    PatBlt(dc, 0, 0, 13, 11, WHITENESS);
    for (y = 1; y < 11; y += 2) PatBlt(dc, 0, y, 13, 1, BLACKNESS);
}

int main(void) {
    HDC screen = GetDC(NULL), odd;
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, NULL), oddbm;
    unsigned seed = 2108, i;
    int v;
    mem = CreateCompatibleDC(screen);
    SelectObject(mem, bm);
    printf("grey levels\n");
    for (v = 0; v < 256; v++) pattern(RGB(v, v, v));
    printf("red, green, blue\n");
    for (v = 0; v < 256; v++) pattern(RGB(v, 0, 0));
    for (v = 0; v < 256; v++) pattern(RGB(0, v, 0));
    for (v = 0; v < 256; v++) pattern(RGB(0, 0, v));
    printf("pseudo-random colours\n");
    for (i = 0; i < 512; i++) {
        seed = seed * 1103515245u + 12345u;
        pattern((seed >> 8) & 0xFFFFFF);
    }

    /* 13 x 11: is the pattern counted from the top row, and from the rectangle or the bitmap? */
    odd = CreateCompatibleDC(screen);
    oddbm = CreateBitmap(13, 11, 1, 1, NULL);
    SelectObject(odd, oddbm);
    {
        HBRUSH b = CreateSolidBrush(RGB(0x30, 0x30, 0x30));
        HGDIOBJ ob = SelectObject(odd, b);
        PatBlt(odd, 0, 0, 13, 11, WHITENESS);
        PatBlt(odd, 3, 2, 9, 8, PATCOPY);
        show(odd, "13x11 bitmap, 303030 PATCOPY at 3,2 9x8", 13, 11);
        PatBlt(odd, 0, 0, 13, 11, PATCOPY);
        show(odd, "13x11 bitmap, 303030 PATCOPY whole", 13, 11);
        PatBlt(odd, 0, 0, 13, 11, BLACKNESS);
        PatBlt(odd, 0, 0, 13, 11, PATINVERT);
        show(odd, "13x11 black, 303030 PATINVERT", 13, 11);
        PatBlt(odd, 0, 0, 13, 11, WHITENESS);
        PatBlt(odd, 5, 4, -4, -3, PATCOPY);
        show(odd, "white, 303030 PATCOPY at 5,4 -4x-3", 13, 11);
        {
            RECT r = {2, 1, 10, 9};
            PatBlt(odd, 0, 0, 13, 11, WHITENESS);
            FillRect(odd, &r, b);
            show(odd, "white, FillRect 2,1-10,9 with the 303030 brush", 13, 11);
        }
        SelectObject(odd, ob);
        DeleteObject(b);
    }

    /* The pattern in rops with a source: an 808080 brush, a source of black and white columns. */
    {
        HDC src = CreateCompatibleDC(screen);
        HBITMAP srcbm = CreateCompatibleBitmap(screen, 16, 8);
        HBRUSH b = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
        HGDIOBJ os = SelectObject(src, srcbm), ob = SelectObject(odd, b);
        static const struct {
            const char *name;
            DWORD rop;
        } rops[] = {{"MERGECOPY", MERGECOPY}, {"PATPAINT", PATPAINT}, {"PATINVERT", PATINVERT}};
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD table[2];
            DWORD rows[8];
        } dib = {{40, 16, 8, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0}};
        int r;
        char label[96];
        for (v = 0; v < 8; v++) dib.rows[v] = 0x0F0F; /* bytes 0f 0f: columns 4-7 and 12-15 white */
        for (v = 0; v < 16; v++) {
            int y;
            for (y = 0; y < 8; y++) SetPixel(src, v, y, (v / 4) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
        for (r = 0; r < 3; r++) {
            BOOL ok;
            int lines;
            stripes(odd);
            ok = BitBlt(odd, 1, 1, 12, 8, src, 0, 0, rops[r].rop);
            sprintf(label, "stripes, BitBlt %s 808080 brush, source columns 0000111100001111 at 1,1 -> %d",
                    rops[r].name, ok);
            show(odd, label, 13, 11);
            stripes(odd);
            ok = StretchBlt(odd, 0, 0, 13, 11, src, 0, 0, 16, 8, rops[r].rop);
            sprintf(label, "stripes, StretchBlt %s 16x8 onto 13x11 -> %d", rops[r].name, ok);
            show(odd, label, 13, 11);
            stripes(odd);
            lines = StretchDIBits(odd, 0, 0, 13, 11, 0, 0, 16, 8, dib.rows, (BITMAPINFO *)&dib, DIB_RGB_COLORS,
                                  rops[r].rop);
            sprintf(label, "stripes, StretchDIBits %s 1-bit 16x8 onto 13x11 -> %d", rops[r].name, lines);
            show(odd, label, 13, 11);
        }
        PatBlt(odd, 0, 0, 13, 11, WHITENESS);
        v = StretchDIBits(odd, 0, 0, 13, 11, 0, 0, 16, 8, dib.rows, (BITMAPINFO *)&dib, DIB_RGB_COLORS, PATCOPY);
        sprintf(label, "white, StretchDIBits PATCOPY -> %d", v);
        show(odd, label, 13, 11);
        SelectObject(odd, ob);
        SelectObject(src, os);
        DeleteObject(b);
        DeleteObject(srcbm);
        DeleteDC(src);
    }

    /* A colour bitmap keeps the brush's colour. */
    {
        HDC col = CreateCompatibleDC(screen);
        HBITMAP colbm = CreateCompatibleBitmap(screen, 2, 2);
        HBRUSH b = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
        HGDIOBJ oc = SelectObject(col, colbm), ob = SelectObject(col, b);
        PatBlt(col, 0, 0, 2, 2, PATCOPY);
        printf("screen-compatible bitmap, 808080 PATCOPY: %06lx %06lx %06lx %06lx\n",
               (unsigned long)GetPixel(col, 0, 0), (unsigned long)GetPixel(col, 1, 0),
               (unsigned long)GetPixel(col, 0, 1), (unsigned long)GetPixel(col, 1, 1));
        SelectObject(col, ob);
        SelectObject(col, oc);
        DeleteObject(b);
        DeleteObject(colbm);
        DeleteDC(col);
    }
    return 0;
}
