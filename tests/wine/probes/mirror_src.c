/* Which source column each destination pixel shows when a mirrored source rectangle
   inside the image (xSrc = S - 1, width -S: the whole row from right to left) is
   stretched, COLORONCOLOR, S = 2..5 shown on D = 1..10: StretchDIBits and StretchBlt,
   beside the plain source and the mirrored destination. A row per draw: the source
   column of each pixel from x = 0, '.' where the canvas stayed white. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

int main(void) {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen), src_dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 16, 1);
    HGDIOBJ old = SelectObject(dc, canvas);
    SetStretchBltMode(dc, COLORONCOLOR);
    for (int s = 2; s <= 5; ++s) {
        DWORD bits[8];
        BITMAPINFOHEADER h = {sizeof h, s, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        for (int i = 0; i < s; ++i) bits[i] = (DWORD)(0x10 * (i + 1));
        HBITMAP source = CreateCompatibleBitmap(screen, s, 1);
        SetDIBits(screen, source, 0, 1, bits, (BITMAPINFO *)&h, DIB_RGB_COLORS);
        HGDIOBJ old_src = SelectObject(src_dc, source);
        for (int d = 1; d <= 10; ++d) {
            static const char *const names[] = {"StretchDIBits plain", "StretchDIBits mirrored dst",
                                                "StretchDIBits mirrored src", "StretchBlt mirrored src"};
            for (int how = 0; how < 4; ++how) {
                PatBlt(dc, 0, 0, 16, 1, WHITENESS);
                int x = 1, w = d, sx = 0, sw = s, r;
                if (how == 1) x = d, w = -d; /* a negative width counts back from the column after x */
                if (how >= 2) sx = s - 1, sw = -s;
                if (how < 3)
                    r = StretchDIBits(dc, x, 0, w, 1, sx, 0, sw, 1, bits, (BITMAPINFO *)&h, DIB_RGB_COLORS, SRCCOPY);
                else
                    r = StretchBlt(dc, x, 0, w, 1, src_dc, sx, 0, sw, 1, SRCCOPY);
                char row[16];
                for (int i = 0; i < 12; ++i) {
                    COLORREF c = GetPixel(dc, i, 0);
                    row[i] = c == 0xFFFFFF ? '.' : (char)('0' + (int)(GetBValue(c) / 0x10) - 1);
                }
                row[12] = 0;
                printf("S %d D %2d %-27s %d %s\n", s, d, names[how], r, row);
            }
        }
        SelectObject(src_dc, old_src);
        DeleteObject(source);
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    DeleteDC(src_dc);
    ReleaseDC(NULL, screen);
    return 0;
}
