/* HALFTONE down a 1 x 6 DIB in every form (4, 8, 16, 24 and 32 bits, RLE8, 32 bits with
   the standard and with swapped bitfield masks; top-down at 8, 24 and 32 bits), enlarged
   3 to 6 rows onto 9 to 30, from sources inside and past the image: each destination
   row's blue value. Where HALFTONE puts a row depends on where the running sum of its
   ratio starts. Memory row i carries 0, 255, 3, 251, 7, 200 (in blue). */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateBitmap(2, 40, 1, 32, NULL));
    struct {
        BITMAPINFOHEADER h;
        DWORD c[256];
    } d;
    unsigned char bits[64];
    DWORD *words = (DWORD *)bits;
    int i, sy, sh, dh, y, k;
    static const DWORD v[6] = {0, 255, 3, 251, 7, 200};
    static const DWORD v5[6] = {0, 31, 1, 30, 2, 25}; /* 5-bit blue: 0, 255, 8, 247, 16, 206 */
    static const char *names[] = {"b4", "b8", "b16", "b24", "rle8", "b32", "b32bf", "b32sw", "b8td", "b24td", "b32td"};
    SetStretchBltMode(dc, HALFTONE);
    for (k = 0; k < 11; k++)
        for (sy = -2; sy <= 1; sy++)
            for (sh = 3; sh <= 6; sh++)
                for (dh = 9; dh <= 30; dh++) {
                    const int top_down = k >= 8;
                    if (top_down && sy + sh > 6) continue;
                    memset(&d, 0, sizeof d);
                    memset(bits, 0, sizeof bits);
                    d.h.biSize = 40;
                    d.h.biWidth = 1;
                    d.h.biHeight = top_down ? -6 : 6;
                    d.h.biPlanes = 1;
                    for (i = 0; i < 6; i++) d.c[i] = v[i];
                    switch (k) {
                        case 0:
                            d.h.biBitCount = 4;
                            for (i = 0; i < 6; i++) bits[4 * i] = (unsigned char)(i << 4);
                            break;
                        case 1:
                        case 8:
                            d.h.biBitCount = 8;
                            for (i = 0; i < 6; i++) bits[4 * i] = (unsigned char)i;
                            break;
                        case 2:
                            d.h.biBitCount = 16;
                            for (i = 0; i < 6; i++) words[i] = v5[i];
                            break;
                        case 4: /* one encoded pixel a row, an end of line after each */
                            d.h.biBitCount = 8;
                            d.h.biCompression = BI_RLE8;
                            for (i = 0; i < 6; i++) bits[4 * i] = 1, bits[4 * i + 1] = (unsigned char)i;
                            bits[23] = 1;
                            d.h.biSizeImage = 24;
                            break;
                        case 6:
                        case 7:
                            d.h.biBitCount = 32;
                            d.h.biCompression = BI_BITFIELDS;
                            d.c[0] = k == 6 ? 0xff0000 : 0xff, d.c[1] = 0xff00, d.c[2] = k == 6 ? 0xff : 0xff0000;
                            for (i = 0; i < 6; i++) words[i] = k == 6 ? v[i] : v[i] << 16;
                            break;
                        default: /* 24 and 32 bits, the pixel's blue byte first */
                            d.h.biBitCount = k == 3 || k == 9 ? 24 : 32;
                            for (i = 0; i < 6; i++) words[i] = v[i];
                            break;
                    }
                    PatBlt(dc, 0, 0, 2, 40, BLACKNESS);
                    StretchDIBits(dc, 0, 0, 1, dh, 0, sy, 1, sh, bits, (BITMAPINFO *)&d, DIB_RGB_COLORS, SRCCOPY);
                    printf("%s sy %d sh %d dh %d:", names[k], sy, sh, dh);
                    for (y = 0; y < dh; y++) printf(" %u", (unsigned)GetPixel(dc, 0, y) >> 16 & 0xff);
                    printf("\n");
                }
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return 0;
}
