/* What StretchDIBits paints after a BI_RLE4 absolute run of odd length whose padding
   nibble is not 0, where it paints skipped pixels (stretched twice as wide) and where it
   does not (whole at its own size): runs of 3 and 5 starting on an even and on an odd
   column, and even ones starting on an odd column. Entry k of the colour table is shown as hex digit k, white as '.'. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

struct stream {
    const char *name;
    int w;
    BYTE data[24];
    int size;
};

static const struct stream streams[] = {
    {"abs 3 at 0", 8, {0, 3, 0x12, 0x3F, 0, 0, 0, 1}, 8},
    {"abs 5 at 0", 8, {0, 5, 0x12, 0x34, 0x5F, 0, 0, 0, 0, 1}, 10},
    {"abs 3 at 1", 8, {1, 0x66, 0, 3, 0x12, 0x3F, 0, 0, 0, 1}, 10},
    {"abs 5 at 1", 8, {1, 0x66, 0, 5, 0x12, 0x34, 0x5F, 0, 0, 0, 0, 1}, 12},
    {"abs 3 at 5, row end", 8, {5, 0x66, 0, 3, 0x12, 0x3F, 0, 1}, 8},
    {"abs 3 at 4, delta", 8, {4, 0x66, 0, 3, 0x12, 0x3F, 0, 2, 0, 1, 0, 1}, 12},
    {"abs 4 at 0", 8, {0, 4, 0x12, 0x34, 0, 0, 0, 1}, 8},
    {"abs 4 at 1", 8, {1, 0x66, 0, 4, 0x12, 0x34, 0, 0, 0, 1}, 10},
    {"abs 6 at 1", 10, {1, 0x66, 0, 6, 0x12, 0x34, 0x56, 0xEE, 0, 0, 0, 1}, 12},
};

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateCompatibleBitmap(screen, 40, 4));
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[16];
    } info;
    unsigned i, k;
    int x, pass;
    for (i = 0; i < sizeof streams / sizeof *streams; i++)
        for (pass = 0; pass < 2; pass++) {
            memset(&info, 0, sizeof info);
            info.h.biSize = 40;
            info.h.biWidth = streams[i].w;
            info.h.biHeight = 1;
            info.h.biPlanes = 1;
            info.h.biBitCount = 4;
            info.h.biCompression = BI_RLE4;
            info.h.biSizeImage = streams[i].size;
            for (k = 0; k < 16; k++) {
                info.colors[k].rgbRed = (BYTE)(k * 16);
                info.colors[k].rgbGreen = (BYTE)(k * 3);
                info.colors[k].rgbBlue = 7;
            }
            PatBlt(dc, 0, 0, 40, 4, WHITENESS);
            SetStretchBltMode(dc, COLORONCOLOR);
            printf("%-20s %s ->", streams[i].name, pass ? "x2   " : "whole");
            printf(" %d: ", StretchDIBits(dc, 0, 0, streams[i].w * (pass + 1), 1, 0, 0, streams[i].w, 1,
                                         streams[i].data, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY));
            for (x = 0; x < streams[i].w * (pass + 1); x++) {
                COLORREF c = GetPixel(dc, x, 0);
                int shown = -1;
                for (k = 0; k < 16; k++)
                    if (c == RGB(k * 16, k * 3, 7)) shown = (int)k;
                putchar(c == RGB(255, 255, 255) ? '.' : shown < 0 ? '?' : "0123456789abcdef"[shown]);
            }
            printf("\n");
        }
    SelectObject(dc, old);
    return 0;
}
