/* Which source pixel StretchDIBits keeps in COLORONCOLOR shrinking S pixels onto one
   with a mirrored destination (extent -1) or a mirrored source (extent -S), along x and
   along y, bottom-up and top-down, with SRCCOPY and SRCINVERT. Source pixel s (columns
   from the left, rows from the top as shown) carries s + 1 in its blue byte. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static DWORD bits[16];

int main(void) {
    static const DWORD rops[] = {SRCCOPY, SRCINVERT};
    static const char *names[] = {"SRCCOPY", "SRCINVERT"};
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateCompatibleBitmap(screen, 16, 16));
    BITMAPINFOHEADER info;
    int r, axis, S, i, topdown, how;
    for (topdown = 0; topdown < 2; topdown++)
        for (r = 0; r < 2; r++)
            for (how = 0; how < 2; how++)
                for (axis = 0; axis < 2; axis++)
                    for (S = 2; S <= 7; S++) {
                        int w = axis ? 1 : S, h = axis ? S : 1, ret;
                        int dx = 0, dy = 0, dw = 1, dh = 1, sx = 0, sy = 0, sw = w, sh = h;
                        memset(&info, 0, sizeof info);
                        info.biSize = 40;
                        info.biWidth = w;
                        info.biHeight = topdown ? -h : h;
                        info.biPlanes = 1;
                        info.biBitCount = 32;
                        for (i = 0; i < S; i++) bits[axis && !topdown ? S - 1 - i : i] = (DWORD)(i + 1);
                        if (how == 0) { /* mirrored destination */
                            if (axis) dy = 0, dh = -1; else dx = 0, dw = -1;
                        } else { /* mirrored source */
                            if (axis) sy = S, sh = -S; else sx = S, sw = -S;
                        }
                        PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
                        SetStretchBltMode(dc, COLORONCOLOR);
                        ret = StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, (BITMAPINFO *)&info,
                                            DIB_RGB_COLORS, rops[r]);
                        printf("%s %-9s %s %c %d -> %d:", topdown ? "td" : "bu", names[r],
                               how ? "mirrored src" : "mirrored dst", axis ? 'y' : 'x', S, ret);
                        for (i = 0; i < 16 * 0 + 1; i++) {
                            COLORREF c = GetPixel(dc, 0, 0);
                            printf(" %d", (int)((c >> 16) & 0xFF) - 1);
                        }
                        printf("\n");
                    }
    SelectObject(dc, old);
    return 0;
}
