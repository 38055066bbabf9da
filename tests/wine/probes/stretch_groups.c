/* Which source pixels meet on each destination pixel when StretchBlt and StretchDIBits
   shrink S pixels onto D (1 <= D <= S <= 24), along x and along y, in each stretch mode.
   Source pixel s (shown index: columns from the left, rows from the top) carries bit s:
   BLACKONWHITE clears it (the AND shows who met), WHITEONBLACK sets it (the OR), and
   COLORONCOLOR carries s + 1 (the kept pixel). Each destination pixel prints as the
   hex mask of its sources, or the kept index. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static DWORD bits[24 * 24];

static DWORD value(int mode, int s) {
    if (mode == BLACKONWHITE) return 0xFFFFFF & ~(1u << s);
    if (mode == WHITEONBLACK) return 1u << s;
    return (DWORD)(s + 1);
}

static void show(int mode, COLORREF c) {
    DWORD v = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    if (mode == BLACKONWHITE) printf(" %x", (unsigned)(~v & 0xFFFFFF));
    else if (mode == WHITEONBLACK) printf(" %x", (unsigned)v);
    else printf(" %d", (int)v - 1);
}

int main(void) {
    static const int modes[] = {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR};
    static const char *names[] = {"and", "or", "cc"};
    HDC screen = GetDC(NULL), src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HBITMAP sbm = CreateCompatibleBitmap(screen, 24, 24);
    BITMAPINFOHEADER info;
    int m, axis, S, D, i, path, topdown;
    SelectObject(src, sbm);
    SelectObject(dst, CreateCompatibleBitmap(screen, 32, 32));
    for (path = 0; path < 3; path++)
        for (m = 0; m < 3; m++)
            for (axis = 0; axis < 2; axis++)
                for (S = 1; S <= 24; S++)
                    for (D = 1; D <= S; D++) {
                        int w = axis ? 1 : S, h = axis ? S : 1;
                        topdown = path == 2;
                        memset(&info, 0, sizeof info);
                        info.biSize = 40;
                        info.biWidth = w;
                        info.biHeight = (path == 1) ? h : -h;
                        info.biPlanes = 1;
                        info.biBitCount = 32;
                        for (i = 0; i < S; i++) {
                            /* shown index i; a bottom-up DIB stores row i at h - 1 - i */
                            int at = axis ? ((path == 1) ? h - 1 - i : i) : i;
                            bits[at * w + (axis ? 0 : 0)] = 0;
                            bits[axis ? at : i] = value(modes[m], i);
                        }
                        PatBlt(dst, 0, 0, 32, 32, BLACKNESS);
                        SetStretchBltMode(dst, modes[m]);
                        if (path == 0) {
                            SetDIBits(screen, sbm, 0, h, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS);
                            StretchBlt(dst, 0, 0, axis ? 1 : D, axis ? D : 1, src, 0, 0, w, h, SRCCOPY);
                        } else {
                            StretchDIBits(dst, 0, 0, axis ? 1 : D, axis ? D : 1, 0, 0, w, h, bits,
                                          (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
                        }
                        printf("%s %s %c %2d %2d:", path == 0 ? "blt" : path == 1 ? "dib-bu" : "dib-td", names[m],
                               axis ? 'y' : 'x', S, D);
                        for (i = 0; i < D; i++) show(modes[m], GetPixel(dst, axis ? 0 : i, axis ? i : 0));
                        printf("\n");
                    }
    (void)topdown;
    return 0;
}
