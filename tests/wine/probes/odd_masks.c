/* How CreateDIBitmap and StretchDIBits decode 32- and 16-bit BI_BITFIELDS pixels whose
   masks have gaps or overlap: a row of pixels each holding one bit (pixel k = 1 << k),
   and the colour each one gives through GetDIBits at 32 bits and through StretchDIBits. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static const struct {
        int bits;
        DWORD m[3];
    } cases[] = {
        {32, {0x7A, 0x6C, 0x2}},                                          /* gaps and overlaps, from a fuzzed file */
        {32, {0xFF00FF, 0xFF00, 0xFF}},                                   /* red with a gap, overlapping blue */
        {32, {0xF0F000, 0xFF00, 0xFF}}, {32, {0xFF0000, 0xFFFF00, 0xFF}}, /* overlapping, contiguous */
        {16, {0xF00F, 0x0FF0, 0x000F}}, {16, {0xF800, 0x07E0, 0x001F}},   /* usual */
    };
    union {
        BITMAPINFO i;
        BYTE b[200];
    } info;
    static DWORD px[32];
    static WORD px16[32];
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    unsigned c;
    int k;
    SelectObject(mem, CreateCompatibleBitmap(screen, 32, 1));
    for (k = 0; k < 32; k++) px[k] = 1u << k, px16[k] = (WORD)(k < 16 ? 1u << k : 0);
    for (c = 0; c < sizeof cases / sizeof *cases; c++) {
        HBITMAP bm;
        int r, n = cases[c].bits;
        memset(&info, 0, sizeof info);
        info.i.bmiHeader.biSize = 40;
        info.i.bmiHeader.biWidth = n;
        info.i.bmiHeader.biHeight = 1;
        info.i.bmiHeader.biPlanes = 1;
        info.i.bmiHeader.biBitCount = (WORD)n;
        info.i.bmiHeader.biCompression = BI_BITFIELDS;
        memcpy(info.b + 40, cases[c].m, 12);
        SetLastError(0);
        bm = CreateDIBitmap(screen, &info.i.bmiHeader, CBM_INIT, n == 32 ? (void *)px : (void *)px16, &info.i,
                            DIB_RGB_COLORS);
        printf("b%d masks %lx %lx %lx: CreateDIBitmap %s (error %lu)\n", n, cases[c].m[0], cases[c].m[1], cases[c].m[2],
               bm ? "handle" : "NULL", GetLastError());
        if (bm) {
            struct {
                BITMAPINFOHEADER h;
            } q;
            DWORD out[32];
            memset(&q, 0, sizeof q);
            q.h.biSize = 40;
            q.h.biWidth = n;
            q.h.biHeight = 1;
            q.h.biPlanes = 1;
            q.h.biBitCount = 32;
            r = GetDIBits(screen, bm, 0, 1, out, (BITMAPINFO *)&q, DIB_RGB_COLORS);
            printf("  GetDIBits %d, bit k gives (0x00RRGGBB):", r);
            for (k = 0; k < n; k++) printf("%s%d:%06lx", k % 8 ? " " : "\n   ", k, out[k] & 0xFFFFFF);
            printf("\n");
            DeleteObject(bm);
        }
        PatBlt(mem, 0, 0, 32, 1, WHITENESS);
        SetLastError(0);
        r = StretchDIBits(mem, 0, 0, n, 1, 0, 0, n, 1, n == 32 ? (void *)px : (void *)px16, &info.i, DIB_RGB_COLORS,
                          SRCCOPY);
        printf("  StretchDIBits %d (error %lu), bit k gives (GetPixel 0x00BBGGRR):", r, GetLastError());
        for (k = 0; k < n; k++) printf("%s%d:%06lx", k % 8 ? " " : "\n   ", k, GetPixel(mem, k, 0));
        printf("\n");
    }
    return 0;
}
