/* AlphaBlend beyond a constant alpha at own size: with per-pixel alpha (AC_SRC_ALPHA)
   one pixel of every channel value s and alpha a (premultiplied and not) over
   destinations d of several values and fourth bytes, at several constant alphas, as the
   whole 32-bit result; then which source pixel each destination pixel shows when a row
   of 1 to 8 pixels is stretched or shrunk onto 1 to 12, from the start and from inside
   the row, and the same down a column. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

static HDC screen, src, dst;
static HBITMAP srcbm, dstbm;

static void Put(HBITMAP bm, int w, int h, const DWORD *pixels) {
    BITMAPINFOHEADER bi = {sizeof bi, 0, 0, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bi.biWidth = w;
    bi.biHeight = -h;
    SetDIBits(screen, bm, 0, h, pixels, (BITMAPINFO *)&bi, DIB_RGB_COLORS);
}

static DWORD Get(HBITMAP bm, int x, int y, int w, int h) {
    static DWORD pixels[64 * 64];
    BITMAPINFOHEADER bi = {sizeof bi, 0, 0, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bi.biWidth = w;
    bi.biHeight = -h;
    GetDIBits(screen, bm, 0, h, pixels, (BITMAPINFO *)&bi, DIB_RGB_COLORS);
    return pixels[y * w + x];
}

static BOOL Blend(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, BYTE constant, BYTE format) {
    BLENDFUNCTION bf;
    bf.BlendOp = AC_SRC_OVER;
    bf.BlendFlags = 0;
    bf.SourceConstantAlpha = constant;
    bf.AlphaFormat = format;
    return AlphaBlend(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, bf);
}

int main(void) {
    static const int alphas[] = {0, 1, 2, 15, 16, 17, 64, 100, 127, 128, 129, 200, 254, 255};
    static const int dests[] = {0x00, 0x40, 0x80, 0xC3, 0xFF};
    static const int dest_alphas[] = {0x00, 0x80, 0xFF};
    static const int constants[] = {255, 200, 128, 1, 0};
    int ai, di, ci, k, n, d, from;
    screen = GetDC(NULL);
    src = CreateCompatibleDC(screen);
    dst = CreateCompatibleDC(screen);
    srcbm = CreateCompatibleBitmap(screen, 64, 64);
    dstbm = CreateCompatibleBitmap(screen, 64, 64);
    SelectObject(src, srcbm);
    SelectObject(dst, dstbm);
    for (ai = 0; ai < (int)(sizeof alphas / sizeof alphas[0]); ai++) {
        const int a = alphas[ai];
        const int values[] = {0, a / 3, a / 2, a, 255};
        for (k = 0; k < 5; k++) {
            const int s = values[k];
            for (di = 0; di < (int)(sizeof dests / sizeof dests[0]); di++) {
                for (ci = 0; ci < (int)(sizeof constants / sizeof constants[0]); ci++) {
                    const int da = dest_alphas[(ai + k + di + ci) % 3];
                    /* Blue s, green s/2, red 255 - s where the alpha allows it: channels apart. */
                    DWORD sp = (DWORD)a << 24 | (DWORD)(s / 2) << 8 | (DWORD)s;
                    DWORD dp = (DWORD)da << 24 | (DWORD)dests[di] << 16 | (DWORD)(255 - dests[di]) << 8 |
                               (DWORD)dests[di];
                    BOOL r;
                    Put(srcbm, 1, 1, &sp);
                    Put(dstbm, 1, 1, &dp);
                    r = Blend(0, 0, 1, 1, 0, 0, 1, 1, (BYTE)constants[ci], AC_SRC_ALPHA);
                    printf("perpixel src %08lx dst %08lx constant %3d -> %d %08lx\n", (unsigned long)sp,
                           (unsigned long)dp, constants[ci], r, (unsigned long)Get(dstbm, 0, 0, 1, 1));
                }
            }
        }
    }
    /* Constant alpha alone: what becomes of the destination's fourth byte. */
    for (ci = 0; ci < (int)(sizeof constants / sizeof constants[0]); ci++) {
        for (di = 0; di < 3; di++) {
            DWORD sp = 0x7F123456, dp = (DWORD)dest_alphas[di] << 24 | 0x00405060;
            BOOL r;
            Put(srcbm, 1, 1, &sp);
            Put(dstbm, 1, 1, &dp);
            r = Blend(0, 0, 1, 1, 0, 0, 1, 1, (BYTE)constants[ci], 0);
            printf("constant src %08lx dst %08lx constant %3d -> %d %08lx\n", (unsigned long)sp, (unsigned long)dp,
                   constants[ci], r, (unsigned long)Get(dstbm, 0, 0, 1, 1));
        }
    }
    for (n = 1; n <= 8; n++) {
        for (from = 0; from < 2 && from < n; from++) {
            for (d = 1; d <= 12; d++) {
                DWORD row[64], col[64];
                int x;
                for (x = 0; x < 64; x++) row[x] = (DWORD)(x < n ? x * 16 + 16 : 0);
                Put(srcbm, 64, 1, row);
                for (x = 0; x < 64; x++) row[x] = 0;
                Put(dstbm, 64, 1, row);
                Blend(0, 0, d, 1, from, 0, n - from, 1, 255, 0);
                printf("stretch row %d from %d onto %2d ->", n, from, d);
                for (x = 0; x < d; x++) {
                    DWORD v = Get(dstbm, x, 0, 64, 1) & 0xFF;
                    printf(" %d", v ? (int)(v / 16) - 1 : -1);
                }
                printf("\n");
                for (x = 0; x < 64; x++) col[x] = (DWORD)(x < n ? x * 16 + 16 : 0);
                Put(srcbm, 1, 64, col);
                for (x = 0; x < 64; x++) col[x] = 0;
                Put(dstbm, 1, 64, col);
                Blend(0, 0, 1, d, 0, from, 1, n - from, 255, 0);
                printf("stretch column %d from %d onto %2d ->", n, from, d);
                for (x = 0; x < d; x++) {
                    DWORD v = Get(dstbm, 0, x, 1, 64) & 0xFF;
                    printf(" %d", v ? (int)(v / 16) - 1 : -1);
                }
                printf("\n");
            }
        }
    }
    return 0;
}
