/* What StretchDIBits draws where an RLE8 stream skips pixels (an early end of line,
   a delta, an early end of the image), at one to one and stretched, whole and partial,
   mirrored: the destination is white, the colour table's entry 0 is 102030. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static const BYTE stream[] = {2, 1, 0, 0,  /* row 0: two pixels of 1, end of line */
                              0, 2, 1, 0,  /* row 1: delta one to the right */
                              2, 2, 0, 1}; /* two pixels of 2, end of image */

int main(void) {
    static const struct {
        const char *name;
        int dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {
        {"whole 1:1", 0, 0, 4, 3, 0, 0, 4, 3},     {"partial 1:1", 0, 0, 3, 2, 1, 1, 3, 2},
        {"mirrored 1:1", 3, 0, -4, 3, 0, 0, 4, 3}, {"flipped 1:1", 0, 2, 4, -3, 0, 0, 4, 3},
        {"enlarged x2", 0, 0, 8, 6, 0, 0, 4, 3},   {"enlarged x only", 0, 0, 8, 3, 0, 0, 4, 3},
        {"shrunk", 0, 0, 2, 2, 0, 0, 4, 3},
    };
    struct {
        BITMAPINFOHEADER h;
        DWORD c[256];
    } info;
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 8, 6);
    unsigned i;
    int x, y;
    memset(&info, 0, sizeof info);
    info.h.biSize = 40;
    info.h.biWidth = 4;
    info.h.biHeight = 3;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biCompression = BI_RLE8;
    info.h.biSizeImage = sizeof stream;
    info.c[0] = 0x102030;
    info.c[1] = 0x405060;
    info.c[2] = 0x708090;
    SelectObject(mem, bm);
    for (i = 0; i < sizeof cases / sizeof *cases; i++) {
        int r;
        PatBlt(mem, 0, 0, 8, 6, WHITENESS);
        SetStretchBltMode(mem, COLORONCOLOR);
        r = StretchDIBits(mem, cases[i].dx, cases[i].dy, cases[i].dw, cases[i].dh, cases[i].sx, cases[i].sy,
                          cases[i].sw, cases[i].sh, stream, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
        printf("%-16s -> %d\n", cases[i].name, r);
        for (y = 0; y < 6; y++) {
            printf("   ");
            for (x = 0; x < 8; x++) {
                COLORREF c = GetPixel(mem, x, y);
                printf(" %s", c == 0xFFFFFF   ? "......"
                              : c == 0x302010 ? "c0    "
                              : c == 0x605040 ? "c1    "
                              : c == 0x908070 ? "c2    "
                                              : "other ");
            }
            printf("\n");
        }
    }
    return 0;
}
