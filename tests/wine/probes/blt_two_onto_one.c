/* StretchBlt of two rows onto one, next to one, three and two rows, in COLORONCOLOR and
   HALFTONE: from a 5 x 2 bitmap onto a destination starting left of the canvas, and from
   a white 8 x 2 bitmap with the source reaching past its right and bottom edges onto a
   grey destination. Row 1 (row 0) of the destination, blue byte. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen), src = CreateCompatibleDC(screen);
    HBITMAP ramp, white;
    DWORD px[10];
    int i, m, k, x, dx;
    static const int modes[] = {COLORONCOLOR, HALFTONE};
    static const int clip[][4] = {{5, 1, 5, 2}, {5, 1, 5, 1}, {5, 2, 5, 2}, {5, 1, 5, 3}};
    static const int past[][4] = {{10, 2, 10, 1}, {10, 1, 10, 1}, {10, 2, 10, 2}, {10, 3, 10, 1}};
    for (i = 0; i < 10; i++) px[i] = (DWORD)(i * 20 + 10);
    ramp = CreateBitmap(5, 2, 1, 32, px);
    white = CreateBitmap(8, 2, 1, 32, NULL);
    SelectObject(dc, CreateBitmap(12, 4, 1, 32, NULL));
    SelectObject(src, white);
    PatBlt(src, 0, 0, 8, 2, WHITENESS);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    for (m = 0; m < 2; m++) {
        SetStretchBltMode(dc, modes[m]);
        SelectObject(src, ramp);
        for (k = 0; k < 4; k++)
            for (dx = -3; dx <= 0; dx++) {
                PatBlt(dc, 0, 0, 12, 4, BLACKNESS);
                StretchBlt(dc, dx, 1, clip[k][0], clip[k][1], src, 0, 0, clip[k][2], clip[k][3], SRCCOPY);
                printf("%s clipped dst %d,1 %dx%d src %dx%d:", m ? "HALFTONE" : "COLORONCOLOR", dx, clip[k][0],
                       clip[k][1], clip[k][2], clip[k][3]);
                for (x = 0; x < 8; x++) printf(" %u", (unsigned)GetPixel(dc, x, 1) >> 16 & 0xff);
                printf("\n");
            }
        SelectObject(src, white);
        for (k = 0; k < 4; k++) {
            PatBlt(dc, 0, 0, 12, 4, PATCOPY);
            StretchBlt(dc, 0, 0, past[k][2], past[k][3], src, 3, 1, past[k][0], past[k][1], SRCCOPY);
            printf("%s past src 3,1 %dx%d dst %dx%d:", m ? "HALFTONE" : "COLORONCOLOR", past[k][0], past[k][1],
                   past[k][2], past[k][3]);
            for (x = 0; x < 12; x++) printf(" %02x", (unsigned)GetPixel(dc, x, 0) & 0xff);
            printf("\n");
        }
    }
    DeleteDC(dc);
    DeleteDC(src);
    ReleaseDC(NULL, screen);
    return 0;
}
