/* Which colour-table entry GetDIBits picks when it captures a 32-bit device bitmap at
   8 bits (the default 256-colour table), 4 bits (the 16 VGA colours) and 1 bit.
   One line per colour: RRGGBB, then the 8-, 4- and 1-bit index. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define W 64
#define H 80
static DWORD px[W * H];
static BYTE out8[W * H], out4[W * H / 2], out1[H * 8];

int main(void) {
    HDC screen = GetDC(NULL);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } q;
    DWORD seed = 12345;
    int i, n = 0;
    HBITMAP bm;
    /* A grid of every 16th level per channel (with 255), then pseudo-random colours. */
    static const int levels[] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 255};
    int r, g, b;
    for (r = 0; r < 16; r++)
        for (g = 0; g < 16; g++)
            for (b = 0; b < 16; b++) px[n++] = (levels[r] << 16) | (levels[g] << 8) | levels[b];
    while (n < W * H) {
        seed = seed * 1103515245u + 12345u;
        px[n++] = (seed >> 8) & 0xFFFFFF;
    }

    bm = CreateCompatibleBitmap(screen, W, H);
    memset(&q, 0, sizeof q);
    q.h.biSize = 40;
    q.h.biWidth = W;
    q.h.biHeight = -H;
    q.h.biPlanes = 1;
    q.h.biBitCount = 32;
    SetDIBits(screen, bm, 0, H, px, (BITMAPINFO *)&q, DIB_RGB_COLORS);
    q.h.biBitCount = 8;
    printf("get8=%d\n", GetDIBits(screen, bm, 0, H, out8, (BITMAPINFO *)&q, DIB_RGB_COLORS));
    memset(&q, 0, sizeof q);
    q.h.biSize = 40;
    q.h.biWidth = W;
    q.h.biHeight = -H;
    q.h.biPlanes = 1;
    q.h.biBitCount = 4;
    printf("get4=%d\n", GetDIBits(screen, bm, 0, H, out4, (BITMAPINFO *)&q, DIB_RGB_COLORS));
    memset(&q, 0, sizeof q);
    q.h.biSize = 40;
    q.h.biWidth = W;
    q.h.biHeight = -H;
    q.h.biPlanes = 1;
    q.h.biBitCount = 1;
    printf("get1=%d\n", GetDIBits(screen, bm, 0, H, out1, (BITMAPINFO *)&q, DIB_RGB_COLORS));
    for (i = 0; i < W * H; i++)
        printf("%06lx %d %d %d\n", px[i], out8[i], (out4[i / 2] >> (i % 2 ? 0 : 4)) & 15,
               (out1[i / 8] >> (7 - i % 8)) & 1);
    return 0;
}
