/* Where StretchDIBits puts a 3 x 2 image's rows, stored bottom-up and top-down, for
   source rectangles of 1 to 3 rows from sy = -3 to 3 (inside and past either end),
   enlarged twice down, with SRCCOPY, SRCINVERT and PATCOPY in COLORONCOLOR. The image's
   top row is T, its bottom row B, the brush P, an untouched pixel '.'; what SRCINVERT
   makes is '?'. Each line: the order, the raster operation, sy, sh, the answer, then
   column 1 of each destination row. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateCompatibleBitmap(screen, 8, 12));
    static DWORD bits[6] = {0x100000, 0x100000, 0x100000, 0x200000, 0x200000, 0x200000};
    static const DWORD rops[] = {SRCCOPY, SRCINVERT, PATCOPY};
    static const char *names[] = {"SRCCOPY", "SRCINVERT", "PATCOPY"};
    BITMAPINFOHEADER h;
    int r, sy, sh, y, td;
    SelectObject(dc, CreateSolidBrush(RGB(0, 0, 0x77)));
    for (td = 0; td < 2; td++)
    for (r = 0; r < 3; r++)
        for (sh = 1; sh <= 3; sh++)
        for (sy = -3; sy <= 3; sy++) {
            int ret;
            memset(&h, 0, sizeof h);
            h.biSize = 40; h.biWidth = 3; h.biHeight = td ? -2 : 2; h.biPlanes = 1; h.biBitCount = 32;
            if (!td) { bits[0]=bits[1]=bits[2]=0x200000; bits[3]=bits[4]=bits[5]=0x100000; }
            else { bits[0]=bits[1]=bits[2]=0x100000; bits[3]=bits[4]=bits[5]=0x200000; }
            PatBlt(dc, 0, 0, 8, 12, WHITENESS);
            SetStretchBltMode(dc, COLORONCOLOR);
            ret = StretchDIBits(dc, 0, 0, 3, 2 * sh, 0, sy, 3, sh, bits, (BITMAPINFO *)&h, DIB_RGB_COLORS, rops[r]);
            printf("%s %-9s sy %2d sh %d -> %2d:", td ? "td" : "bu", names[r], sy, sh, ret);
            for (y = 0; y < 2 * sh; y++) {
                COLORREF c = GetPixel(dc, 1, y);
                printf(" %s", c == 0xFFFFFF ? "." : c == 0x10 ? "T" : c == 0x20 ? "B" : c == 0x770000 ? "P" : "?");
            }
            printf("\n");
        }
    return 0;
}
