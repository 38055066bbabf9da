/* StretchBlt in HALFTONE from a 32-bit bitmap whose pixels carry fourth bytes: which
   shrinks and enlargements keep them (the fourth byte of each destination pixel, the
   first three rows and six columns), with SRCCOPY, SRCINVERT and SRCPAINT onto black. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen), sdc = CreateCompatibleDC(screen);
    DWORD src[6 * 6], out[16 * 16];
    int i, k, c;
    BITMAPINFO bi;
    static const int cases[][4] = {{6, 2, 6, 1}, {2, 2, 1, 1}, {2, 3, 1, 3}, {3, 6, 1, 6},  {2, 6, 1, 3}, {2, 6, 1, 12},
                                   {6, 6, 1, 6}, {6, 6, 6, 1}, {6, 6, 1, 1}, {6, 6, 12, 6}, {6, 6, 2, 6}, {6, 6, 4, 6},
                                   {2, 6, 1, 6}, {6, 6, 3, 3}, {6, 6, 5, 6}, {6, 6, 6, 12}};
    static const DWORD rops[] = {SRCCOPY, SRCINVERT, SRCPAINT};
    for (i = 0; i < 36; i++) src[i] = ((DWORD)(i * 7 + 1) << 24) | (DWORD)(i * 0x050403);
    HBITMAP sb = CreateBitmap(6, 6, 1, 32, src);
    SelectObject(sdc, sb);
    HBITMAP db = CreateBitmap(16, 16, 1, 32, NULL);
    SelectObject(dc, db);
    SetStretchBltMode(dc, HALFTONE);
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    for (c = 0; c < (int)(sizeof cases / sizeof cases[0]); c++)
        for (k = 0; k < 3; k++) {
            int sw = cases[c][0], sh = cases[c][1], dw = cases[c][2], dh = cases[c][3], x, y;
            PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
            StretchBlt(dc, 0, 0, dw, dh, sdc, 0, 0, sw, sh, rops[k]);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            SelectObject(dc, CreateBitmap(1, 1, 1, 1, NULL));
            GetDIBits(dc, db, 0, 16, out, &bi, DIB_RGB_COLORS);
            SelectObject(dc, db);
            printf("%dx%d onto %dx%d rop %d:", sw, sh, dw, dh, k);
            for (y = 0; y < dh && y < 3; y++) {
                printf(" |");
                for (x = 0; x < dw && x < 6; x++) printf(" %02lx", (unsigned long)(out[y * 16 + x] >> 24));
            }
            printf("\n");
        }
    return 0;
}
