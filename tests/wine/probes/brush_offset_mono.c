/* Where a dithered brush's pattern lands on a 1-bit bitmap when BitBlt combines it with
   a white 1-bit source (MERGECOPY) at destination offsets, next to PATCOPY, for three
   colours. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen), s1 = CreateCompatibleDC(screen);
    SelectObject(dc, CreateBitmap(16, 16, 1, 1, NULL));
    SelectObject(s1, CreateBitmap(16, 16, 1, 1, NULL));
    PatBlt(s1, 0, 0, 16, 16, WHITENESS);
    int k, x, y, d;
    static const COLORREF cs[] = {RGB(0xd6, 0x88, 0xd8), RGB(90, 90, 90), RGB(0, 0, 255)};
    for (k = 0; k < 3; k++) {
        HGDIOBJ old = SelectObject(dc, CreateSolidBrush(cs[k]));
        for (d = 0; d < 6; d++) {
            int dx = d % 2 ? 1 : 0, dy = d / 2;
            PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
            if (d == 5)
                PatBlt(dc, 0, 0, 16, 16, PATCOPY);
            else
                BitBlt(dc, dx, dy, 10, 10, s1, 0, 0, MERGECOPY);
            printf("brush %06lx %s %d,%d:", (unsigned long)cs[k], d == 5 ? "PATCOPY" : "MERGECOPY", dx, dy);
            for (y = 0; y < 10; y++) {
                printf(" ");
                for (x = 0; x < 10; x++) printf("%c", GetPixel(dc, x, y) ? '1' : '0');
            }
            printf("\n");
        }
        DeleteObject(SelectObject(dc, old));
    }
    return 0;
}
