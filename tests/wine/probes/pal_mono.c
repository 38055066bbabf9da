/* Which bit each pixel of a paletted DIB becomes on a 1-bit bitmap (StretchDIBits,
   SRCCOPY, the default white background): 1-bit and 4-bit DIBs whose colour tables hold
   the background colour once, twice or not at all. Each line: the table's entries as
   0xRRGGBB for the indices drawn, then the bit each pixel became. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

static void Draw(HDC dc, int bits, const COLORREF *colors, int count, const BYTE *pixels, const char *what) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD q[16];
    } info = {{sizeof(BITMAPINFOHEADER), 8, 1, 1, (WORD)bits, BI_RGB, 0, 0, 0, (DWORD)count, 0}, {{0, 0, 0, 0}}};
    for (int i = 0; i < count; ++i) {
        RGBQUAD q = {GetBValue(colors[i]), GetGValue(colors[i]), GetRValue(colors[i]), 0};
        info.q[i] = q;
    }
    HBITMAP mono = CreateBitmap(8, 1, 1, 1, NULL);
    HGDIOBJ old = SelectObject(dc, mono);
    PatBlt(dc, 0, 0, 8, 1, BLACKNESS);
    StretchDIBits(dc, 0, 0, 8, 1, 0, 0, 8, 1, pixels, (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
    printf("%-26s", what);
    for (int x = 0; x < 8; ++x) {
        const int index = bits == 1 ? (pixels[0] >> (7 - x)) & 1 : (pixels[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        const COLORREF c = colors[index];
        printf(" %d=%02x%02x%02x:%d", index, GetRValue(c), GetGValue(c), GetBValue(c), GetPixel(dc, x, 0) ? 1 : 0);
    }
    printf("\n");
    SelectObject(dc, old);
    DeleteObject(mono);
}

int main(void) {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    static const BYTE one[4] = {0x0F}, four[4] = {0x01, 0x23, 0xEF, 0x10};
    static const COLORREF white_black[2] = {0xFFFFFF, 0}, black_white[2] = {0, 0xFFFFFF}, blacks[2] = {0, 0};
    COLORREF table[16];
    for (int i = 0; i < 16; ++i) table[i] = RGB(i * 16, i * 16, i * 16);
    Draw(dc, 1, white_black, 2, one, "1-bit white, black");
    Draw(dc, 1, black_white, 2, one, "1-bit black, white");
    Draw(dc, 1, blacks, 2, one, "1-bit black, black");
    table[0] = table[2] = 0xFFFFFF;
    Draw(dc, 4, table, 16, four, "4-bit white at 0 and 2");
    table[0] = 0, table[14] = 0xFFFFFF;
    Draw(dc, 4, table, 16, four, "4-bit white at 2 and 14");
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return 0;
}
