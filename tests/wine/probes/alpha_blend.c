/* AlphaBlend with a constant alpha and no per-pixel alpha, between 32-bit bitmaps of
   the screen's format: the red channel of every source level 0 to 255 blended over
   black at every alpha, over 404040 and over white at every 15th alpha; then the
   answers (and errors, set to 0xdeadbeef before) for faulty calls: a stretch, a source
   or destination of no or negative size, a source past its bitmap, other BlendOp and
   BlendFlags values, AC_SRC_ALPHA, a null DC. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

static HDC screen, src, dst;
static HBITMAP srcbm, dstbm;

static void Fill(HDC dc, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r = {0, 0, 256, 2};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

static BOOL Blend(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, BYTE op, BYTE flags, BYTE alpha,
                  BYTE format, HDC to) {
    BLENDFUNCTION bf;
    bf.BlendOp = op;
    bf.BlendFlags = flags;
    bf.SourceConstantAlpha = alpha;
    bf.AlphaFormat = format;
    return AlphaBlend(to, dx, dy, dw, dh, src, sx, sy, sw, sh, bf);
}

static void Row(const char *label, int alpha, COLORREF under) {
    int x;
    Fill(dst, under);
    Blend(0, 0, 256, 1, 0, 0, 256, 1, AC_SRC_OVER, 0, (BYTE)alpha, 0, dst);
    printf("%s alpha %3d:", label, alpha);
    for (x = 0; x < 256; x++) printf("%s%02x", x % 32 ? "" : " ", (unsigned)GetRValue(GetPixel(dst, x, 0)));
    printf("\n");
}

static void Fault(const char *what, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, BYTE op, BYTE flags,
                  BYTE format, HDC to) {
    BOOL r;
    DWORD e;
    Fill(dst, RGB(0x40, 0x40, 0x40));
    SetLastError(0xdeadbeef);
    r = Blend(dx, dy, dw, dh, sx, sy, sw, sh, op, flags, 128, format, to);
    e = GetLastError();
    printf("%-44s -> %d error %lx: %06lx %06lx\n", what, r, (unsigned long)e, (unsigned long)GetPixel(dst, 0, 0),
           (unsigned long)GetPixel(dst, 1, 0));
}

int main(void) {
    int x, a;
    screen = GetDC(NULL);
    src = CreateCompatibleDC(screen);
    dst = CreateCompatibleDC(screen);
    srcbm = CreateCompatibleBitmap(screen, 256, 2);
    dstbm = CreateCompatibleBitmap(screen, 256, 2);
    SelectObject(src, srcbm);
    SelectObject(dst, dstbm);
    for (x = 0; x < 256; x++) {
        SetPixel(src, x, 0, RGB(x, 255 - x, (x * 7) & 255));
        SetPixel(src, x, 1, RGB(x, 255 - x, (x * 7) & 255));
    }
    for (a = 0; a < 256; a++) Row("over 000000", a, RGB(0, 0, 0));
    for (a = 0; a < 256; a += 15) Row("over 404040", a, RGB(0x40, 0x40, 0x40));
    for (a = 0; a < 256; a += 15) Row("over ffffff", a, RGB(255, 255, 255));
    {
        /* The other channels of one pixel: green 255 - x and blue 7x. */
        Fill(dst, RGB(0, 0, 0));
        Blend(0, 0, 256, 1, 0, 0, 256, 1, AC_SRC_OVER, 0, 100, 0, dst);
        printf("alpha 100, whole pixels:");
        for (x = 0; x < 256; x += 17) printf(" %06lx", (unsigned long)GetPixel(dst, x, 0));
        printf("\n");
    }
    Fault("own size 2x1", 0, 0, 2, 1, 0, 0, 2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("stretch 1x1 onto 2x1", 0, 0, 2, 1, 0, 0, 1, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("shrink 4x1 onto 2x1", 0, 0, 2, 1, 0, 0, 4, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("destination width 0", 0, 0, 0, 1, 0, 0, 2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("destination width -2", 2, 0, -2, 1, 0, 0, 2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("source width -2", 0, 0, 2, 1, 2, 0, -2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("source height 0", 0, 0, 2, 1, 0, 0, 2, 0, AC_SRC_OVER, 0, 0, dst);
    Fault("source x -1", 0, 0, 2, 1, -1, 0, 2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("source past the right edge", 0, 0, 2, 1, 255, 0, 2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("source past the bottom", 0, 0, 2, 1, 0, 1, 2, 2, AC_SRC_OVER, 0, 0, dst);
    Fault("destination x -1", -1, 0, 2, 1, 0, 0, 2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("destination past the right edge", 255, 0, 2, 1, 0, 0, 2, 1, AC_SRC_OVER, 0, 0, dst);
    Fault("BlendOp 1", 0, 0, 2, 1, 0, 0, 2, 1, 1, 0, 0, dst);
    Fault("BlendFlags 1", 0, 0, 2, 1, 0, 0, 2, 1, AC_SRC_OVER, 1, 0, dst);
    Fault("AlphaFormat 2", 0, 0, 2, 1, 0, 0, 2, 1, AC_SRC_OVER, 0, 2, dst);
    Fault("null destination DC", 0, 0, 2, 1, 0, 0, 2, 1, AC_SRC_OVER, 0, 0, NULL);
    return 0;
}
