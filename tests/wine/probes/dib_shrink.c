/* Which rows StretchDIBits combines (BLACKONWHITE) or keeps (COLORONCOLOR) when it
   shrinks a DIB of 3 rows to 2, bottom-up and top-down, and when it enlarges 2 rows
   to 13. Rows shown top first, as the colours of column 0. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    /* Shown top to bottom: F0F0F0, 0F0F0F... as the DIB's rows are stored bottom-up. */
    static DWORD shown[3] = {0x00F00FCC, 0x000FF0CC, 0x00333333};
    struct {
        BITMAPINFOHEADER h;
    } info;
    DWORD bits[3];
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 1, 16);
    int topdown, mode, y;
    SelectObject(mem, bm);
    for (topdown = 0; topdown < 2; topdown++) {
        memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biWidth = 1;
        info.h.biHeight = topdown ? -3 : 3;
        info.h.biPlanes = 1;
        info.h.biBitCount = 32;
        for (y = 0; y < 3; y++) bits[topdown ? y : 2 - y] = shown[y];
        for (mode = 1; mode <= 3; mode += 2) {
            PatBlt(mem, 0, 0, 1, 16, WHITENESS);
            SetStretchBltMode(mem, mode);
            StretchDIBits(mem, 0, 0, 1, 2, 0, 0, 1, 3, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
            printf("%s mode %d 3->2:", topdown ? "top-down " : "bottom-up", mode);
            for (y = 0; y < 2; y++) printf(" %06lx", GetPixel(mem, 0, y));
            printf("\n");
        }
        PatBlt(mem, 0, 0, 1, 16, WHITENESS);
        SetStretchBltMode(mem, COLORONCOLOR);
        StretchDIBits(mem, 0, 0, 1, 13, 0, 0, 1, 2, bits + (topdown ? 0 : 1), (BITMAPINFO *)&info, DIB_RGB_COLORS,
                      SRCCOPY);
        printf("%s 2->13 of the top two rows:", topdown ? "top-down " : "bottom-up");
        for (y = 0; y < 13; y++) printf(" %06lx", GetPixel(mem, 0, y));
        printf("\n");
    }
    printf("(GetPixel gives 0x00BBGGRR; shown rows: f00fcc 0ff0cc 333333)\n");
    return 0;
}
