/* Where StretchBlt in HALFTONE mode puts each destination row between two source rows,
   to below a float's precision: for source heights 2 to 9 and destination heights 2 to
   40 (and a few taller), two columns per blend difference: source rows alternate between
   0 and k (columns k = 1..D, D = min(dh, 255)) and the reverse (columns D + k),
   so that rows whose exact weight makes a blend end in one half show by the way they round
   whether the weight used lies above the exact one ('+'), below it ('-') or on it ('0').
   Each line: source height, destination height, then one character for every
   destination row that lies strictly between two source rows and has such a blend. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define CW 512
#define CH 256
static DWORD src[CW * 16], out[CW * CH];

static void probe(HDC s, HBITMAP bs, HDC d, HBITMAP bd, int sh, int dh) {
    BITMAPINFO bi;
    int i, j, y, D = dh < 255 ? dh : 255, W = 2 * D;
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    for (i = 0; i < sh; i++)
        for (j = 0; j < D; j++) {
            src[i * W + j] = ((i % 2) * (j + 1)) * 0x010101;
            src[i * W + D + j] = (((i + 1) % 2) * (j + 1)) * 0x010101;
        }
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -sh;
    SetDIBits(s, bs, 0, sh, src, &bi, DIB_RGB_COLORS);
    SetStretchBltMode(d, HALFTONE);
    StretchBlt(d, 0, 0, W, dh, s, 0, 0, W, sh, SRCCOPY);
    bi.bmiHeader.biWidth = CW;
    bi.bmiHeader.biHeight = -CH;
    GetDIBits(d, bd, 0, CH, out, &bi, DIB_RGB_COLORS);
    printf("%d %d ", sh, dh);
    for (y = 0; y < dh; y++) {
        /* exact position y * sh / dh = i0 + n / dh */
        int i0 = y * sh / dh, n = y * sh % dh, above = 0, below = 0, seen = 0;
        if (n == 0 || i0 >= sh - 1) continue;
        for (j = 0; j < D; j++) {
            int half, delta = j + 1;
            for (half = 0; half < 2; half++) {
                int increasing = half == 0 ? i0 % 2 == 0 : i0 % 2 == 1;
                /* 2 * dh * blend = 2 * delta * (n or dh - n) */
                int twice = 2 * delta * (increasing ? n : dh - n);
                int got = (int)(out[y * CW + half * D + j] & 0xFF);
                if (twice % dh != 0 || (twice / dh) % 2 == 0) continue; /* not a half */
                seen = 1;
                /* the exact blend is got_exact = twice / (2 dh); rounding up means the weight
                   used is at or above the exact one for an increasing pair */
                if ((got * 2 * dh > twice) == increasing)
                    above = 1;
                else
                    below = 1;
            }
        }
        if (seen) putchar(above && below ? '0' : above ? '+' : '-');
    }
    printf("\n");
}

int main(void) {
    HDC screen = GetDC(NULL), s = CreateCompatibleDC(screen), d = CreateCompatibleDC(screen);
    HBITMAP bs = CreateCompatibleBitmap(screen, CW, 16), bd = CreateCompatibleBitmap(screen, CW, CH);
    int sh, dh;
    static const int tall[][2] = {{2, 200}, {3, 100}, {3, 200}, {5, 240}, {7, 250}, {9, 250}};
    SelectObject(s, bs);
    SelectObject(d, bd);
    for (sh = 2; sh <= 9; sh++)
        for (dh = 2; dh <= 40; dh++) probe(s, bs, d, bd, sh, dh);
    for (sh = 0; sh < 6; sh++) probe(s, bs, d, bd, tall[sh][0], tall[sh][1]);
    return 0;
}
