/* HALFTONE onto one column or row (and onto more) through StretchDIBits from a 32-bit
   DIB whose pixels carry fourth bytes, with SRCINVERT and SRCCOPY onto black: which keep
   the fourth bytes. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    DWORD src[16], out[64];
    int i, k;
    BITMAPINFO bi, q;
    for (i = 0; i < 16; i++) src[i] = ((DWORD)(i * 16 + 1) << 24) | (DWORD)(i * 0x050403);
    HBITMAP db = CreateBitmap(8, 8, 1, 32, NULL);
    SelectObject(dc, db);
    SetStretchBltMode(dc, HALFTONE);
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    static const int cases[][4] = {{2, 4, 1, 4}, {4, 2, 4, 1}, {3, 4, 1, 4}, {4, 3, 4, 1},
                                   {2, 2, 1, 1}, {2, 4, 1, 8}, {4, 2, 8, 1}};
    for (int r = 0; r < 2; r++)
        for (k = 0; k < 7; k++) {
            int sw = cases[k][0], sh = cases[k][1], dw = cases[k][2], dh = cases[k][3];
            bi.bmiHeader.biWidth = sw;
            bi.bmiHeader.biHeight = sh;
            PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
            StretchDIBits(dc, 0, 0, dw, dh, 0, 0, sw, sh, src, &bi, DIB_RGB_COLORS, r ? SRCCOPY : SRCINVERT);
            q = bi;
            q.bmiHeader.biWidth = 8;
            q.bmiHeader.biHeight = -8;
            SelectObject(dc, CreateBitmap(1, 1, 1, 1, NULL));
            GetDIBits(dc, db, 0, 8, out, &q, DIB_RGB_COLORS);
            DeleteObject(SelectObject(dc, db));
            printf("%s %dx%d onto %dx%d:", r ? "SRCCOPY" : "SRCINVERT", sw, sh, dw, dh);
            for (i = 0; i < 4; i++) printf(" %08lx", (unsigned long)(dh == 1 ? out[i] : out[8 * i]));
            printf("\n");
        }
    return 0;
}
