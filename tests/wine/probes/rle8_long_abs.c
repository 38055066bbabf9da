/* What CreateDIBitmap makes of BI_RLE8 rows wider than 255 pixels that hold an absolute
   run of 253, 254 or 255 indices followed by more codes in the same row, and of the same
   rows with a 255 run split into 254 and a run of one. Each row is printed as runs of
   "count x index" read back through GetDIBits, the index being the colour table entry
   the pixel shows ('?' for no entry). */
/* replay: no, Wine misreads the absolute runs of 255 indices followed by more codes that 2 of its 8 cases draw; the
 * layer decodes them by the published rules */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define WIDTH 300

static int Index(DWORD pixel) {
    /* Entry k is red k, green 255 - k, blue 0x55. */
    int k = (int)((pixel >> 16) & 0xFF);
    return (pixel & 0xFFFFFF) == (DWORD)((k << 16) | ((255 - k) << 8) | 0x55) ? k : -1;
}

/* One row: `lead` pixels of index 9, an absolute run of `count` indices cycling 1..7,
   then, when `split` is set, the run's last index as a run of one; the rest of the row
   in index 8 and a second row in index 10 after it, to show whether the codes stay in step. */
static int Stream(BYTE *s, int lead, int count, int split) {
    int n = 0, i, x = 0, literal = split ? count - 1 : count;
    if (lead) {
        s[n++] = (BYTE)lead;
        s[n++] = 9;
        x += lead;
    }
    s[n++] = 0;
    s[n++] = (BYTE)literal;
    for (i = 0; i < literal; i++) s[n++] = (BYTE)(1 + i % 7);
    if (literal & 1) s[n++] = 0;
    x += literal;
    if (split) {
        s[n++] = 1;
        s[n++] = (BYTE)(1 + (count - 1) % 7);
        x += 1;
    }
    while (x < WIDTH) {
        int run = WIDTH - x > 255 ? 255 : WIDTH - x;
        s[n++] = (BYTE)run;
        s[n++] = 8;
        x += run;
    }
    s[n++] = 0;
    s[n++] = 0;
    for (x = 0; x < WIDTH; x += 150) {
        s[n++] = 150;
        s[n++] = 10;
    }
    s[n++] = 0;
    s[n++] = 0;
    s[n++] = 0;
    s[n++] = 1;
    return n;
}

int main(void) {
    static const int cases[][3] = {{0, 255, 0},  {26, 255, 0}, {45, 255, 0}, {26, 254, 0},
                                   {26, 253, 0}, {26, 255, 1}, {45, 255, 1}, {0, 255, 1}};
    HDC screen = GetDC(NULL);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info;
    static BYTE stream[1024];
    static DWORD pixels[2 * WIDTH];
    unsigned c;
    int k, row;
    for (c = 0; c < sizeof cases / sizeof *cases; c++) {
        int size = Stream(stream, cases[c][0], cases[c][1], cases[c][2]);
        HBITMAP bitmap;
        BITMAPINFO out;
        memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biWidth = WIDTH;
        info.h.biHeight = 2;
        info.h.biPlanes = 1;
        info.h.biBitCount = 8;
        info.h.biCompression = BI_RLE8;
        info.h.biSizeImage = (DWORD)size;
        info.h.biClrUsed = 256;
        for (k = 0; k < 256; k++) {
            info.colors[k].rgbRed = (BYTE)k;
            info.colors[k].rgbGreen = (BYTE)(255 - k);
            info.colors[k].rgbBlue = 0x55;
        }
        bitmap = CreateDIBitmap(screen, &info.h, CBM_INIT, stream, (BITMAPINFO *)&info, DIB_RGB_COLORS);
        memset(&out, 0, sizeof out);
        out.bmiHeader.biSize = 40;
        out.bmiHeader.biWidth = WIDTH;
        out.bmiHeader.biHeight = -2;
        out.bmiHeader.biPlanes = 1;
        out.bmiHeader.biBitCount = 32;
        memset(pixels, 0, sizeof pixels);
        GetDIBits(screen, bitmap, 0, 2, pixels, &out, DIB_RGB_COLORS);
        printf("lead %d, absolute %d%s:\n", cases[c][0], cases[c][1], cases[c][2] ? " split as 254 + run of 1" : "");
        for (row = 1; row >= 0; row--) { /* the stream's first row is the bottom one */
            int x = 0, segments = 0;
            printf("  row %d:", 1 - row);
            while (x < WIDTH) {
                int index = Index(pixels[row * WIDTH + x]), end = x + 1;
                /* cycles of 1..7 are one segment, told by their first index */
                if (index >= 1 && index <= 7) {
                    while (end < WIDTH &&
                           Index(pixels[row * WIDTH + end]) == 1 + (Index(pixels[row * WIDTH + end - 1]) % 7))
                        end++;
                } else {
                    while (end < WIDTH && Index(pixels[row * WIDTH + end]) == index) end++;
                }
                if (++segments <= 6) {
                    if (index >= 1 && index <= 7)
                        printf(" %dx(1..7 from %d)", end - x, index);
                    else if (index < 0)
                        printf(" %dx?", end - x);
                    else
                        printf(" %dx%d", end - x, index);
                }
                x = end;
            }
            if (segments > 6) printf(" ... %d segments in all", segments);
            printf("\n");
        }
        DeleteObject(bitmap);
    }
    ReleaseDC(NULL, screen);
    return 0;
}
