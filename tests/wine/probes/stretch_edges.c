/* What StretchDIBits and StretchBlt draw at the edges of their operation space:
   source rectangles that reach past the image (every raster operation and stretch
   mode, seeded random cases), RLE images at their own size with raster operations other
   than SRCCOPY, and combining shrinks onto a monochrome bitmap. Each case prints the
   destination pixels it may touch, one letter per pixel for the colours of the legend
   below, six hex digits (COLORREF order) for any other. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static const COLORREF legend[] = {RGB(255, 255, 255), RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(0, 255, 0),
                                  RGB(0, 0, 255),     RGB(64, 64, 64),  RGB(255, 255, 0), RGB(0, 255, 255),
                                  RGB(255, 0, 255),   RGB(191, 191, 191), RGB(0, 0, 191), RGB(191, 0, 0),
                                  RGB(0, 191, 0)};
static const char letters[] = "WKRGBDYCMLbrg";

static unsigned seed = 12345;
static unsigned next(unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
}

/* A legend letter, or the colour as six hex digits (COLORREF order). */
static const char *name(COLORREF c) {
    static char text[8];
    unsigned k;
    for (k = 0; k < sizeof legend / sizeof *legend; k++)
        if (legend[k] == c) {
            text[0] = letters[k];
            text[1] = 0;
            return text;
        }
    sprintf(text, "%06lx", (unsigned long)c);
    return text;
}

static void show(HDC dc, int w, int h) {
    int x, y;
    for (y = 0; y < h; y++) {
        printf(" ");
        for (x = 0; x < w; x++) {
            printf("%s%s", x ? "," : "", name(GetPixel(dc, x, y)));
        }
    }
    printf("\n");
}

static const DWORD rops[] = {SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, NOTSRCCOPY, MERGECOPY, PATCOPY, BLACKNESS};
static const char *rop_names[] = {"SRCCOPY", "SRCINVERT", "SRCAND", "SRCPAINT", "NOTSRCCOPY", "MERGECOPY", "PATCOPY",
                                  "BLACKNESS"};
static const int modes[] = {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR};
static const char *mode_names[] = {"and", "or", "cc"};

int main(void) {
    HDC screen = GetDC(NULL), dst = CreateCompatibleDC(screen), src = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 16, 16), mono = CreateBitmap(16, 16, 1, 1, NULL);
    HBITMAP colour = CreateCompatibleBitmap(screen, 16, 16);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[16];
    } info;
    DWORD bits[16];
    int i, r;
    HGDIOBJ old = SelectObject(dst, canvas);
    SelectObject(dst, brush);
    SelectObject(src, colour);

    /* Sources past the image: a 1 x 4 or 4 x 1 image of blue, green, blue-ish, red,
       a random source rectangle reaching past it, a random destination. */
    for (i = 0; i < 600; i++) {
        int vertical = next(2), n = 1 + next(4), s0 = (int)next(9) - 4, sn = 1 + next(8), dn = 1 + next(12);
        int mode = next(3), rop = next(8), ret;
        static const DWORD colours[] = {0x0000FF, 0x00FF00, 0x0000BF, 0xFF0000};
        memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biWidth = vertical ? 1 : n;
        info.h.biHeight = vertical ? n : 1;
        info.h.biPlanes = 1;
        info.h.biBitCount = 32;
        for (r = 0; r < n; r++) bits[vertical ? n - 1 - r : r] = colours[r];
        PatBlt(dst, 0, 0, 16, 16, WHITENESS);
        SetStretchBltMode(dst, modes[mode]);
        ret = StretchDIBits(dst, vertical ? 0 : 1, vertical ? 1 : 0, vertical ? 1 : dn, vertical ? dn : 1,
                            vertical ? 0 : s0, vertical ? s0 : 0, vertical ? 1 : sn, vertical ? sn : 1, bits,
                            (BITMAPINFO *)&info, DIB_RGB_COLORS, rops[rop]);
        printf("past %c image %d src %d+%d dst %d %s %s -> %d:", vertical ? 'y' : 'x', n, s0, sn, dn,
               mode_names[mode], rop_names[rop], ret);
        if (vertical) {
            /* the column as a row of letters */
            int y;
            printf(" ");
            for (y = 0; y < 14; y++) printf("%s%s", y ? "," : "", name(GetPixel(dst, 0, y)));
            printf("\n");
        } else {
            show(dst, 14, 1);
        }
    }

    /* RLE at its own size: skipped pixels with each raster operation, on a dark canvas. */
    for (r = 0; r < 8; r++) {
        static const BYTE rle8[] = {1, 1, 0, 0, 0, 1};            /* one pixel, end of row, end */
        static const BYTE rle4[] = {1, 0x10, 0, 2, 1, 0, 0, 0, 0, 1}; /* a pixel, a delta, end */
        int form;
        for (form = 0; form < 2; form++) {
            memset(&info, 0, sizeof info);
            info.h.biSize = 40;
            info.h.biWidth = 3;
            info.h.biHeight = 2;
            info.h.biPlanes = 1;
            info.h.biBitCount = form ? 4 : 8;
            info.h.biCompression = form ? BI_RLE4 : BI_RLE8;
            info.h.biSizeImage = form ? sizeof rle4 : sizeof rle8;
            info.h.biClrUsed = 2;
            info.colors[0].rgbBlue = 191; /* entry 0: dark blue */
            info.colors[1].rgbGreen = 255;  /* entry 1: green */
            PatBlt(dst, 0, 0, 16, 16, BLACKNESS);
            {
                HBRUSH dark = CreateSolidBrush(RGB(64, 64, 64));
                HGDIOBJ was = SelectObject(dst, dark);
                PatBlt(dst, 0, 0, 16, 16, PATCOPY);
                SelectObject(dst, was);
                DeleteObject(dark);
            }
            SetStretchBltMode(dst, COLORONCOLOR);
            printf("rle%d own size %s -> %d:", form ? 4 : 8, rop_names[r],
                   StretchDIBits(dst, 0, 0, 3, 2, 0, 0, 3, 2, form ? (const void *)rle4 : (const void *)rle8,
                                 (BITMAPINFO *)&info, DIB_RGB_COLORS, rops[r]));
            show(dst, 3, 2);
        }
    }

    /* Combining shrinks onto a monochrome bitmap: a row of colours, white (the
       background colour) among them, shrunk with each combining mode. */
    SelectObject(dst, mono);
    for (i = 0; i < 200; i++) {
        static const COLORREF row_colours[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255),
                                               RGB(191, 191, 191)};
        int n = 2 + next(7), dn = 1 + next(n - 1), x;
        int mode = next(2);
        for (x = 0; x < n; x++) SetPixel(src, x, 0, row_colours[next(5)]);
        PatBlt(dst, 0, 0, 16, 16, BLACKNESS);
        SetStretchBltMode(dst, modes[mode]);
        StretchBlt(dst, 0, 0, dn, 1, src, 0, 0, n, 1, SRCCOPY);
        printf("mono %s src", mode_names[mode]);
        for (x = 0; x < n; x++) printf("%s%s", x ? "," : " ", name(GetPixel(src, x, 0)));
        printf(" ->");
        show(dst, dn, 1);
    }
    SelectObject(dst, old);
    return 0;
}
