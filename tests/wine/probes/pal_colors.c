/* DIB_PAL_COLORS with a realised palette shorter than the index table: the colours
   StretchDIBits, CreateDIBitmap and SetDIBits give indices past the palette's end; and
   what GetDIBits writes with DIB_PAL_COLORS (the index table and each pixel's index) for
   palettes of several lengths at 1, 4 and 8 bits, beside its DIB_RGB_COLORS answer. */
/* replay: no, 7 of its 23 cases give DIB_PAL_COLORS indices past the colour table's length inside a longer palette:
 * Wine takes them modulo the table's length, the layer as the palette's own entry, as documented */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static HDC screen;

static HPALETTE make_palette(int n, const COLORREF *colours) {
    struct {
        WORD version, count;
        PALETTEENTRY entries[16];
    } lp;
    int i;
    lp.version = 0x300;
    lp.count = (WORD)n;
    for (i = 0; i < n; i++) {
        lp.entries[i].peRed = GetRValue(colours[i]);
        lp.entries[i].peGreen = GetGValue(colours[i]);
        lp.entries[i].peBlue = GetBValue(colours[i]);
        lp.entries[i].peFlags = 0;
    }
    return CreatePalette((LOGPALETTE *)&lp);
}

int main(void) {
    static const COLORREF rgb3[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    static const COLORREF five[5] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 255), RGB(0, 255, 0), RGB(0, 0, 255)};
    static const COLORREF two[2] = {RGB(255, 255, 255), RGB(0, 0, 0)};
    static const COLORREF one[1] = {RGB(0x12, 0x34, 0x56)};
    static const struct {
        const char *name;
        int n;
        const COLORREF *colours;
    } palettes[] = {{"{ff0000 00ff00 0000ff}", 3, rgb3},
                    {"{000000 ff0000 ffffff 00ff00 0000ff}", 5, five},
                    {"{ffffff 000000}", 2, two},
                    {"{123456}", 1, one},
                    {"default", 0, NULL}};
    unsigned p;
    HDC mem;
    HBITMAP canvas;
    screen = GetDC(NULL);
    mem = CreateCompatibleDC(screen);
    canvas = CreateCompatibleBitmap(screen, 8, 1);
    SelectObject(mem, canvas);

    printf("8x1 DIBs of pixels 0..7 (1 bit: 0 1 0 1 ...) drawn with DIB_PAL_COLORS (pixel colours as COLORREF)\n");
    {
        static const WORD low[16] = {0, 1, 2, 3, 4, 7, 255, 65535, 5, 6, 8, 9, 10, 11, 12, 13};
        static const WORD high[16] = {255, 65535, 20, 21, 39, 40, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5};
        static const WORD past[4] = {3, 0, 2, 4};
        static const struct {
            int palette, bits;
            DWORD used;
            const WORD *table;
        } cases[] = {{0, 8, 8, low},  {1, 8, 8, low},    {2, 8, 8, low},      {3, 8, 8, low},
                     {4, 8, 8, low},  {4, 8, 16, high},  {4, 8, 256, high},   {4, 8, 0, high},
                     {4, 4, 0, high}, {4, 4, 300, high}, {4, 4, 12, high},    {0, 4, 0, high},
                     {0, 1, 0, past}, {4, 1, 0, past},   {0, 1, 0, past + 2}, {4, 1, 0, past + 2}};
        unsigned c;
        for (c = 0; c < sizeof cases / sizeof *cases; c++) {
            struct {
                BITMAPINFOHEADER h;
                WORD table[256];
            } dib;
            BYTE pixels[8];
            int n = palettes[cases[c].palette].n, i, r, entries;
            HPALETTE pal =
                n ? make_palette(n, palettes[cases[c].palette].colours) : (HPALETTE)GetStockObject(DEFAULT_PALETTE);
            HPALETTE old = SelectPalette(mem, pal, FALSE);
            HBITMAP ddb;
            RealizePalette(mem);
            memset(&dib, 0, sizeof dib);
            dib.h.biSize = 40, dib.h.biWidth = 8, dib.h.biHeight = 1, dib.h.biPlanes = 1;
            dib.h.biBitCount = (WORD)cases[c].bits, dib.h.biClrUsed = cases[c].used;
            entries = cases[c].bits == 1 ? 2 : cases[c].bits == 4 ? 16 : 16;
            memcpy(dib.table, cases[c].table, 2 * entries);
            memset(pixels, 0, sizeof pixels);
            if (cases[c].bits == 8)
                for (i = 0; i < 8; i++) pixels[i] = (BYTE)i;
            else if (cases[c].bits == 4)
                pixels[0] = 0x01, pixels[1] = 0x23, pixels[2] = 0x45, pixels[3] = 0x67;
            else
                pixels[0] = 0x55;
            printf("palette %s, %d bits, biClrUsed %lu, table", palettes[cases[c].palette].name, cases[c].bits,
                   (unsigned long)cases[c].used);
            for (i = 0; i < (cases[c].bits == 1 ? 2 : 8); i++) printf(" %u", cases[c].table[i]);
            printf("\n");
            PatBlt(mem, 0, 0, 8, 1, WHITENESS);
            r = StretchDIBits(mem, 0, 0, 8, 1, 0, 0, 8, 1, pixels, (BITMAPINFO *)&dib, DIB_PAL_COLORS, SRCCOPY);
            printf("  StretchDIBits -> %d:", r);
            for (i = 0; i < 8; i++) printf(" %06lx", (unsigned long)GetPixel(mem, i, 0));
            printf("\n");
            ddb = CreateDIBitmap(mem, &dib.h, CBM_INIT, pixels, (BITMAPINFO *)&dib, DIB_PAL_COLORS);
            if (ddb) {
                HDC other = CreateCompatibleDC(screen);
                HGDIOBJ o = SelectObject(other, ddb);
                printf("  CreateDIBitmap:");
                for (i = 0; i < 8; i++) printf(" %06lx", (unsigned long)GetPixel(other, i, 0));
                printf("\n");
                SelectObject(other, o);
                DeleteDC(other);
                DeleteObject(ddb);
            }
            {
                HBITMAP target = CreateCompatibleBitmap(screen, 8, 1);
                HDC other = CreateCompatibleDC(screen);
                HGDIOBJ o;
                r = SetDIBits(mem, target, 0, 1, pixels, (BITMAPINFO *)&dib, DIB_PAL_COLORS);
                o = SelectObject(other, target);
                printf("  SetDIBits -> %d:", r);
                for (i = 0; i < 8; i++) printf(" %06lx", (unsigned long)GetPixel(other, i, 0));
                printf("\n");
                SelectObject(other, o);
                DeleteDC(other);
                DeleteObject(target);
            }
            SelectPalette(mem, old, FALSE);
            if (n) DeleteObject(pal);
        }
    }

    {
        static const COLORREF px[8] = {RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 255, 0),
                                       RGB(0, 0, 255), RGB(128, 128, 128), RGB(255, 255, 0), RGB(0x40, 0x40, 0x40)};
        int i;
        for (i = 0; i < 8; i++) SetPixel(mem, i, 0, px[i]);
        printf("GetDIBits of an 8x1 bitmap 000000 ffffff ff0000 00ff00 0000ff 808080 ffff00 404040 (0xRRGGBB)\n");
        for (p = 0; p < sizeof palettes / sizeof *palettes; p++) {
            HPALETTE pal = palettes[p].n ? make_palette(palettes[p].n, palettes[p].colours)
                                         : (HPALETTE)GetStockObject(DEFAULT_PALETTE);
            HPALETTE old = SelectPalette(mem, pal, FALSE);
            int bits;
            RealizePalette(mem);
            printf("palette %s\n", palettes[p].name);
            for (bits = 1; bits <= 8; bits = bits == 1 ? 4 : bits == 4 ? 8 : 9) {
                int usage;
                for (usage = DIB_RGB_COLORS; usage <= DIB_PAL_COLORS; usage++) {
                    struct {
                        BITMAPINFOHEADER h;
                        RGBQUAD table[256];
                    } info;
                    BYTE out[8];
                    int r, k;
                    memset(&info, 0, sizeof info);
                    memset(out, 0, sizeof out);
                    info.h.biSize = 40, info.h.biWidth = 8, info.h.biHeight = 1, info.h.biPlanes = 1;
                    info.h.biBitCount = (WORD)bits;
                    SelectObject(mem, GetStockObject(NULL_BRUSH));
                    r = GetDIBits(mem, canvas, 0, 1, out, (BITMAPINFO *)&info, usage);
                    printf("  %d bits %s -> %d: table", bits, usage ? "DIB_PAL_COLORS" : "DIB_RGB_COLORS", r);
                    for (k = 0; k < 6; k++) {
                        if (usage)
                            printf(" %u", ((WORD *)info.table)[k]);
                        else
                            printf(" %02x%02x%02x", info.table[k].rgbRed, info.table[k].rgbGreen,
                                   info.table[k].rgbBlue);
                    }
                    printf("; indices");
                    for (k = 0; k < 8; k++) {
                        unsigned v = bits == 8   ? out[k]
                                     : bits == 4 ? (out[k / 2] >> (k % 2 ? 0 : 4)) & 15
                                                 : (out[0] >> (7 - k)) & 1;
                        printf(" %u", v);
                    }
                    printf("\n");
                }
            }
            SelectPalette(mem, old, FALSE);
            if (palettes[p].n) DeleteObject(pal);
        }
    }
    DeleteDC(mem);
    DeleteObject(canvas);
    ReleaseDC(NULL, screen);
    return 0;
}
