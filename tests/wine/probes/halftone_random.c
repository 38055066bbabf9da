/* What StretchBlt (from a 32-bit compatible bitmap) and StretchDIBits (from a bottom-up
   32-bit DIB) draw in HALFTONE mode onto a 32-bit compatible bitmap, for seeded random
   images, source rectangles and destination rectangles. Each case prints its kind
   (0 whole image, 1 part of it, 2 reaching past it, 3 mirrored, 4 destination partly
   off the canvas, 5 reaching past the image and mirrored, 6 at its own size on one
   axis or both, reaching past the image or not), the image size and pixels (top row first), the source and
   destination rectangles, then for each function the pixels of the destination
   rectangle's bounding box on the canvas (row by row, 5a5a5a where nothing was drawn)
   and how many canvas pixels outside it changed. */
/* record: 700 */
/* replay: no, gdi_halftone_test replays its recorded cases on the layer (replay.py would run it without the
 * argument) */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CANVAS 40
static unsigned long long state;
static unsigned next(void) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (unsigned)(state >> 33);
}
static int between(int a, int b) { return a + (int)(next() % (unsigned)(b - a + 1)); }
static DWORD image[16 * 16], stored[16 * 16], canvas[CANVAS * CANVAS];

int main(int argc, char **argv) {
    HDC screen = GetDC(NULL), src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HBITMAP dst_bitmap = CreateCompatibleBitmap(screen, CANVAS, CANVAS);
    BITMAPINFO info;
    int cases = argc > 1 ? atoi(argv[1]) : 500, c, i, api;
    state = argc > 2 ? strtoull(argv[2], NULL, 10) : 20261225;
    SelectObject(dst, dst_bitmap);
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    printf("seed %llu\n", state);
    for (c = 0; c < cases; c++) {
        int kind = between(0, 6), w = between(1, 12), h = between(1, 12), sx = 0, sy = 0, sw = w, sh = h;
        int dw = between(1, 30), dh = between(1, 30), dx, dy, x0, y0, x1, y1, x, y, extreme = between(0, 2);
        HBITMAP src_bitmap = CreateCompatibleBitmap(screen, w, h);
        for (i = 0; i < w * h; i++) {
            DWORD v = next() & 0xFFFFFF;
            if (extreme == 1) v = (next() & 1 ? 0xFF : 0) | (next() & 1 ? 0xFF00 : 0) | (next() & 1 ? 0xFF0000 : 0);
            image[i] = v;
        }
        if (kind == 1 || kind == 3) {
            sx = between(0, w - 1);
            sy = between(0, h - 1);
            sw = between(1, w - sx);
            sh = between(1, h - sy);
        } else if (kind == 2 || kind == 5 || kind == 6) {
            sx = between(-4, w - 1);
            sy = between(-4, h - 1);
            sw = between(1, w + 6);
            sh = between(1, h + 6);
        }
        dx = between(2, 6);
        dy = between(2, 6);
        if (kind == 6) {
            int which = between(0, 2);
            if (which != 1) dw = sw;
            if (which != 0) dh = sh;
        }
        if (kind == 3 || kind == 5) {
            switch (between(0, 2)) {
                case 0:
                    dw = -dw;
                    dx += -dw - 1;
                    break;
                case 1:
                    sx += sw - 1;
                    sw = -sw;
                    break;
                default:
                    dh = -dh;
                    dy += -dh - 1;
                    break;
            }
            if (between(0, 1)) {
                sy += sh - 1;
                sh = -sh;
            }
        }
        if (kind == 4) {
            dx = between(-8, CANVAS - 4);
            dy = between(-8, CANVAS - 4);
        }
        printf("case %d kind %d image %d %d src %d %d %d %d dst %d %d %d %d\n", c, kind, w, h, sx, sy, sw, sh, dx, dy,
               dw, dh);
        printf("image");
        for (i = 0; i < w * h; i++) printf(" %06lx", (unsigned long)image[i]);
        printf("\n");
        /* the bounding box of the destination rectangle on the canvas */
        x0 = dw > 0 ? dx : dx + dw + 1;
        y0 = dh > 0 ? dy : dy + dh + 1;
        x1 = x0 + abs(dw);
        y1 = y0 + abs(dh);
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x1 > CANVAS) x1 = CANVAS;
        if (y1 > CANVAS) y1 = CANVAS;
        for (api = 0; api < 2; api++) {
            int outside = 0;
            HGDIOBJ old;
            info.bmiHeader.biWidth = CANVAS;
            info.bmiHeader.biHeight = -CANVAS;
            for (i = 0; i < CANVAS * CANVAS; i++) canvas[i] = 0x5a5a5a;
            SetDIBits(dst, dst_bitmap, 0, CANVAS, canvas, &info, DIB_RGB_COLORS);
            SetStretchBltMode(dst, HALFTONE);
            if (api == 0) {
                info.bmiHeader.biWidth = w;
                info.bmiHeader.biHeight = -h;
                SetDIBits(src, src_bitmap, 0, h, image, &info, DIB_RGB_COLORS);
                old = SelectObject(src, src_bitmap);
                StretchBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, SRCCOPY);
                SelectObject(src, old);
            } else {
                /* bottom-up: stored row k is image row h - 1 - k; sy counts from the bottom */
                for (y = 0; y < h; y++)
                    for (x = 0; x < w; x++) stored[(h - 1 - y) * w + x] = image[y * w + x];
                info.bmiHeader.biWidth = w;
                info.bmiHeader.biHeight = h;
                StretchDIBits(dst, dx, dy, dw, dh, sx, h - sy - sh, sw, sh, stored, &info, DIB_RGB_COLORS, SRCCOPY);
            }
            info.bmiHeader.biWidth = CANVAS;
            info.bmiHeader.biHeight = -CANVAS;
            GetDIBits(dst, dst_bitmap, 0, CANVAS, canvas, &info, DIB_RGB_COLORS);
            printf("%s", api ? "dib" : "blt");
            for (y = y0; y < y1; y++)
                for (x = x0; x < x1; x++) printf(" %06lx", (unsigned long)(canvas[y * CANVAS + x] & 0xFFFFFF));
            for (y = 0; y < CANVAS; y++)
                for (x = 0; x < CANVAS; x++)
                    if ((x < x0 || x >= x1 || y < y0 || y >= y1) && (canvas[y * CANVAS + x] & 0xFFFFFF) != 0x5a5a5a)
                        outside++;
            printf(" | %d\n", outside);
        }
        DeleteObject(src_bitmap);
    }
    return 0;
}
