/* What the platform's StretchBlt answers and draws in COLORONCOLOR onto one pixel from a
   source of extent 0 along one axis, the other axis on, before or past a 4 x 3 bitmap:
   one line per case, the answer and the destination pixel and its three neighbours
   above and to the left (the destination was black).
   Build: i686-w64-mingw32-gcc blt_zero_extent.c -o blt_zero_extent.exe -lgdi32
   What Wine answered is in blt_zero_extent.txt. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

int main(void) {
    HDC screen = GetDC(NULL);
    HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HBITMAP sb = CreateCompatibleBitmap(screen, 4, 3), db = CreateCompatibleBitmap(screen, 8, 8);
    SelectObject(src, sb);
    SelectObject(dst, db);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(src, x, y, RGB(10 * x + 1, 10 * y + 1, 99));
    SetStretchBltMode(dst, COLORONCOLOR);
    static const int cases[][8] = {
        /* dw dh  sx sy sw sh */
        {1, 1, 0, -5, 0, 5}, {1, 1, 0, -5, 5, 0}, {1, 1, -5, 0, 5, 0}, {1, 1, -5, 0, 0, 5},
        {1, 1, 0, 0, 0, 5},  {1, 1, 0, 0, 5, 0},  {1, 1, -1, 0, 0, 3}, {1, 1, 0, -1, 3, 0},
        {1, -1, 0, -5, 0, 5}, {-1, 1, -5, 0, 5, 0}, {1, 1, 3, 0, 0, 3}, {1, 1, 0, 2, 3, 0},
        {1, 1, 4, 0, 0, 3}, {1, 1, 0, 3, 3, 0},
        {1, 1, 0, -2, 0, 3}, {1, 1, -2, 0, 3, 0}, {1, 1, 3, -2, 0, 3}, {1, 1, -2, 2, 3, 0},
        {1, 1, 0, 4, 0, 3}, {1, 1, 4, 0, 3, 0}, {1, 1, 0, 0, 0, 3}, {1, 1, 0, 0, 3, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const int *c = cases[i];
        PatBlt(dst, 0, 0, 8, 8, BLACKNESS);
        BOOL r = StretchBlt(dst, 2, 2, c[0], c[1], src, c[2], c[3], c[4], c[5], SRCCOPY);
        COLORREF p = GetPixel(dst, 2, 2), q = GetPixel(dst, 1, 1), u = GetPixel(dst, 2, 1), v = GetPixel(dst, 1, 2);
        printf("dst %dx%d src %d,%d %dx%d -> %d px %06lx %06lx %06lx %06lx\n", c[0], c[1], c[2], c[3], c[4], c[5], r,
               (unsigned long)p, (unsigned long)q, (unsigned long)u, (unsigned long)v);
    }
    return 0;
}
