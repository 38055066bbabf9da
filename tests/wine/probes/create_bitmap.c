/* CreateBitmap at every bit count: whether it makes a bitmap (and the error when not),
   what GetObject describes, whether a memory DC selects it, what GetDIBits reports for
   bit count 0, and the colours GetDIBits gives at 32 bits for the pixels it was given
   (4 and 8 bits: indices 0, 1, ...; 16 bits: 5-5-5 and 5-6-5 probes; 24 and 32 bits:
   bytes with a fourth byte), also after a BitBlt out of it where it can be selected. */
/* replay: no, every case prints the size GetObject gives a BITMAP, 24 bytes on the 32-bit platform and 32 natively (its
 * bits pointer); the rest of each case answers as recorded */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static HDC screen;

static void read32(HBITMAP bm, int width, const char *label) {
    struct {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } info;
    DWORD pixels[16];
    int i, r;
    memset(&info, 0, sizeof info);
    memset(pixels, 0xCD, sizeof pixels);
    info.h.biSize = 40, info.h.biWidth = width, info.h.biHeight = 1, info.h.biPlanes = 1, info.h.biBitCount = 32;
    r = GetDIBits(screen, bm, 0, 1, pixels, (BITMAPINFO *)&info, DIB_RGB_COLORS);
    printf("  %s GetDIBits 32 -> %d:", label, r);
    for (i = 0; i < width; i++) printf(" %08lx", (unsigned long)pixels[i]);
    printf("\n");
}

