/* HALFTONE onto one row or column: which source row StretchDIBits keeps with SRCCOPY and
   with SRCINVERT, for bottom-up and top-down DIBs, whole, partial, mirrored and past the
   image; and which part raster operations without a source paint from a source past the
   image, next to the part SRCCOPY paints. Memory row i of the 1-pixel-wide DIB carries
   10 + 20 i in its blue byte; the destination is black, so SRCINVERT shows the source. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static unsigned seed = 777;
static int between(int a, int b) {
    seed = seed * 1103515245u + 12345u;
    return a + (int)(((seed >> 8) & 0xffffff) % (unsigned)(b - a + 1));
}

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateBitmap(24, 24, 1, 32, NULL));
    struct {
        BITMAPINFOHEADER h;
    } d;
    DWORD px[16];
    int td, sy, sh, m, y, axis, n, e, k, i;
    SetStretchBltMode(dc, HALFTONE);
    for (i = 0; i < 16; i++) px[i] = (DWORD)(i * 20 + 10);

    /* The whole image onto 1 to 3 rows (columns), SRCCOPY (C) and SRCINVERT (X). */
    for (axis = 0; axis < 2; axis++)
        for (n = 2; n <= 9; n++) {
            memset(&d, 0, sizeof d);
            d.h.biSize = 40;
            d.h.biWidth = axis ? n : 1;
            d.h.biHeight = axis ? 1 : n;
            d.h.biPlanes = 1;
            d.h.biBitCount = 32;
            printf("whole %s %d:", axis ? "columns" : "rows", n);
            for (e = 1; e <= 3; e++)
                for (k = 0; k < 2; k++) {
                    PatBlt(dc, 0, 0, 24, 24, BLACKNESS);
                    StretchDIBits(dc, 0, 0, axis ? e : 1, axis ? 1 : e, 0, 0, d.h.biWidth, d.h.biHeight, px,
                                  (BITMAPINFO *)&d, DIB_RGB_COLORS, k ? SRCINVERT : SRCCOPY);
                    printf(" %s%d[", k ? "X" : "C", e);
                    for (i = 0; i < e; i++)
                        printf("%s%u", i ? " " : "", (unsigned)(axis ? GetPixel(dc, i, 0) : GetPixel(dc, 0, i)) >> 16);
                    printf("]");
                }
            printf("\n");
        }

    /* SRCINVERT onto one row, plain and mirrored: the result and the rows that show. */
    for (td = 0; td < 2; td++)
        for (sy = -2; sy <= 5; sy++)
            for (sh = -4; sh <= 4; sh++) {
                if (sh >= -1 && sh <= 1) continue;
                printf("row %s sy %d sh %d:", td ? "topdown" : "bottomup", sy, sh);
                for (m = 0; m < 2; m++) {
                    int r;
                    memset(&d, 0, sizeof d);
                    d.h.biSize = 40;
                    d.h.biWidth = 1;
                    d.h.biHeight = td ? -6 : 6;
                    d.h.biPlanes = 1;
                    d.h.biBitCount = 32;
                    PatBlt(dc, 0, 0, 24, 24, BLACKNESS);
                    r = StretchDIBits(dc, 1, 3, 2, m ? -1 : 1, 0, sy, 1, sh, px, (BITMAPINFO *)&d, DIB_RGB_COLORS,
                                      SRCINVERT);
                    printf(" %s r=%d", m ? "mirror" : "plain", r);
                    for (y = 0; y < 8; y++) {
                        unsigned v = ((unsigned)GetPixel(dc, 1, y) >> 16) & 0xff;
                        if (v) printf(" y%d:%u", y, v);
                    }
                }
                printf("\n");
            }

    /* The same onto one column, of a 6 x 1 DIB whose column i carries 10 + 20 i. */
    for (sy = -2; sy <= 7; sy++)
        for (sh = -4; sh <= 4; sh++) {
            if (sh >= -1 && sh <= 1) continue;
            printf("column sx %d sw %d:", sy, sh);
            for (m = 0; m < 2; m++) {
                int r, x;
                memset(&d, 0, sizeof d);
                d.h.biSize = 40;
                d.h.biWidth = 6;
                d.h.biHeight = 1;
                d.h.biPlanes = 1;
                d.h.biBitCount = 32;
                PatBlt(dc, 0, 0, 24, 24, BLACKNESS);
                r = StretchDIBits(dc, m ? 3 : 1, 1, m ? -1 : 1, 2, sy, 0, sh, 1, px, (BITMAPINFO *)&d, DIB_RGB_COLORS,
                                  SRCINVERT);
                printf(" %s r=%d", m ? "mirror" : "plain", r);
                for (x = 0; x < 8; x++) {
                    unsigned v = ((unsigned)GetPixel(dc, x, 1) >> 16) & 0xff;
                    if (v) printf(" x%d:%u", x, v);
                }
            }
            printf("\n");
        }

    /* A source past the image: the box SRCCOPY, SRCINVERT and WHITENESS paint. */
    for (n = 0; n < 60; n++) {
        static const DWORD rops[] = {SRCCOPY, SRCINVERT, WHITENESS, PATCOPY};
        int w = between(1, 4), h = between(1, 4);
        int sx = between(-3, w - 1), sy2 = between(-3, h - 1), sw = between(1, 6), sh2 = between(1, 6);
        int dw = between(sw, 12), dh = between(sh2, 12);
        memset(&d, 0, sizeof d);
        d.h.biSize = 40;
        d.h.biWidth = w;
        d.h.biHeight = h;
        d.h.biPlanes = 1;
        d.h.biBitCount = 32;
        for (i = 0; i < 16; i++) px[i] = 0x404040 + i;
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        printf("past %dx%d src %d,%d %dx%d dst %dx%d:", w, h, sx, sy2, sw, sh2, dw, dh);
        for (k = 0; k < 4; k++) {
            int x0 = 99, x1 = -1, y0 = 99, y1 = -1, x;
            PatBlt(dc, 0, 0, 24, 24, BLACKNESS);
            StretchDIBits(dc, 2, 2, dw, dh, sx, sy2, sw, sh2, px, (BITMAPINFO *)&d, DIB_RGB_COLORS, rops[k]);
            for (y = 0; y < 24; y++)
                for (x = 0; x < 24; x++)
                    if (GetPixel(dc, x, y) & 0xffffff) {
                        if (x < x0) x0 = x;
                        if (x > x1) x1 = x;
                        if (y < y0) y0 = y;
                        if (y > y1) y1 = y;
                    }
            printf(" %c x[%d,%d] y[%d,%d]", "CXWP"[k], x0 - 2, x1 - 2, y0 - 2, y1 - 2);
        }
        printf("\n");
    }
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return 0;
}
