/* Where StretchDIBits puts the visible part of a source rectangle that runs past the
   image, mirrored and not, 1:1 and stretched (COLORONCOLOR). Each source pixel's colour
   names its column and row as shown (top row 0); each destination pixel is printed as
   "xy" of the source pixel it shows, ".." where the destination stayed white. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static DWORD bits[64];

int main(void) {
    static const struct {
        int w, h, dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {
        {5, 3, 2, 1, 7, 3, 0, 0, 7, 3},     /* past the right edge, 1:1 */
        {5, 3, 8, 1, -7, 3, 0, 0, 7, 3},    /* the same, mirrored */
        {5, 3, 2, 1, 14, 3, 0, 0, 7, 3},    /* enlarged twice */
        {5, 3, 15, 1, -14, 3, 0, 0, 7, 3},  /* enlarged, mirrored */
        {5, 3, 18, 1, -17, 11, 0, 0, 7, 3}, /* as the toolkit's mirrored draw past the image */
        {5, 3, 2, 1, 7, 3, -2, 0, 7, 3},    /* past the left edge */
        {5, 3, 8, 1, -7, 3, -2, 0, 7, 3},
        {5, 3, 2, 1, 5, 5, 0, 0, 5, 5}, /* past the top (sy counts from the bottom) */
        {5, 3, 2, 5, 5, -5, 0, 0, 5, 5},
        {5, 3, 2, 1, 5, 5, 0, -2, 5, 5}, /* past the bottom */
        {5, 3, 2, 5, 5, -5, 0, -2, 5, 5},
        {3, 2, 1, 1, 5, 2, 4, 0, -5, 2}, /* a mirrored source wider than the image */
        {3, 2, 1, 1, 10, 2, 4, 0, -5, 2},
        {3, 2, 1, 1, 5, 2, 2, 0, -5, 2},
        {3, 2, 1, 1, 23, 9, 4, 0, -5, 3}, /* as the toolkit's mirrored source */
        {5, 3, 1, 1, 5, 5, 0, 4, 5, -5},  /* a source mirrored in y, taller than the image */
    };
    struct {
        BITMAPINFOHEADER h;
    } info;
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    unsigned i;
    int x, y;
    SelectObject(mem, CreateCompatibleBitmap(screen, 40, 16));
    for (i = 0; i < sizeof cases / sizeof *cases; i++) {
        int w = cases[i].w, h = cases[i].h, r;
        memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biWidth = w;
        info.h.biHeight = h;
        info.h.biPlanes = 1;
        info.h.biBitCount = 32;
        for (y = 0; y < h; y++)
            for (x = 0; x < w; x++) bits[(h - 1 - y) * w + x] = 0x800000 | (x << 8) | y;
        PatBlt(mem, 0, 0, 40, 16, WHITENESS);
        SetStretchBltMode(mem, COLORONCOLOR);
        r = StretchDIBits(mem, cases[i].dx, cases[i].dy, cases[i].dw, cases[i].dh, cases[i].sx, cases[i].sy,
                          cases[i].sw, cases[i].sh, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
        printf("%dx%d dst %d,%d %d x %d  src %d,%d %d x %d -> %d\n", w, h, cases[i].dx, cases[i].dy, cases[i].dw,
               cases[i].dh, cases[i].sx, cases[i].sy, cases[i].sw, cases[i].sh, r);
        for (y = 0; y < 12; y++) {
            char line[200];
            int any = 0, n = 0;
            for (x = 0; x < 26; x++) {
                COLORREF c = GetPixel(mem, x, y);
                if (c == 0xFFFFFF)
                    n += sprintf(line + n, "..");
                else
                    any = 1, n += sprintf(line + n, "%d%d", (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF));
            }
            if (any) printf("  %2d %s\n", y, line);
        }
    }
    return 0;
}
