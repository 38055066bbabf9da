/* Which palette index GetDIBits writes at 8 and 4 bits with DIB_PAL_COLORS for pixels
   near two of a realised palette's entries: whether the colour is matched as it is, or
   first cut to five bits a channel as an 8-bit DIB_RGB_COLORS capture cuts it; from a
   screen-compatible bitmap, and the black and white of a 1-bit bitmap. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static const COLORREF pixels[] = {RGB(7, 7, 7), RGB(0, 0, 0), RGB(1, 1, 1), RGB(3, 3, 3),
                                      RGB(12, 12, 12), RGB(100, 100, 100), RGB(255, 255, 255), RGB(250, 0, 0)};
    static const COLORREF entries[][4] = {
        {RGB(10, 10, 10), RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0)},
        {RGB(1, 1, 1), RGB(0, 0, 0), RGB(5, 5, 5), RGB(248, 0, 0)},
        {RGB(4, 4, 4), RGB(12, 12, 12), RGB(101, 101, 101), RGB(252, 4, 4)},
    };
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 8, 1), mono = CreateBitmap(8, 1, 1, 1, NULL);
    unsigned p, i, m;
    int bits;
    HGDIOBJ old = SelectObject(mem, bm);
    for (i = 0; i < 8; i++) SetPixel(mem, (int)i, 0, pixels[i]);
    SelectObject(mem, mono);
    for (i = 0; i < 8; i++) SetPixel(mem, (int)i, 0, i % 3 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    SelectObject(mem, old);
    for (m = 0; m < 2; m++)
    for (p = 0; p < 3; p++)
        for (bits = 4; bits <= 8; bits += 4) {
            struct {
                WORD version, count;
                PALETTEENTRY e[4];
            } lp = {0x300, 4, {{0}}};
            struct {
                BITMAPINFOHEADER h;
                WORD idx[256];
            } info;
            BYTE out[8];
            HPALETTE pal, was;
            for (i = 0; i < 4; i++) {
                lp.e[i].peRed = GetRValue(entries[p][i]);
                lp.e[i].peGreen = GetGValue(entries[p][i]);
                lp.e[i].peBlue = GetBValue(entries[p][i]);
            }
            pal = CreatePalette((LOGPALETTE *)&lp);
            was = SelectPalette(screen, pal, FALSE);
            RealizePalette(screen);
            memset(&info, 0, sizeof info);
            info.h.biSize = 40;
            info.h.biWidth = 8;
            info.h.biHeight = 1;
            info.h.biPlanes = 1;
            info.h.biBitCount = (WORD)bits;
            memset(out, 0xEE, sizeof out);
            GetDIBits(screen, m ? mono : bm, 0, 1, out, (BITMAPINFO *)&info, DIB_PAL_COLORS);
            printf("%s palette %u, %d bits:", m ? "1-bit " : "colour", p, bits);
            for (i = 0; i < 8; i++)
                printf(" %06lx:%d", (unsigned long)(m ? (i % 3 ? 0 : 0xFFFFFF) : pixels[i]),
                       bits == 8 ? out[i] : (out[i / 2] >> (i % 2 ? 0 : 4)) & 15);
            printf("\n");
            SelectPalette(screen, was, FALSE);
            DeleteObject(pal);
        }
    return 0;
}
