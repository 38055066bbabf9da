/* PatBlt with raster operations that need a source, and with codes that are no raster
   operation the layer knows: its result, the error it leaves (set to 0xdeadbeef
   before) and what it draws on a 404040 colour bitmap and on a 1-bit one, with a
   112233 brush, beside the operations it takes. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>

int main(void) {
    static const struct {
        const char *name;
        DWORD rop;
    } ops[] = {{"PATCOPY", PATCOPY},
               {"DSTINVERT", DSTINVERT},
               {"SRCCOPY", SRCCOPY},
               {"SRCAND", SRCAND},
               {"SRCINVERT", SRCINVERT},
               {"SRCPAINT", SRCPAINT},
               {"SRCERASE", SRCERASE},
               {"NOTSRCCOPY", NOTSRCCOPY},
               {"NOTSRCERASE", NOTSRCERASE},
               {"MERGECOPY", MERGECOPY},
               {"MERGEPAINT", MERGEPAINT},
               {"0x00AA0029 (D)", 0x00AA0029},
               {"0x00A000C9 (DPa)", 0x00A000C9},
               {"0x00B8074A (PSDPxax)", 0x00B8074A},
               {"0x00CC0000", 0x00CC0000},
               {"0x12345678", 0x12345678}};
    HDC screen = GetDC(NULL), mem = CreateCompatibleDC(screen), mono = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, 2, 1), bw = CreateBitmap(2, 1, 1, 1, NULL);
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33)), black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    unsigned i;
    SelectObject(mem, colour);
    SelectObject(mono, bw);
    SelectObject(mem, brush);
    SelectObject(mono, black);
    for (i = 0; i < sizeof ops / sizeof *ops; i++) {
        BOOL r1, r2;
        DWORD e1, e2;
        SetPixel(mem, 0, 0, RGB(0x40, 0x40, 0x40));
        SetPixel(mem, 1, 0, RGB(0x40, 0x40, 0x40));
        PatBlt(mono, 0, 0, 2, 1, WHITENESS);
        SetLastError(0xdeadbeef);
        r1 = PatBlt(mem, 0, 0, 1, 1, ops[i].rop);
        e1 = GetLastError();
        SetLastError(0xdeadbeef);
        r2 = PatBlt(mono, 0, 0, 1, 1, ops[i].rop);
        e2 = GetLastError();
        printf("%-22s colour -> %d error %lx: %06lx %06lx; 1-bit (black brush) -> %d error %lx: %06lx %06lx\n",
               ops[i].name, r1, (unsigned long)e1, (unsigned long)GetPixel(mem, 0, 0),
               (unsigned long)GetPixel(mem, 1, 0), r2, (unsigned long)e2, (unsigned long)GetPixel(mono, 0, 0),
               (unsigned long)GetPixel(mono, 1, 0));
    }
    DeleteDC(mem);
    DeleteDC(mono);
    DeleteObject(colour);
    DeleteObject(bw);
    DeleteObject(brush);
    ReleaseDC(NULL, screen);
    return 0;
}
