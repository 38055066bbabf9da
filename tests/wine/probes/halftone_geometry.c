/* Where StretchBlt and StretchDIBits in HALFTONE mode put a 10 x 10 image's pixels
   (red 20 * (x + 1), green 20 * (y + 1)) along one axis: whole, part, the last pixels,
   sources reaching past either side or both, mirrored destinations and sources, a
   destination reaching past the canvas's left edge, shrinks and own size. Each line: the
   axis, the function (the DIB top-down), the case, then the channel of that axis along
   the first 40 canvas pixels (the draw starts at 8). */
/* replay: no, four of its cases draw onto a destination past the canvas's left edge, where Wine squeezes the whole
 * stretch into the part on the canvas, which the layer does not follow; gdi_halftone_test compares the others */
#include <windows.h>
#include <stdio.h>
#include <string.h>
static DWORD img[10 * 10], out[64 * 64];
static HDC s, d;
static HBITMAP bs, bd;
static BITMAPINFO bi;
static void show(const char *name, int api, int axis, int dx, int dw, int sx, int sw) {
    int i;
    PatBlt(d, 0, 0, 64, 64, BLACKNESS);
    SetStretchBltMode(d, HALFTONE);
    bi.bmiHeader.biWidth = 10;
    bi.bmiHeader.biHeight = -10;
    if (axis == 0) {
        if (api == 0)
            StretchBlt(d, dx + 8, 0, dw, 1, s, sx, 0, sw, 1, SRCCOPY);
        else
            StretchDIBits(d, dx + 8, 0, dw, 1, sx, 0, sw, 1, img, &bi, DIB_RGB_COLORS, SRCCOPY);
    } else {
        if (api == 0)
            StretchBlt(d, 0, dx + 8, 1, dw, s, 0, sx, 1, sw, SRCCOPY);
        else
            StretchDIBits(d, 0, dx + 8, 1, dw, 0, sx, 1, sw, img, &bi, DIB_RGB_COLORS, SRCCOPY);
    }
    bi.bmiHeader.biWidth = 64;
    bi.bmiHeader.biHeight = -64;
    GetDIBits(d, bd, 0, 64, out, &bi, DIB_RGB_COLORS);
    printf("%s %s %-28s:", axis ? "y" : "x", api ? "dib" : "blt", name);
    for (i = 0; i < 40; i++) {
        DWORD v = axis ? out[i * 64] : out[i];
        printf(" %3d", (int)((v >> (axis ? 8 : 16)) & 0xFF));
    }
    printf("\n");
}
int main(void) {
    HDC screen = GetDC(NULL);
    int x, y, api, axis;
    s = CreateCompatibleDC(screen);
    d = CreateCompatibleDC(screen);
    bs = CreateCompatibleBitmap(screen, 10, 10);
    bd = CreateCompatibleBitmap(screen, 64, 64);
    SelectObject(s, bs);
    SelectObject(d, bd);
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    for (y = 0; y < 10; y++)
        for (x = 0; x < 10; x++) img[y * 10 + x] = ((20 * (x + 1)) << 16) | ((20 * (y + 1)) << 8) | 0x11;
    bi.bmiHeader.biWidth = 10;
    bi.bmiHeader.biHeight = -10;
    SetDIBits(s, bs, 0, 10, img, &bi, DIB_RGB_COLORS);
    for (axis = 0; axis < 2; axis++)
        for (api = 0; api < 2; api++) {
            show("plain 0,4 -> 13", api, axis, 0, 13, 0, 4);
            show("inner 3,4 -> 13", api, axis, 0, 13, 3, 4);
            show("inner 3,4 -> 3", api, axis, 0, 3, 3, 4);
            show("last 6,4 -> 13", api, axis, 0, 13, 6, 4);
            show("past right 8,4 -> 13", api, axis, 0, 13, 8, 4);
            show("past left -2,4 -> 13", api, axis, 0, 13, -2, 4);
            show("past both -2,14 -> 20", api, axis, 0, 20, -2, 14);
            show("mirror dst 3,4 -> 12,-13", api, axis, 12, -13, 3, 4);
            show("mirror src 6,-4 -> 13", api, axis, 0, 13, 6, -4);
            show("mirror both 6,-4 -> 12,-13", api, axis, 12, -13, 6, -4);
            show("clip left 3,4 -> -12,25", api, axis, -12 - 8, 25, 3, 4);
            show("shrink 0,10 -> 4", api, axis, 0, 4, 0, 10);
            show("shrink 1,7 -> 3", api, axis, 0, 3, 1, 7);
            show("mirror shrink 9,-10 -> 4", api, axis, 0, 4, 9, -10);
            show("mirror dst shrink 0,10->3,-4", api, axis, 3, -4, 0, 10);
            show("own 2,5 -> 5", api, axis, 0, 5, 2, 5);
        }
    return 0;
}
