/* What StretchDIBits paints for RLE streams at their edges: RLE4 runs and absolute runs
   of odd length followed by skipped pixels (end of line, delta, end of image), and
   malformed streams (a run past the row's end, an absolute run past the data, a stream
   with no end, a delta past the image, an unknown escape), drawn whole at their own
   size and stretched twice as wide. The destination is white; entry k of the colour
   table is shown as k, white as '.', anything else as '?'. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

struct stream {
    const char *name;
    int bits, w, h;
    BYTE data[40];
    int size;
};

static const struct stream streams[] = {
    {"rle4 run 3, eol", 4, 6, 2, {3, 0x12, 0, 0, 2, 0x34, 0, 1}, 8},
    {"rle4 run 5, eol", 4, 8, 2, {5, 0x12, 0, 0, 2, 0x34, 0, 1}, 8},
    {"rle4 abs 3, eol", 4, 6, 2, {0, 3, 0x12, 0x30, 0, 0, 2, 0x34, 0, 1}, 10},
    {"rle4 abs 5, eol", 4, 8, 2, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 2, 0x34, 0, 1}, 12},
    {"rle4 run 3, delta", 4, 6, 2, {3, 0x12, 0, 2, 1, 0, 1, 0x56, 0, 0, 2, 0x34, 0, 1}, 14},
    {"rle4 run 3, end", 4, 6, 2, {2, 0x77, 0, 0, 3, 0x12, 0, 1}, 8},
    {"rle4 run 1, eol", 4, 6, 2, {1, 0x12, 0, 0, 2, 0x34, 0, 1}, 8},
    {"rle8 run 3, eol", 8, 6, 2, {3, 1, 0, 0, 2, 3, 0, 1}, 8},
    {"rle4 run past row end", 4, 4, 2, {6, 0x12, 0, 0, 2, 0x34, 0, 1}, 8},
    {"rle8 run past row end", 8, 4, 2, {6, 1, 0, 0, 2, 3, 0, 1}, 8},
    {"rle8 abs past row end", 8, 4, 2, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 2, 3, 0, 1}, 14},
    {"rle8 abs past data", 8, 4, 2, {2, 3, 0, 0, 0, 6, 1, 2}, 8},
    {"rle8 run cut", 8, 4, 2, {2, 3, 0, 0, 3}, 5},
    {"rle8 no end", 8, 4, 2, {2, 3, 0, 0, 1, 4}, 6},
    {"rle8 no end, row 0 part", 8, 4, 2, {2, 3}, 2},
    {"rle8 rows past top", 8, 4, 2, {2, 3, 0, 0, 2, 4, 0, 0, 2, 5, 0, 0, 2, 6, 0, 1}, 16},
    {"rle8 delta past right", 8, 4, 2, {1, 3, 0, 2, 6, 0, 1, 4, 0, 0, 2, 5, 0, 1}, 14},
    {"rle8 delta past top", 8, 4, 2, {1, 3, 0, 2, 0, 5, 1, 4, 0, 1}, 10},
    {"rle8 eol, abs cut", 8, 4, 2, {2, 3, 0, 0, 0, 3, 1}, 7},
    {"rle4 no end", 4, 4, 2, {2, 0x33, 0, 0, 1, 0x40}, 6},
    {"rle8 row 1 part, cut run", 8, 4, 2, {2, 3, 0, 0, 1, 4, 3}, 7},
    {"rle8 row 1 part, cut abs", 8, 4, 2, {2, 3, 0, 0, 1, 4, 0, 6, 1, 2}, 10},
    {"rle8 row 1 part, cut escape", 8, 4, 2, {2, 3, 0, 0, 1, 4, 0}, 7},
    {"rle8 row 1 part, cut delta", 8, 4, 2, {2, 3, 0, 0, 1, 4, 0, 2, 1}, 9},
    {"rle8 row 1 part, delta up", 8, 4, 3, {2, 3, 0, 0, 1, 4, 0, 2, 1, 1, 1, 5, 0, 1}, 14},
    {"rle4 run 3 at row end", 4, 3, 2, {3, 0x12, 2, 0x34, 0, 0, 1, 0x50, 0, 1}, 10},
    {"rle4 run 3, run over", 4, 6, 2, {3, 0x12, 2, 0x34, 0, 0, 2, 0x56, 0, 1}, 10},
    {"rle4 delta 1, run 3", 4, 6, 2, {0, 2, 1, 0, 3, 0x12, 0, 0, 2, 0x34, 0, 1}, 12},
    {"rle4 delta 1, run 2", 4, 6, 2, {0, 2, 1, 0, 2, 0x12, 0, 0, 2, 0x34, 0, 1}, 12},
    {"rle4 delta 1, abs 3", 4, 6, 2, {0, 2, 1, 0, 0, 3, 0x12, 0x30, 0, 0, 2, 0x34, 0, 1}, 14},
    {"rle4 run 3, no end", 4, 6, 2, {2, 0x77, 0, 0, 3, 0x12}, 6},
};

int main(void) {
    static const struct {
        const char *name;
        int zoom;
    } draws[] = {{"whole 1:1", 1}, {"x2", 2}};
    struct {
        BITMAPINFOHEADER h;
        DWORD c[16];
    } info;
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    unsigned s, d, k;
    int x, y;
    SelectObject(mem, CreateCompatibleBitmap(screen, 20, 4));
    for (s = 0; s < sizeof streams / sizeof *streams; s++) {
        const struct stream *t = &streams[s];
        memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biWidth = t->w;
        info.h.biHeight = t->h;
        info.h.biPlanes = 1;
        info.h.biBitCount = (WORD)t->bits;
        info.h.biCompression = t->bits == 4 ? BI_RLE4 : BI_RLE8;
        info.h.biSizeImage = (DWORD)t->size;
        info.h.biClrUsed = 16;
        for (k = 0; k < 16; k++) info.c[k] = 0x100000 * k + 0x1010 * (k + 1);
        for (d = 0; d < 2; d++) {
            int z = draws[d].zoom, r;
            PatBlt(mem, 0, 0, 20, 4, WHITENESS);
            SetStretchBltMode(mem, COLORONCOLOR);
            r = StretchDIBits(mem, 0, 0, t->w * z, t->h, 0, 0, t->w, t->h, t->data, (BITMAPINFO *)&info, DIB_RGB_COLORS,
                              SRCCOPY);
            printf("%-24s %-9s -> %d:", t->name, draws[d].name, r);
            for (y = 0; y < t->h; y++) {
                printf(" ");
                for (x = 0; x < t->w * z; x++) {
                    COLORREF c = GetPixel(mem, x, y);
                    char ch = '?';
                    if (c == 0xFFFFFF) ch = '.';
                    for (k = 0; k < 16; k++) {
                        DWORD q = info.c[k];
                        if (c == (((q & 0xFF) << 16) | (q & 0xFF00) | ((q >> 16) & 0xFF)))
                            ch = (char)(k < 10 ? '0' + k : 'a' + k - 10);
                    }
                    printf("%c", ch);
                }
            }
            printf("\n");
        }
    }
    return 0;
}
