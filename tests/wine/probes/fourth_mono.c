/* How pixels with bits outside their colour turn into a 1-bit bitmap's bits, beside the
   same colours without them: 32-bit pixels whose fourth byte is not 0 through BitBlt and
   StretchBlt from a screen-compatible bitmap and StretchDIBits of a BI_RGB and of a
   BI_BITFIELDS (888) DIB, and 16-bit BI_RGB (5-5-5) pixels with their top bit set. The
   background colour is the default white: a pixel of that colour becomes 1, every other
   0. Each line: the source pixels (0xAARRGGBB or the 16-bit value) and the bit each
   became. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

static const DWORD pixels[8] = {0x00FFFFFF, 0xB4FFFFFF, 0xFFFFFFFF, 0x01FFFFFF,
                                0x00000000, 0xFF000000, 0x00808080, 0x80808080};

static const WORD pixels16[8] = {0x7FFF, 0xFFFF, 0x0000, 0x8000, 0x7BDE, 0xFBDE, 0x7C00, 0xFC00};

static void Print(HDC screen, const char *what, HBITMAP mono, int sixteen) {
    DWORD row = 0;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info = {{sizeof(BITMAPINFOHEADER), 8, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    GetDIBits(screen, mono, 0, 1, &row, (BITMAPINFO *)&info, DIB_RGB_COLORS);
    printf("%-28s", what);
    for (int i = 0; i < 8; ++i) {
        const int bit = (int)((row & 0xFF) >> (7 - i)) & 1;
        if (sixteen)
            printf(" %04x:%d", (unsigned)pixels16[i], bit);
        else
            printf(" %08lx:%d", (unsigned long)pixels[i], bit);
    }
    printf("\n");
}

int main(void) {
    HDC screen = GetDC(NULL);
    HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, 8, 1);
    struct {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } info = {{sizeof(BITMAPINFOHEADER), 8, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {0xFF0000, 0xFF00, 0xFF}};
    SetDIBits(screen, colour, 0, 1, pixels, (BITMAPINFO *)&info, DIB_RGB_COLORS);
    HGDIOBJ old_src = SelectObject(src, colour);
    static const char *const names[] = {"BitBlt", "StretchBlt 8 to 8", "StretchDIBits BI_RGB",
                                        "StretchDIBits BI_BITFIELDS", "StretchDIBits 16-bit BI_RGB"};
    for (int how = 0; how < 5; ++how) {
        HBITMAP mono = CreateBitmap(8, 1, 1, 1, NULL);
        HGDIOBJ old = SelectObject(dst, mono);
        PatBlt(dst, 0, 0, 8, 1, BLACKNESS);
        if (how == 0) BitBlt(dst, 0, 0, 8, 1, src, 0, 0, SRCCOPY);
        if (how == 1) StretchBlt(dst, 0, 0, 8, 1, src, 0, 0, 8, 1, SRCCOPY);
        info.h.biCompression = how == 3 ? BI_BITFIELDS : BI_RGB;
        info.h.biBitCount = how == 4 ? 16 : 32;
        if (how >= 2)
            StretchDIBits(dst, 0, 0, 8, 1, 0, 0, 8, 1, how == 4 ? (const void *)pixels16 : (const void *)pixels,
                          (BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
        SelectObject(dst, old);
        Print(screen, names[how], mono, how == 4);
        DeleteObject(mono);
    }
    SelectObject(src, old_src);
    DeleteObject(colour);
    DeleteDC(src);
    DeleteDC(dst);
    ReleaseDC(NULL, screen);
    return 0;
}
