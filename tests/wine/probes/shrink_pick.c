/* Which source pixel StretchDIBits keeps for each destination pixel in COLORONCOLOR
   mode when it shrinks (and when it shrinks one axis and keeps or enlarges the other),
   bottom-up and top-down, plain and mirrored. Each source pixel's colour names its
   column and its row as shown (top row 0); every destination row is printed as the
   source rows its pixels came from (column 0 and each column's source row), then the
   source columns of the destination's top row. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define MAXW 16
#define MAXH 16

static DWORD bits[MAXW * MAXH];

static void draw(HDC mem, int topdown, int w, int h, int dx, int dy, int dw, int dh) {
    struct {
        BITMAPINFOHEADER h;
    } info;
    int x, y, rows = dh < 0 ? -dh : dh, cols = dw < 0 ? -dw : dw;
    int x0 = dw < 0 ? dx + dw + 1 : dx, y0 = dh < 0 ? dy + dh + 1 : dy;
    memset(&info, 0, sizeof info);
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = topdown ? -h : h;
    info.h.biPlanes = 1;
    info.h.biBitCount = 32;
    for (y = 0; y < h; y++) /* y: shown row */
        for (x = 0; x < w; x++) bits[(topdown ? y : h - 1 - y) * w + x] = 0x800000 | (x << 8) | y;
    PatBlt(mem, 0, 0, 64, 64, WHITENESS);
    SetStretchBltMode(mem, COLORONCOLOR);
    StretchDIBits(mem, dx, dy, dw, dh, 0, 0, w, h, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
    printf("%s %2dx%-2d -> %3dx%-3d rows:", topdown ? "td" : "bu", w, h, dw, dh);
    for (y = 0; y < rows; y++) {
        int first = -1, same = 1;
        for (x = 0; x < cols; x++) {
            COLORREF c = GetPixel(mem, x0 + x, y0 + y);
            int r = c == 0xFFFFFF ? -1 : (int)((c >> 16) & 0xFF);
            if (x == 0)
                first = r;
            else if (r != first)
                same = 0;
        }
        if (same)
            printf(" %d", first);
        else {
            printf(" (");
            for (x = 0; x < cols; x++) {
                COLORREF c = GetPixel(mem, x0 + x, y0 + y);
                printf("%s%d", x ? "," : "", c == 0xFFFFFF ? -1 : (int)((c >> 16) & 0xFF));
            }
            printf(")");
        }
    }
    printf("  cols:");
    for (x = 0; x < cols; x++) {
        COLORREF c = GetPixel(mem, x0 + x, y0);
        printf(" %d", c == 0xFFFFFF ? -1 : (int)((c >> 8) & 0xFF));
    }
    printf("\n");
}

int main(void) {
    static const int sizes[][4] = {
        /* w, h, dw, dh */
        {1, 3, 1, 2}, {2, 3, 1, 2}, {3, 3, 1, 2},   {3, 3, 2, 2},   {4, 3, 3, 2},   {5, 3, 3, 2},
        {5, 3, 5, 2}, {5, 3, 7, 2}, {5, 3, 2, 2},   {6, 3, 3, 2},   {10, 3, 3, 2},  {1, 4, 1, 3},
        {1, 5, 1, 3}, {1, 5, 1, 2}, {1, 7, 1, 3},   {1, 8, 1, 5},   {1, 11, 1, 4},  {1, 16, 1, 11},
        {5, 4, 3, 3}, {5, 5, 3, 3}, {5, 7, 3, 3},   {5, 16, 3, 11}, {16, 5, 11, 3}, {3, 1, 2, 1},
        {5, 1, 3, 1}, {8, 1, 5, 1}, {16, 1, 11, 1}, {5, 3, 3, 3},   {16, 3, 11, 3},
    };
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 64, 64);
    unsigned i;
    int topdown, m;
    SelectObject(mem, bm);
    for (m = 0; m < 4; m++)
        for (topdown = 0; topdown < 2; topdown++)
            for (i = 0; i < sizeof sizes / sizeof *sizes; i++) {
                int dw = sizes[i][2], dh = sizes[i][3];
                /* m: plain, mirrored in x, mirrored in y, both */
                if (m == 1 || m == 3) dw = -dw;
                if (m >= 2) dh = -dh;
                draw(mem, topdown, sizes[i][0], sizes[i][1], dw < 0 ? 30 : 2, dh < 0 ? 30 : 2, dw, dh);
            }
    return 0;
}
