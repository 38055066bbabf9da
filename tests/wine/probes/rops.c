/* The fourth byte of 32-bit device-bitmap pixels after the raster operations: fills by
   PatBlt and copies by BitBlt, read back with GetDIBits at 32 bits. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static HDC screen, mem, src;
static HBITMAP dst_bm, src_bm;

static void set(HBITMAP bm, DWORD pixel) {
    BITMAPINFOHEADER h = {40, 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetDIBits(screen, bm, 0, 1, &pixel, (BITMAPINFO *)&h, DIB_RGB_COLORS);
}
static DWORD get(HBITMAP bm) {
    BITMAPINFOHEADER h = {40, 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DWORD pixel = 0xCDCDCDCD;
    SelectObject(mem, GetStockObject(NULL_BRUSH));
    GetDIBits(screen, bm, 0, 1, &pixel, (BITMAPINFO *)&h, DIB_RGB_COLORS);
    return pixel;
}

int main(void) {
    static const struct {
        const char *name;
        DWORD rop;
        int source;
    } ops[] = {
        {"WHITENESS", WHITENESS, 0},   {"BLACKNESS", BLACKNESS, 0},   {"DSTINVERT", DSTINVERT, 0},
        {"PATCOPY", PATCOPY, 0},       {"PATINVERT", PATINVERT, 0},   {"SRCCOPY", SRCCOPY, 1},
        {"NOTSRCCOPY", NOTSRCCOPY, 1}, {"SRCINVERT", SRCINVERT, 1},   {"SRCAND", SRCAND, 1},
        {"SRCPAINT", SRCPAINT, 1},     {"MERGEPAINT", MERGEPAINT, 1},
    };
    unsigned i;
    screen = GetDC(NULL);
    mem = CreateCompatibleDC(screen);
    src = CreateCompatibleDC(screen);
    dst_bm = CreateCompatibleBitmap(screen, 1, 1);
    src_bm = CreateCompatibleBitmap(screen, 1, 1);
    for (i = 0; i < sizeof ops / sizeof *ops; i++) {
        HGDIOBJ o1, o2, ob;
        DWORD before, after;
        BOOL r;
        set(dst_bm, 0x40102030);
        set(src_bm, 0x80A0B0C0);
        o1 = SelectObject(mem, dst_bm);
        o2 = SelectObject(src, src_bm);
        ob = SelectObject(mem, CreateSolidBrush(RGB(0x11, 0x22, 0x33)));
        r = ops[i].source ? BitBlt(mem, 0, 0, 1, 1, src, 0, 0, ops[i].rop) : PatBlt(mem, 0, 0, 1, 1, ops[i].rop);
        DeleteObject(SelectObject(mem, ob));
        SelectObject(mem, o1);
        SelectObject(src, o2);
        before = 0x40102030;
        after = get(dst_bm);
        printf("%-11s dst=%08lx src=80a0b0c0 brush=00112233 -> %d %08lx\n", ops[i].name, before, r, after);
    }
    /* StretchBlt shrinking with BLACKONWHITE (AND-combining) and COLORONCOLOR */
    {
        HBITMAP wide = CreateCompatibleBitmap(screen, 2, 1);
        DWORD two[2] = {0x80F00FCC, 0x400FF0CC};
        BITMAPINFOHEADER h = {40, 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        int mode;
        SetDIBits(screen, wide, 0, 1, two, (BITMAPINFO *)&h, DIB_RGB_COLORS);
        for (mode = 1; mode <= 3; mode++) {
            HGDIOBJ o1 = SelectObject(mem, dst_bm), o2 = SelectObject(src, wide);
            SetStretchBltMode(mem, mode);
            StretchBlt(mem, 0, 0, 1, 1, src, 0, 0, 2, 1, SRCCOPY);
            SelectObject(mem, o1);
            SelectObject(src, o2);
            printf("StretchBlt 2->1 mode %d of 80f00fcc 400ff0cc -> %08lx\n", mode, get(dst_bm));
        }
    }
    return 0;
}
