/* What HALFTONE draws on each canvas and with each raster operation: a 4 x 2 image onto
   7 x 3 of a 32-bit compatible bitmap with seven raster operations (the canvas filled
   with a brush, the brush then changed for MERGECOPY), after SetBrushOrgEx, onto 1-bit
   bitmaps (background white and grey) through both functions, a 1-bit source onto
   colour with text and background colours, a DIB section's fourth bytes stretched, at
   own size and under SRCINVERT, a top-down DIB read upwards and a bottom-up one, an RLE8
   stream with skipped pixels stretched and at own size, and the screen through a window
   DC and the screen DC. Lines print GetPixel's COLORREFs row by row ('/' between rows). */
/* replay: no, it draws into DIB sections and a window (CreateDIBSection, GdiFlush, CreateWindowA, SetBkColor,
 * SetTextColor), which the layer does not implement; gdi_halftone_test checks its answers */
#include <windows.h>
#include <stdio.h>
#include <string.h>
static DWORD img[4 * 2] = {0x000000, 0xffffff, 0x808080, 0x204060, 0xff0000, 0x00ff00, 0x0000ff, 0x123456};
static void dump(const char *name, HDC d, int w, int h) {
    int x, y;
    printf("%-34s:", name);
    for (y = 0; y < h; y++) {
        for (x = 0; x < w; x++) printf(" %06lx", (unsigned long)GetPixel(d, x, y));
        if (y + 1 < h) printf(" /");
    }
    printf("\n");
}
int main(void) {
    HDC screen = GetDC(NULL), s = CreateCompatibleDC(screen), d = CreateCompatibleDC(screen),
        m = CreateCompatibleDC(screen);
    HBITMAP bs = CreateCompatibleBitmap(screen, 4, 2), bd = CreateCompatibleBitmap(screen, 16, 8),
            bm = CreateBitmap(16, 8, 1, 1, NULL), bms = CreateBitmap(4, 2, 1, 1, NULL);
    BITMAPINFO bi;
    int r;
    DWORD *bits;
    HBITMAP sec;
    HDC sd = CreateCompatibleDC(screen);
    static const DWORD rops[] = {SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, MERGECOPY, NOTSRCCOPY, SRCERASE};
    static const char *ropn[] = {"SRCCOPY", "SRCINVERT", "SRCAND", "SRCPAINT", "MERGECOPY", "NOTSRCCOPY", "SRCERASE"};
    unsigned i;
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -2;
    SelectObject(s, bs);
    SetDIBits(s, bs, 0, 2, img, &bi, DIB_RGB_COLORS);
    SelectObject(d, bd);
    for (i = 0; i < sizeof rops / sizeof *rops; i++) {
        char n[64];
        SelectObject(d, CreateSolidBrush(RGB(0x30, 0x60, 0x90)));
        PatBlt(d, 0, 0, 16, 8, PATCOPY);
        PatBlt(d, 0, 0, 16, 8, PATCOPY);
        {
            HBRUSH b = CreateSolidBrush(RGB(0x55, 0xaa, 0x0f));
            SelectObject(d, b);
        }
        SetStretchBltMode(d, HALFTONE);
        StretchBlt(d, 0, 0, 7, 3, s, 0, 0, 4, 2, rops[i]);
        sprintf(n, "blt compat 4x2->7x3 %s", ropn[i]);
        dump(n, d, 7, 3);
    }
    /* brush origin */
    PatBlt(d, 0, 0, 16, 8, BLACKNESS);
    SetBrushOrgEx(d, 3, 5, NULL);
    StretchBlt(d, 0, 0, 7, 3, s, 0, 0, 4, 2, SRCCOPY);
    dump("blt brushorg 3,5", d, 7, 3);
    SetBrushOrgEx(d, 0, 0, NULL);
    /* mono destination */
    SelectObject(m, bm);
    SetStretchBltMode(m, HALFTONE);
    PatBlt(m, 0, 0, 16, 8, BLACKNESS);
    StretchBlt(m, 0, 0, 7, 3, s, 0, 0, 4, 2, SRCCOPY);
    dump("blt onto mono bk white", m, 7, 3);
    SetBkColor(m, RGB(0x80, 0x80, 0x80));
    PatBlt(m, 0, 0, 16, 8, BLACKNESS);
    StretchBlt(m, 0, 0, 7, 3, s, 0, 0, 4, 2, SRCCOPY);
    dump("blt onto mono bk 808080", m, 7, 3);
    SetBkColor(m, RGB(255, 255, 255));
    PatBlt(m, 0, 0, 16, 8, WHITENESS);
    r = StretchDIBits(m, 0, 0, 7, 3, 0, 0, 4, 2, img, &bi, DIB_RGB_COLORS, SRCCOPY);
    dump("dib onto mono", m, 7, 3);
    printf("ret %d\n", r);
    /* mono source onto colour */
    {
        HDC ms = CreateCompatibleDC(screen);
        SelectObject(ms, bms);
        PatBlt(ms, 0, 0, 4, 2, WHITENESS);
        SetPixel(ms, 0, 0, 0);
        SetPixel(ms, 2, 1, 0);
        SetTextColor(d, RGB(255, 0, 0));
        SetBkColor(d, RGB(0, 0, 255));
        PatBlt(d, 0, 0, 16, 8, BLACKNESS);
        StretchBlt(d, 0, 0, 7, 3, ms, 0, 0, 4, 2, SRCCOPY);
        dump("blt mono src text red bk blue", d, 7, 3);
        SetTextColor(d, 0);
        SetBkColor(d, RGB(255, 255, 255));
        PatBlt(m, 0, 0, 16, 8, BLACKNESS);
        StretchBlt(m, 0, 0, 7, 3, ms, 0, 0, 4, 2, SRCCOPY);
        dump("blt mono src onto mono", m, 7, 3);
    }
    /* dib section dest, alpha */
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -8;
    sec = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, (void **)&bits, 0, 0);
    SelectObject(sd, sec);
    SetStretchBltMode(sd, HALFTONE);
    {
        static DWORD a[4 * 2] = {0xff000000, 0x80ffffff, 0x10808080, 0x00204060,
                                 0xffff0000, 0x0000ff00, 0x400000ff, 0x12123456};
        bi.bmiHeader.biWidth = 4;
        bi.bmiHeader.biHeight = -2;
        memset(bits, 0x77, 16 * 8 * 4);
        GdiFlush();
        r = StretchDIBits(sd, 0, 0, 7, 3, 0, 0, 4, 2, a, &bi, DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        printf("dib alpha onto section ret %d:", r);
        for (i = 0; i < 7; i++) printf(" %08lx", (unsigned long)bits[i]);
        printf("\n");
        memset(bits, 0x77, 16 * 8 * 4);
        GdiFlush();
        StretchDIBits(sd, 0, 0, 4, 2, 0, 0, 4, 2, a, &bi, DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        printf("dib alpha own size:");
        for (i = 0; i < 4; i++) printf(" %08lx", (unsigned long)bits[i]);
        printf("\n");
        memset(bits, 0x77, 16 * 8 * 4);
        GdiFlush();
        StretchDIBits(sd, 0, 0, 7, 3, 0, 0, 4, 2, a, &bi, DIB_RGB_COLORS, SRCINVERT);
        GdiFlush();
        printf("dib alpha SRCINVERT:");
        for (i = 0; i < 7; i++) printf(" %08lx", (unsigned long)bits[i]);
        printf("\n");
    }
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -2;
    /* top-down sh<0 return */
    PatBlt(d, 0, 0, 16, 8, BLACKNESS);
    r = StretchDIBits(d, 0, 0, 7, 3, 0, 2, 4, -2, img, &bi, DIB_RGB_COLORS, SRCCOPY);
    dump("dib topdown sh<0", d, 7, 3);
    printf("ret %d\n", r);
    bi.bmiHeader.biHeight = 2;
    PatBlt(d, 0, 0, 16, 8, BLACKNESS);
    r = StretchDIBits(d, 0, 0, 7, 3, 0, 0, 4, 2, img, &bi, DIB_RGB_COLORS, SRCCOPY);
    dump("dib bottomup", d, 7, 3);
    printf("ret %d\n", r);
    /* RLE8 with skipped pixels: 4x2, row0: 2 px of idx1 then end of line; row1: delta */
    {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[3];
        } ri;
        static BYTE rle[] = {2, 1, 0, 0, 1, 2, 0, 2, 2, 0, 0, 1};
        memset(&ri, 0, sizeof ri);
        ri.h.biSize = 40;
        ri.h.biWidth = 4;
        ri.h.biHeight = 2;
        ri.h.biPlanes = 1;
        ri.h.biBitCount = 8;
        ri.h.biCompression = BI_RLE8;
        ri.h.biSizeImage = sizeof rle;
        ri.h.biClrUsed = 3;
        ri.c[0].rgbRed = 0x40;
        ri.c[1].rgbGreen = 0xff;
        ri.c[2].rgbBlue = 0xff;
        PatBlt(d, 0, 0, 16, 8, WHITENESS);
        r = StretchDIBits(d, 0, 0, 7, 3, 0, 0, 4, 2, rle, (BITMAPINFO *)&ri, DIB_RGB_COLORS, SRCCOPY);
        dump("rle8 7x3", d, 7, 3);
        printf("ret %d\n", r);
        PatBlt(d, 0, 0, 16, 8, WHITENESS);
        r = StretchDIBits(d, 0, 0, 4, 2, 0, 0, 4, 2, rle, (BITMAPINFO *)&ri, DIB_RGB_COLORS, SRCCOPY);
        dump("rle8 own", d, 4, 2);
        printf("ret %d\n", r);
        PatBlt(d, 0, 0, 16, 8, WHITENESS);
        r = StretchDIBits(d, 0, 0, 4, 2, 0, 0, 4, 2, rle, (BITMAPINFO *)&ri, DIB_RGB_COLORS, SRCINVERT);
        dump("rle8 own SRCINVERT", d, 4, 2);
        printf("ret %d\n", r);
    }
    /* screen DC */
    {
        HWND w = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 64, 64, 0, 0, 0, 0);
        HDC wd;
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        wd = GetDC(w);
        SetStretchBltMode(wd, HALFTONE);
        PatBlt(wd, 0, 0, 64, 64, BLACKNESS);
        StretchBlt(wd, 0, 0, 7, 3, s, 0, 0, 4, 2, SRCCOPY);
        GdiFlush();
        dump("screen window blt", wd, 7, 3);
        PatBlt(wd, 0, 0, 64, 64, BLACKNESS);
        bi.bmiHeader.biHeight = -2;
        StretchDIBits(wd, 0, 0, 7, 3, 0, 0, 4, 2, img, &bi, DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        dump("screen window dib", wd, 7, 3);
        PatBlt(wd, 0, 0, 64, 64, BLACKNESS);
        StretchBlt(wd, 0, 0, 7, 3, s, 0, 0, 4, 2, SRCINVERT);
        GdiFlush();
        dump("screen window blt SRCINVERT", wd, 7, 3);
        SetStretchBltMode(screen, HALFTONE);
        StretchBlt(screen, 100, 100, 7, 3, s, 0, 0, 4, 2, SRCCOPY);
        GdiFlush();
        dump("screen dc (window area)", wd, 7, 3);
    }
    PatBlt(d, 0, 0, 16, 8, BLACKNESS);
    StretchBlt(d, 0, 0, 7, 3, s, 0, 0, 4, 2, SRCCOPY);
    dump("blt compat ref", d, 7, 3);
    return 0;
}
