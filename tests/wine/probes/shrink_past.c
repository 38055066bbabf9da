/* What StretchDIBits draws when it shrinks a source rectangle that runs past the image
   (COLORONCOLOR), past each side of each axis: a 3 x 1 image shrunk across, a 1 x 3
   image shrunk down, each stored bottom-up and then top-down. Each source pixel's
   colour names its column and row as shown (top row 0); each destination pixel is
   printed as "xy" of the source pixel it shows, ".." where the destination stayed
   white. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static DWORD bits[64];

int main(void) {
    static const struct {
        int w, h, dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {
        {3, 1, 1, 1, 1, 1, 0, 0, 4, 1},  {3, 1, 1, 1, 2, 1, 0, 0, 4, 1},  {3, 1, 1, 1, 3, 1, 0, 0, 4, 1},
        {3, 1, 1, 1, 1, 1, 0, 0, 5, 1},  {3, 1, 1, 1, 2, 1, 0, 0, 5, 1},  {3, 1, 1, 1, 3, 1, 0, 0, 5, 1},
        {3, 1, 1, 1, 4, 1, 0, 0, 5, 1},  {3, 1, 1, 1, 1, 1, 0, 0, 6, 1},  {3, 1, 1, 1, 2, 1, 0, 0, 6, 1},
        {3, 1, 1, 1, 3, 1, 0, 0, 6, 1},  {3, 1, 1, 1, 4, 1, 0, 0, 6, 1},  {3, 1, 1, 1, 5, 1, 0, 0, 6, 1},
        {3, 1, 1, 1, 1, 1, 0, 0, 7, 1},  {3, 1, 1, 1, 2, 1, 0, 0, 7, 1},  {3, 1, 1, 1, 3, 1, 0, 0, 7, 1},
        {3, 1, 1, 1, 4, 1, 0, 0, 7, 1},  {3, 1, 1, 1, 5, 1, 0, 0, 7, 1},  {3, 1, 1, 1, 6, 1, 0, 0, 7, 1},
        {3, 1, 1, 1, 1, 1, 0, 0, 9, 1},  {3, 1, 1, 1, 2, 1, 0, 0, 9, 1},  {3, 1, 1, 1, 3, 1, 0, 0, 9, 1},
        {3, 1, 1, 1, 4, 1, 0, 0, 9, 1},  {3, 1, 1, 1, 5, 1, 0, 0, 9, 1},  {3, 1, 1, 1, 6, 1, 0, 0, 9, 1},
        {3, 1, 1, 1, 7, 1, 0, 0, 9, 1},  {3, 1, 1, 1, 8, 1, 0, 0, 9, 1},  {1, 3, 1, 1, 1, 1, 0, 0, 1, 4},
        {1, 3, 1, 1, 1, 2, 0, 0, 1, 4},  {1, 3, 1, 1, 1, 3, 0, 0, 1, 4},  {1, 3, 1, 1, 1, 1, 0, 0, 1, 5},
        {1, 3, 1, 1, 1, 2, 0, 0, 1, 5},  {1, 3, 1, 1, 1, 3, 0, 0, 1, 5},  {1, 3, 1, 1, 1, 4, 0, 0, 1, 5},
        {1, 3, 1, 1, 1, 1, 0, 0, 1, 6},  {1, 3, 1, 1, 1, 2, 0, 0, 1, 6},  {1, 3, 1, 1, 1, 3, 0, 0, 1, 6},
        {1, 3, 1, 1, 1, 4, 0, 0, 1, 6},  {1, 3, 1, 1, 1, 5, 0, 0, 1, 6},  {1, 3, 1, 1, 1, 1, 0, 0, 1, 7},
        {1, 3, 1, 1, 1, 2, 0, 0, 1, 7},  {1, 3, 1, 1, 1, 3, 0, 0, 1, 7},  {1, 3, 1, 1, 1, 4, 0, 0, 1, 7},
        {1, 3, 1, 1, 1, 5, 0, 0, 1, 7},  {1, 3, 1, 1, 1, 6, 0, 0, 1, 7},  {1, 3, 1, 1, 1, 1, 0, 0, 1, 9},
        {1, 3, 1, 1, 1, 2, 0, 0, 1, 9},  {1, 3, 1, 1, 1, 3, 0, 0, 1, 9},  {1, 3, 1, 1, 1, 4, 0, 0, 1, 9},
        {1, 3, 1, 1, 1, 5, 0, 0, 1, 9},  {1, 3, 1, 1, 1, 6, 0, 0, 1, 9},  {1, 3, 1, 1, 1, 7, 0, 0, 1, 9},
        {1, 3, 1, 1, 1, 8, 0, 0, 1, 9},  {1, 3, 1, 1, 1, 1, 0, -1, 1, 4}, {1, 3, 1, 1, 1, 2, 0, -1, 1, 4},
        {1, 3, 1, 1, 1, 3, 0, -1, 1, 4}, {1, 3, 1, 1, 1, 1, 0, -2, 1, 5}, {1, 3, 1, 1, 1, 2, 0, -2, 1, 5},
        {1, 3, 1, 1, 1, 3, 0, -2, 1, 5}, {1, 3, 1, 1, 1, 4, 0, -2, 1, 5}, {1, 3, 1, 1, 1, 1, 0, -4, 1, 7},
        {1, 3, 1, 1, 1, 2, 0, -4, 1, 7}, {1, 3, 1, 1, 1, 3, 0, -4, 1, 7}, {1, 3, 1, 1, 1, 4, 0, -4, 1, 7},
        {1, 3, 1, 1, 1, 5, 0, -4, 1, 7}, {1, 3, 1, 1, 1, 6, 0, -4, 1, 7}, {3, 1, 1, 1, 1, 1, -1, 0, 4, 1},
        {3, 1, 1, 1, 2, 1, -1, 0, 4, 1}, {3, 1, 1, 1, 3, 1, -1, 0, 4, 1}, {3, 1, 1, 1, 1, 1, -2, 0, 5, 1},
        {3, 1, 1, 1, 2, 1, -2, 0, 5, 1}, {3, 1, 1, 1, 3, 1, -2, 0, 5, 1}, {3, 1, 1, 1, 4, 1, -2, 0, 5, 1},
        {3, 1, 1, 1, 1, 1, -4, 0, 7, 1}, {3, 1, 1, 1, 2, 1, -4, 0, 7, 1}, {3, 1, 1, 1, 3, 1, -4, 0, 7, 1},
        {3, 1, 1, 1, 4, 1, -4, 0, 7, 1}, {3, 1, 1, 1, 5, 1, -4, 0, 7, 1}, {3, 1, 1, 1, 6, 1, -4, 0, 7, 1},
    };
    struct {
        BITMAPINFOHEADER h;
    } info;
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    unsigned i;
    int x, y, topdown;
    SelectObject(mem, CreateCompatibleBitmap(screen, 40, 16));
    for (topdown = 0; topdown < 2; topdown++)
        for (i = 0; i < sizeof cases / sizeof *cases; i++) {
            int w = cases[i].w, h = cases[i].h, r;
            memset(&info, 0, sizeof info);
            info.h.biSize = 40;
            info.h.biWidth = w;
            info.h.biHeight = topdown ? -h : h;
            info.h.biPlanes = 1;
            info.h.biBitCount = 32;
            for (y = 0; y < h; y++)
                for (x = 0; x < w; x++) bits[(topdown ? y : h - 1 - y) * w + x] = 0x800000 | (x << 8) | y;
            PatBlt(mem, 0, 0, 40, 16, WHITENESS);
            SetStretchBltMode(mem, COLORONCOLOR);
            r = StretchDIBits(mem, cases[i].dx, cases[i].dy, cases[i].dw, cases[i].dh, cases[i].sx, cases[i].sy,
                              cases[i].sw, cases[i].sh, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
            printf("%s %dx%d dst %d,%d %d x %d  src %d,%d %d x %d -> %d\n", topdown ? "top-down " : "bottom-up", w, h,
                   cases[i].dx, cases[i].dy, cases[i].dw, cases[i].dh, cases[i].sx, cases[i].sy, cases[i].sw,
                   cases[i].sh, r);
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
