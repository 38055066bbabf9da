/* COLORONCOLOR onto one row or column through StretchBlt: which source row or column is
   kept with SRCCOPY and SRCINVERT, read forwards and backwards, onto plain and mirrored
   destinations, inside and past the bitmap. Column (row) i of the 6 x 1 (1 x 6) 32-bit
   bitmap carries 10 + 20 i in its blue byte; the destination is black. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen), src = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateBitmap(16, 16, 1, 32, NULL));
    DWORD px[8];
    int i, k, axis, s, e, m, p;
    static const DWORD rops[] = {SRCCOPY, SRCINVERT};
    HBITMAP across, down;
    for (i = 0; i < 8; i++) px[i] = (DWORD)(i * 20 + 10);
    across = CreateBitmap(6, 1, 1, 32, px);
    down = CreateBitmap(1, 6, 1, 32, px);
    SetStretchBltMode(dc, COLORONCOLOR);
    for (k = 0; k < 2; k++)
        for (axis = 0; axis < 2; axis++)
            for (s = -2; s <= 7; s++)
                for (e = -4; e <= 4; e++) {
                    if (e >= -1 && e <= 1) continue;
                    HGDIOBJ was = SelectObject(src, axis ? down : across);
                    printf("%s %s %d %s %d:", k ? "SRCINVERT" : "SRCCOPY", axis ? "rows sy" : "columns sx", s,
                           axis ? "sh" : "sw", e);
                    for (m = 0; m < 2; m++) {
                        BOOL r;
                        PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
                        if (axis)
                            r = StretchBlt(dc, 1, m ? 3 : 1, 2, m ? -1 : 1, src, 0, s, 1, e, rops[k]);
                        else
                            r = StretchBlt(dc, m ? 3 : 1, 1, m ? -1 : 1, 2, src, s, 0, e, 1, rops[k]);
                        printf(" %s r=%d", m ? "mirror" : "plain", r);
                        for (p = 0; p < 8; p++) {
                            unsigned v = ((unsigned)(axis ? GetPixel(dc, 1, p) : GetPixel(dc, p, 1)) >> 16) & 0xff;
                            if (v) printf(" %d:%u", p, v);
                        }
                    }
                    SelectObject(src, was);
                    printf("\n");
                }
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
    DeleteDC(src);
    ReleaseDC(NULL, screen);
    return 0;
}
