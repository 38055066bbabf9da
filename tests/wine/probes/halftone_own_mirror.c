/* HALFTONE at own size with every sign of the four extents, through StretchDIBits (a
   top-down DIB) and StretchBlt: where the pixels land and which draws keep the source's
   fourth bytes. Row 1, columns 1 to 4 of the destination. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen), sdc = CreateCompatibleDC(screen);
    DWORD src[12], out[64];
    int i, k, f;
    BITMAPINFO bi;
    for (i = 0; i < 12; i++) src[i] = ((DWORD)(i * 16 + 1) << 24) | (DWORD)(i * 0x050403);
    SelectObject(sdc, CreateBitmap(4, 3, 1, 32, src));
    HBITMAP db = CreateBitmap(8, 8, 1, 32, NULL);
    SelectObject(dc, db);
    SetStretchBltMode(dc, HALFTONE);
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -3;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    for (f = 0; f < 2; f++)
        for (k = 0; k < 16; k++) {
            int sw = k & 1 ? -4 : 4, sh = k & 2 ? -3 : 3, dw = k & 4 ? -4 : 4, dh = k & 8 ? -3 : 3;
            int sx = sw < 0 ? 3 : 0, sy = sh < 0 ? 2 : 0, dx = dw < 0 ? 4 : 1, dy = dh < 0 ? 3 : 1;
            PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
            if (f)
                StretchBlt(dc, dx, dy, dw, dh, sdc, sx, sy, sw, sh, SRCCOPY);
            else
                StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, src, &bi, DIB_RGB_COLORS, SRCCOPY);
            BITMAPINFO q = bi;
            q.bmiHeader.biWidth = 8;
            q.bmiHeader.biHeight = -8;
            SelectObject(dc, CreateBitmap(1, 1, 1, 1, NULL));
            GetDIBits(dc, db, 0, 8, out, &q, DIB_RGB_COLORS);
            DeleteObject(SelectObject(dc, db));
            printf("%s sw %d sh %d dw %d dh %d:", f ? "blt" : "dib", sw, sh, dw, dh);
            for (i = 0; i < 4; i++) printf(" %08lx", (unsigned long)out[8 + 1 + i]);
            printf("\n");
        }
    return 0;
}
