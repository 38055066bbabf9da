/* What the platform reads and writes where the toolkit was wrong: StretchDIBits of a
   top-down DIB with the source height negative and positive, a DIB whose biClrUsed is
   below 2^bits with its bits right after those entries, and the bytes of the colour
   table GetDIBits writes with DIB_PAL_COLORS. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static HDC screen, mem;

static void row(const char *label, int width) {
    int x;
    printf("%s", label);
    for (x = 0; x < width; x++) printf(" %06lx", (unsigned long)GetPixel(mem, x, 0));
    printf("\n");
}

int main(void) {
    HBITMAP canvas;
    HGDIOBJ old;
    screen = GetDC(NULL);
    mem = CreateCompatibleDC(screen);
    canvas = CreateCompatibleBitmap(screen, 8, 4);
    old = SelectObject(mem, canvas);

    { /* 8 x 4 top-down 24-bit: row y is grey 0x40 * y, column x adds red 0x10 * x */
        struct {
            BITMAPINFOHEADER h;
            BYTE bits[4][24];
        } dib;
        int x, y, sh;
        memset(&dib, 0, sizeof dib);
        dib.h.biSize = 40, dib.h.biWidth = 8, dib.h.biHeight = -4, dib.h.biPlanes = 1, dib.h.biBitCount = 24;
        for (y = 0; y < 4; y++)
            for (x = 0; x < 8; x++) {
                dib.bits[y][3 * x] = (BYTE)(0x40 * y);
                dib.bits[y][3 * x + 1] = (BYTE)(0x40 * y);
                dib.bits[y][3 * x + 2] = (BYTE)(0x40 * y + 0x10 * x);
            }
        for (sh = -4; sh <= 4; sh += 8) {
            int lines;
            PatBlt(mem, 0, 0, 8, 4, WHITENESS);
            lines =
                StretchDIBits(mem, 0, 0, 8, 4, 0, 0, 8, sh, dib.bits, (BITMAPINFO *)&dib.h, DIB_RGB_COLORS, SRCCOPY);
            printf("top-down 8x4, source 0,0 8x%d -> %d\n", sh, lines);
            for (y = 0; y < 4; y++) {
                char label[16];
                sprintf(label, "  y%d", y);
                printf("%s", label);
                for (x = 0; x < 8; x += 7) printf(" %06lx", (unsigned long)GetPixel(mem, x, y));
                printf("\n");
            }
        }
    }

    { /* 8-bit 4 x 1 with biClrUsed 4: 40 + 16 + 4 bytes, the bits right after entry 3 */
        BYTE block[60];
        BITMAPINFOHEADER h = {40, 4, 1, 1, 8, BI_RGB, 4, 0, 0, 4, 0};
        static const BYTE table[16] = {0x10, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0x30, 0, 0x40, 0x40, 0x40, 0};
        static const BYTE bits[4] = {3, 2, 1, 0};
        HBITMAP ddb;
        int lines;
        memcpy(block, &h, 40);
        memcpy(block + 40, table, 16);
        memcpy(block + 56, bits, 4);
        ddb = CreateDIBitmap(screen, &h, CBM_INIT, block + 56, (BITMAPINFO *)block, DIB_RGB_COLORS);
        printf("biClrUsed 4, 60-byte block: CreateDIBitmap %s\n", ddb ? "made" : "null");
        if (ddb) {
            HDC other = CreateCompatibleDC(screen);
            HGDIOBJ o = SelectObject(other, ddb);
            int x;
            printf(" ");
            for (x = 0; x < 4; x++) printf(" %06lx", (unsigned long)GetPixel(other, x, 0));
            printf("\n");
            SelectObject(other, o);
            DeleteDC(other);
            DeleteObject(ddb);
        }
        PatBlt(mem, 0, 0, 8, 4, WHITENESS);
        lines = StretchDIBits(mem, 0, 0, 4, 1, 0, 0, 4, 1, block + 56, (BITMAPINFO *)block, DIB_RGB_COLORS, SRCCOPY);
        printf("biClrUsed 4, StretchDIBits -> %d\n", lines);
        row(" ", 4);
    }

    { /* GetDIBits with DIB_PAL_COLORS into a table space of 4 bytes per entry filled with a5 */
        int bits;
        for (bits = 1; bits <= 8; bits = bits == 1 ? 4 : 8) {
            BYTE info[40 + 1024];
            BYTE pixels[64];
            BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)info;
            int entries = 1 << bits, i, written = 0, r1, r2;
            memset(info, 0xA5, sizeof info);
            memset(h, 0, 40);
            h->biSize = 40, h->biWidth = 4, h->biHeight = 2, h->biPlanes = 1, h->biBitCount = (WORD)bits;
            r1 = GetDIBits(mem, canvas, 0, 2, NULL, (BITMAPINFO *)info, DIB_PAL_COLORS);
            r2 = GetDIBits(mem, canvas, 0, 2, pixels, (BITMAPINFO *)info, DIB_PAL_COLORS);
            for (i = 0; i < 4 * entries; i++)
                if (info[40 + i] != 0xA5) written = i + 1;
            printf("GetDIBits %d bits DIB_PAL_COLORS -> %d %d: table bytes written 0..%d of %d, first words", bits, r1,
                   r2, written - 1, 4 * entries);
            for (i = 0; i < 4; i++) printf(" %u", ((WORD *)(info + 40))[i]);
            printf(", byte %d: %02x\n", 2 * entries, info[40 + 2 * entries]);
            if (bits == 8) break;
        }
    }
    SelectObject(mem, old);
    DeleteObject(canvas);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    return 0;
}
