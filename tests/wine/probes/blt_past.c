/* What StretchBlt draws from a source rectangle that reaches past the source bitmap, in
   each stretch mode: seeded random rectangles around a 4 x 3 bitmap whose pixel (x, y)
   carries x + 1 in its red byte and y + 1 in its green byte, onto a white destination.
   Each destination pixel prints as the two digits xy of the source pixel it shows
   (a combining mode's AND or OR of several shows as its hex value), '..' for white. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

static unsigned seed = 2024;
static int next(int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (unsigned)n);
}

int main(void) {
    static const int modes[] = {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR};
    static const char *names[] = {"and", "or", "cc"};
    HDC screen = GetDC(NULL), src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HGDIOBJ old_src = SelectObject(src, CreateCompatibleBitmap(screen, 4, 3));
    HGDIOBJ old_dst = SelectObject(dst, CreateCompatibleBitmap(screen, 16, 16));
    int i, x, y;
    for (y = 0; y < 3; y++)
        for (x = 0; x < 4; x++) SetPixel(src, x, y, RGB(x + 1, y + 1, 0));
    for (i = 0; i < 400; i++) {
        int sx = next(9) - 4, sy = next(7) - 3, sw = 1 + next(8), sh = 1 + next(6);
        int dw = 1 + next(10), dh = 1 + next(8), m = next(3);
        PatBlt(dst, 0, 0, 16, 16, WHITENESS);
        SetStretchBltMode(dst, modes[m]);
        printf("%s src %d,%d %dx%d dst %dx%d -> %d\n", names[m], sx, sy, sw, sh, dw, dh,
               StretchBlt(dst, 0, 0, dw, dh, src, sx, sy, sw, sh, SRCCOPY));
        for (y = 0; y < dh; y++) {
            printf("  ");
            for (x = 0; x < dw; x++) {
                COLORREF c = GetPixel(dst, x, y);
                if (c == RGB(255, 255, 255))
                    printf(" ..");
                else if (GetBValue(c) == 0 && GetRValue(c) <= 4 && GetGValue(c) <= 3 && GetRValue(c) && GetGValue(c))
                    printf(" %d%d", GetRValue(c) - 1, GetGValue(c) - 1);
                else
                    printf(" %06lx", (unsigned long)c);
            }
            printf("\n");
        }
    }
    SelectObject(src, old_src);
    SelectObject(dst, old_dst);
    return 0;
}