int main(void) {
    static const UINT counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 48};
    /* 16 pixels' worth of bits at each count, rows padded to 16 bits */
    BYTE bits[64];
    unsigned c;
    screen = GetDC(NULL);
    for (c = 0; c < sizeof counts / sizeof *counts; c++) {
        UINT n = counts[c];
        int width = n == 4 ? 16 : n == 8 ? 16 : n == 16 ? 6 : n == 1 ? 16 : 4, i;
        HBITMAP bm;
        memset(bits, 0, sizeof bits);
        if (n == 1) bits[0] = 0xA5, bits[1] = 0x0F;
        if (n == 4)
            for (i = 0; i < 8; i++) bits[i] = (BYTE)((2 * i) << 4 | (2 * i + 1));
        if (n == 8)
            for (i = 0; i < 16; i++) bits[i] = (BYTE)(i < 10 ? i : 236 + i); /* 0-9 and 246-251 */
        if (n == 16) {
            static const WORD w[6] = {0x7C00, 0x03E0, 0x001F, 0x8000, 0xF800, 0x07E0};
            memcpy(bits, w, sizeof w);
        }
        if (n == 24 || n == 32)
            for (i = 0; i < 16; i++) bits[i] = (BYTE)(0x11 * (i + 1));
        SetLastError(0xdeadbeef);
        bm = CreateBitmap(width, 1, 1, n, bits);
        printf("CreateBitmap(%d, 1, 1, %u, bits) -> %s, error %lu\n", width, n, bm ? "bitmap" : "null",
               bm ? 0ul : (unsigned long)GetLastError());
        if (!bm) continue;
        {
            BITMAP b;
            int got = GetObjectA(bm, sizeof b, &b);
            printf("  GetObject -> %d: type %ld, %ldx%ld, widthbytes %ld, planes %u, bitspixel %u\n", got, b.bmType,
                   b.bmWidth, b.bmHeight, b.bmWidthBytes, b.bmPlanes, b.bmBitsPixel);
        }
        {
            BITMAPINFOHEADER h;
            int r;
            memset(&h, 0, sizeof h);
            h.biSize = 40;
            r = GetDIBits(screen, bm, 0, 1, NULL, (BITMAPINFO *)&h, DIB_RGB_COLORS);
            printf(
                "  GetDIBits bit count 0 -> %d: %ldx%ld planes %u bits %u compression %lu sizeimage %lu clrused %lu\n",
                r, h.biWidth, h.biHeight, h.biPlanes, h.biBitCount, h.biCompression, h.biSizeImage, h.biClrUsed);
        }
        read32(bm, width, "given bits");
        if (n == 4 || n == 8 || n == 16 || n == 24) {
            /* colours no table of the bitmap holds, written with SetDIBits at 32 bits */
            static const DWORD colours[6] = {0x123456, 0x808080, 0x7F7F7F, 0xFF8040, 0x0A0B0C, 0xFEFDFC};
            BITMAPINFOHEADER h = {40, 6, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            HBITMAP six = CreateBitmap(6, 1, 1, n, NULL);
            int r = SetDIBits(screen, six, 0, 1, colours, (BITMAPINFO *)&h, DIB_RGB_COLORS);
            char label[64];
            sprintf(label, "SetDIBits 123456 808080 7f7f7f ff8040 0a0b0c fefdfc -> %d,", r);
            read32(six, 6, label);
            DeleteObject(six);
        }
        {
            HDC mem = CreateCompatibleDC(screen);
            HGDIOBJ old;
            SetLastError(0xdeadbeef);
            old = SelectObject(mem, bm);
            printf("  SelectObject into a memory DC -> %s, error %lu\n", old ? "selected" : "null",
                   old ? 0ul : (unsigned long)GetLastError());
            if (old) {
                HBITMAP copy = CreateCompatibleBitmap(screen, width, 1);
                HDC other = CreateCompatibleDC(screen);
                HGDIOBJ o2 = SelectObject(other, copy);
                printf("  GetPixel 0..3: %06lx %06lx %06lx %06lx\n", (unsigned long)GetPixel(mem, 0, 0),
                       (unsigned long)GetPixel(mem, 1, 0), (unsigned long)GetPixel(mem, 2, 0),
                       (unsigned long)GetPixel(mem, 3, 0));
                printf("  BitBlt onto a screen-compatible bitmap -> %d\n",
                       BitBlt(other, 0, 0, width, 1, mem, 0, 0, SRCCOPY));
                SelectObject(other, o2);
                read32(copy, width, "copy");
                DeleteObject(copy);
                DeleteDC(other);
                SelectObject(mem, old);
            }
            DeleteDC(mem);
        }
        DeleteObject(bm);
    }
    {
        HBITMAP bm;
        SetLastError(0xdeadbeef);
        bm = CreateBitmap(4, 1, 2, 4, bits);
        printf("CreateBitmap(4, 1, 2, 4, bits) -> %s, error %lu\n", bm ? "bitmap" : "null",
               bm ? 0ul : (unsigned long)GetLastError());
        if (bm) {
            BITMAP b;
            GetObjectA(bm, sizeof b, &b);
            printf("  GetObject: widthbytes %ld, planes %u, bitspixel %u\n", b.bmWidthBytes, b.bmPlanes, b.bmBitsPixel);
            DeleteObject(bm);
        }
        bm = CreateBitmap(4, 1, 1, 4, NULL);
        printf("CreateBitmap(4, 1, 1, 4, NULL) -> %s\n", bm ? "bitmap" : "null");
        if (bm) read32(bm, 4, "no bits");
        DeleteObject(bm);
    }
    { /* every index of an 8-bit bitmap and of a 4-bit one, read back at 32 bits and at their own depth */
        BYTE all[256], back[256];
        int n, i;
        for (n = 4; n <= 8; n += 4) {
            int width = n == 8 ? 256 : 32;
            HBITMAP bm;
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD table[256];
            } info;
            DWORD colours[256];
            for (i = 0; i < 256; i++) all[i] = (BYTE)(n == 8 ? i : ((2 * i) & 15) << 4 | ((2 * i + 1) & 15));
            bm = CreateBitmap(width, 1, 1, n, all);
            memset(&info, 0, sizeof info);
            info.h.biSize = 40, info.h.biWidth = width, info.h.biHeight = 1, info.h.biPlanes = 1,
            info.h.biBitCount = 32;
            GetDIBits(screen, bm, 0, 1, colours, (BITMAPINFO *)&info, DIB_RGB_COLORS);
            printf("%d-bit bitmap of %s, at 32 bits:\n", n, n == 8 ? "indices 0-255" : "indices 0-15");
            for (i = 0; i < (n == 8 ? 256 : 16); i++)
                printf("%s%06lx%s", i % 16 ? " " : "  ", (unsigned long)colours[i], i % 16 == 15 ? "\n" : "");
            memset(&info, 0, sizeof info);
            memset(back, 0xCD, sizeof back);
            info.h.biSize = 40, info.h.biWidth = width, info.h.biHeight = 1, info.h.biPlanes = 1,
            info.h.biBitCount = (WORD)n;
            GetDIBits(screen, bm, 0, 1, back, (BITMAPINFO *)&info, DIB_RGB_COLORS);
            printf("  at %d bits, the pixels' indices:", n);
            for (i = 0; i < (n == 8 ? 256 : 16); i++)
                printf(" %u", n == 8 ? back[i] : (back[i / 2] >> (i % 2 ? 0 : 4)) & 15);
            printf("\n");
            DeleteObject(bm);
        }
    }
    ReleaseDC(NULL, screen);
    return 0;
}
