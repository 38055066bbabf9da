/* COLORONCOLOR onto one row or column: which source row or column StretchDIBits keeps with
   SRCCOPY and with SRCINVERT, bottom-up and top-down, read forwards and backwards, onto
   plain and mirrored destinations, inside and past the image. Memory row (column) i of
   the one-pixel-wide (high) DIB carries 10 + 20 i in its blue byte; the destination is
   black, so SRCINVERT shows the source. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateBitmap(16, 16, 1, 32, NULL));
    struct {
        BITMAPINFOHEADER h;
    } d;
    DWORD px[8];
    int i, k, td, s, e, m, p;
    static const DWORD rops[] = {SRCCOPY, SRCINVERT};
    SetStretchBltMode(dc, COLORONCOLOR);
    for (i = 0; i < 8; i++) px[i] = (DWORD)(i * 20 + 10);
    for (k = 0; k < 2; k++)
        for (td = 0; td < 3; td++) /* bottom-up rows, top-down rows, columns */
            for (s = -2; s <= 7; s++)
                for (e = -4; e <= 4; e++) {
                    if (e >= -1 && e <= 1) continue;
                    printf("%s %s %s %d %s %d:", k ? "SRCINVERT" : "SRCCOPY",
                           td == 2 ? "columns" : td ? "topdown" : "bottomup", td == 2 ? "sx" : "sy", s,
                           td == 2 ? "sw" : "sh", e);
                    for (m = 0; m < 2; m++) {
                        int r;
                        memset(&d, 0, sizeof d);
                        d.h.biSize = 40;
                        d.h.biWidth = td == 2 ? 6 : 1;
                        d.h.biHeight = td == 2 ? 1 : td ? -6 : 6;
                        d.h.biPlanes = 1;
                        d.h.biBitCount = 32;
                        PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
                        if (td == 2)
                            r = StretchDIBits(dc, m ? 3 : 1, 1, m ? -1 : 1, 2, s, 0, e, 1, px, (BITMAPINFO *)&d,
                                              DIB_RGB_COLORS, rops[k]);
                        else
                            r = StretchDIBits(dc, 1, m ? 3 : 1, 2, m ? -1 : 1, 0, s, 1, e, px, (BITMAPINFO *)&d,
                                              DIB_RGB_COLORS, rops[k]);
                        printf(" %s r=%d", m ? "mirror" : "plain", r);
                        for (p = 0; p < 8; p++) {
                            unsigned v = ((unsigned)(td == 2 ? GetPixel(dc, p, 1) : GetPixel(dc, 1, p)) >> 16) & 0xff;
                            if (v) printf(" %d:%u", p, v);
                        }
                    }
                    printf("\n");
                }
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return 0;
}
