/* Which source pixel StretchDIBits keeps in COLORONCOLOR when it shrinks S pixels onto
   one (and onto two), along x and along y, with SRCCOPY and with raster operations that
   combine the source with the destination. Source pixel s (columns from the left, rows
   from the top as shown) carries s + 1 in its blue byte; the destination is black, so
   SRCINVERT and SRCPAINT show the source and NOTSRCCOPY its inverse. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static DWORD bits[16];

int main(void) {
    static const DWORD rops[] = {SRCCOPY, SRCINVERT, SRCPAINT, NOTSRCCOPY};
    static const char *names[] = {"SRCCOPY", "SRCINVERT", "SRCPAINT", "NOTSRCCOPY"};
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateCompatibleBitmap(screen, 16, 16));
    BITMAPINFOHEADER info;
    int r, axis, S, D, i, topdown;
    for (topdown = 0; topdown < 2; topdown++)
        for (r = 0; r < 4; r++)
            for (axis = 0; axis < 2; axis++)
                for (S = 2; S <= 7; S++)
                    for (D = 1; D <= 2; D++) {
                        int w = axis ? 1 : S, h = axis ? S : 1;
                        memset(&info, 0, sizeof info);
                        info.biSize = 40;
                        info.biWidth = w;
                        info.biHeight = topdown ? -h : h;
                        info.biPlanes = 1;
                        info.biBitCount = 32;
                        for (i = 0; i < S; i++) bits[axis && !topdown ? S - 1 - i : i] = (DWORD)(i + 1);
                        PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
                        SetStretchBltMode(dc, COLORONCOLOR);
                        StretchDIBits(dc, 0, 0, axis ? 1 : D, axis ? D : 1, 0, 0, w, h, bits, (BITMAPINFO *)&info,
                                      DIB_RGB_COLORS, rops[r]);
                        printf("%s %-10s %c %d -> %d:", topdown ? "td" : "bu", names[r], axis ? 'y' : 'x', S, D);
                        for (i = 0; i < D; i++) {
                            COLORREF c = GetPixel(dc, axis ? 0 : i, axis ? i : 0);
                            int blue = (int)((c >> 16) & 0xFF);
                            printf(" %d", (r == 3 ? 255 - blue : blue) - 1);
                        }
                        printf("\n");
                    }
    SelectObject(dc, old);
    return 0;
}
