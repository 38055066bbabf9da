/* What StretchDIBits answers, and draws, for a 3 x 2 DIB stored top-down and bottom-up,
   with each raster operation, in COLORONCOLOR, HALFTONE and BLACKONWHITE, for the whole
   image at its own size, enlarged, a part of its columns, shrunk across, mirrored, a source past
   the image, a source wholly off the image and an empty destination. The canvas is 8 x 6
   of a 32-bit bitmap, filled with 0x808080 under a brush of 0x3366CC before each draw;
   its pixels are printed as one hash. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static const DWORD rops[] = {SRCCOPY,   SRCPAINT,  SRCAND,     SRCINVERT, SRCERASE,  NOTSRCCOPY,
                             NOTSRCERASE, MERGECOPY, MERGEPAINT, PATCOPY,   PATPAINT,  PATINVERT,
                             DSTINVERT, BLACKNESS, WHITENESS};
static const char *rop_names[] = {"SRCCOPY",   "SRCPAINT",  "SRCAND",     "SRCINVERT", "SRCERASE",
                                  "NOTSRCCOPY", "NOTSRCERASE", "MERGECOPY", "MERGEPAINT", "PATCOPY",
                                  "PATPAINT",  "PATINVERT", "DSTINVERT",  "BLACKNESS", "WHITENESS"};
static const int modes[] = {COLORONCOLOR, HALFTONE, BLACKONWHITE};
static const char *mode_names[] = {"COLORONCOLOR", "HALFTONE", "BLACKONWHITE"};

struct shape {
    const char *name;
    int dx, dy, dw, dh, sx, sy, sw, sh;
};
static const struct shape shapes[] = {
    {"whole", 1, 1, 3, 2, 0, 0, 3, 2},      {"zoom", 0, 0, 6, 4, 0, 0, 3, 2},
    {"part", 1, 1, 4, 2, 1, 0, 2, 2},       {"shrink", 2, 2, 2, 2, 0, 0, 3, 2},
    {"mirror", 5, 1, -3, 2, 0, 0, 3, 2},    {"past", 0, 0, 8, 4, -1, 0, 4, 2},
    {"off", 0, 0, 3, 2, 5, 0, 3, 2},        {"empty", 1, 1, 0, 2, 0, 0, 3, 2},
};

int main(void) {
    HDC screen = GetDC(NULL), dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, CreateCompatibleBitmap(screen, 8, 6));
    HGDIOBJ old_brush = SelectObject(dc, CreateSolidBrush(RGB(0x33, 0x66, 0xCC)));
    static DWORD bits[6] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0F1E2D};
    BITMAPINFOHEADER info;
    int order, r, m, s, x, y;
    for (order = 0; order < 2; order++)
        for (m = 0; m < 3; m++)
            for (r = 0; r < 15; r++)
                for (s = 0; s < (int)(sizeof shapes / sizeof shapes[0]); s++) {
                    const struct shape *p = &shapes[s];
                    DWORD hash = 2166136261u;
                    int ret;
                    memset(&info, 0, sizeof info);
                    info.biSize = 40;
                    info.biWidth = 3;
                    info.biHeight = order ? -2 : 2;
                    info.biPlanes = 1;
                    info.biBitCount = 32;
                    {
                        HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
                        RECT all = {0, 0, 8, 6};
                        FillRect(dc, &all, grey);
                        DeleteObject(grey);
                    }
                    SetStretchBltMode(dc, modes[m]);
                    SetBrushOrgEx(dc, 0, 0, NULL);
                    ret = StretchDIBits(dc, p->dx, p->dy, p->dw, p->dh, p->sx, p->sy, p->sw, p->sh, bits,
                                        (BITMAPINFO *)&info, DIB_RGB_COLORS, rops[r]);
                    for (y = 0; y < 6; y++)
                        for (x = 0; x < 8; x++) hash = (hash ^ GetPixel(dc, x, y)) * 16777619u;
                    printf("%s %s %s %s -> %d: %08lx\n", order ? "topdown" : "bottomup", mode_names[m], rop_names[r],
                           p->name, ret, (unsigned long)hash);
                }
    DeleteObject(SelectObject(dc, old_brush));
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    return 0;
}
