/* What CreateDIBitmap makes of a DIB with no width or no height, next to headers that
   are wrong in other ways as well (bit count, header size, planes, compression, a
   negative width), initialised and not: NULL and the error, or the bitmap it returns,
   its size and depth, and whether it is the 1 x 1 bitmap CreateCompatibleBitmap gives
   for a zero size. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static const struct {
        const char *name;
        DWORD size;
        LONG w, h;
        WORD planes, bits;
        DWORD compression;
    } cases[] = {
        {"0 x 1", 40, 0, 1, 1, 24, BI_RGB},
        {"2 x 0", 40, 2, 0, 1, 24, BI_RGB},
        {"0 x -1", 40, 0, -1, 1, 24, BI_RGB},
        {"0 x 603717634", 40, 0, 0x23FC0002, 1, 24, BI_RGB},
        {"0 x 1, compression 0x2000000", 40, 0, 1, 1, 24, 0x02000000},
        {"2 x 1, compression 0x2000000", 40, 2, 1, 1, 24, 0x02000000},
        {"0 x 1, 7 bits", 40, 0, 1, 1, 7, BI_RGB},
        {"0 x 1, 0 planes", 40, 0, 1, 0, 24, BI_RGB},
        {"0 x 1, header 20", 20, 0, 1, 1, 24, BI_RGB},
        {"0 x 1, RLE8 at 24 bits", 40, 0, 1, 1, 24, BI_RLE8},
        {"-2 x 1", 40, -2, 1, 1, 24, BI_RGB},
        {"-2 x 0", 40, -2, 0, 1, 24, BI_RGB},
        {"0 x 1, core header", 12, 0, 1, 1, 24, BI_RGB},
    };
    union {
        BITMAPINFO i;
        BITMAPCOREHEADER c;
        BYTE b[200];
    } info;
    DWORD pixels[4] = {0x123456, 0xABCDEF, 0, 0};
    HDC screen = GetDC(NULL);
    HBITMAP zero = CreateCompatibleBitmap(screen, 0, 0);
    unsigned i;
    int init;
    for (i = 0; i < sizeof cases / sizeof *cases; i++)
        for (init = 0; init < 2; init++) {
            HBITMAP bm;
            BITMAP b;
            memset(&info, 0, sizeof info);
            if (cases[i].size == 12) {
                info.c.bcSize = 12;
                info.c.bcWidth = (WORD)cases[i].w;
                info.c.bcHeight = (WORD)cases[i].h;
                info.c.bcPlanes = cases[i].planes;
                info.c.bcBitCount = cases[i].bits;
            } else {
                info.i.bmiHeader.biSize = cases[i].size;
                info.i.bmiHeader.biWidth = cases[i].w;
                info.i.bmiHeader.biHeight = cases[i].h;
                info.i.bmiHeader.biPlanes = cases[i].planes;
                info.i.bmiHeader.biBitCount = cases[i].bits;
                info.i.bmiHeader.biCompression = cases[i].compression;
            }
            SetLastError(0);
            bm = CreateDIBitmap(screen, &info.i.bmiHeader, init ? CBM_INIT : 0, pixels, &info.i, DIB_RGB_COLORS);
            printf("%-30s %-7s -> %s (error %lu)", cases[i].name, init ? "CBM_INIT" : "0", bm ? "handle" : "NULL",
                   GetLastError());
            if (bm && GetObjectA(bm, sizeof b, &b))
                printf(" %ldx%ld %d bpp, %s", b.bmWidth, b.bmHeight, b.bmBitsPixel,
                       bm == zero ? "the 1x1 bitmap of CreateCompatibleBitmap(0, 0)" : "a new bitmap");
            printf("\n");
            if (bm && bm != zero) DeleteObject(bm);
        }
    return 0;
}
