/* Which BITMAPINFO header forms CreateDIBitmap and StretchDIBits decode, and what
   GetDIBits gives back: header sizes, planes, masks inside long headers, the fourth
   byte of 32-bit pixels. One line per case: the case, the calls' results, the pixels. */
/* replay: no, it reads pixels back through CreateDIBSection and GdiFlush, which the layer does not implement */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static HDC screen;
static BYTE info[2048];
static BYTE bits[256];

/* A 4x2 image whose header is `size` bytes: width, height, planes, bit count and
   compression where a 40-byte header holds them; masks at byte 40; a colour table
   after the header (or after the masks of a 40-byte BI_BITFIELDS header). */
static BITMAPINFOHEADER *make(DWORD size, WORD planes, WORD bpp, DWORD comp) {
    BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)info;
    memset(info, 0, sizeof info);
    h->biSize = size;
    h->biWidth = 4;
    h->biHeight = 2;
    h->biPlanes = planes;
    h->biBitCount = bpp;
    h->biCompression = comp;
    return h;
}
static void put_table(DWORD offset) {
    static const DWORD colours[4] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
    memcpy(info + offset, colours, sizeof colours);
}
static void put_masks(DWORD r, DWORD g, DWORD b, DWORD a) {
    memcpy(info + 40, &r, 4);
    memcpy(info + 44, &g, 4);
    memcpy(info + 48, &b, 4);
    memcpy(info + 52, &a, 4);
}

static void report(const char *name) {
    BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)info;
    struct {
        BITMAPINFOHEADER h;
        DWORD m[3];
    } q;
    DWORD out[8];
    HBITMAP bm;
    int r, i, s;
    HDC mem;
    HBITMAP sec;
    void *secbits;
    BITMAPINFO si;
    SetLastError(0);
    bm = CreateDIBitmap(screen, h, CBM_INIT, bits, (BITMAPINFO *)info, DIB_RGB_COLORS);
    printf("%-28s create=%s err=%lu", name, bm ? "ok" : "NULL", bm ? 0 : GetLastError());
    if (bm) {
        memset(&q, 0, sizeof q);
        q.h.biSize = 40;
        q.h.biWidth = 4;
        q.h.biHeight = -2;
        q.h.biPlanes = 1;
        q.h.biBitCount = 32;
        memset(out, 0xCD, sizeof out);
        r = GetDIBits(screen, bm, 0, 2, out, (BITMAPINFO *)&q, DIB_RGB_COLORS);
        printf(" get32=%d", r);
        for (i = 0; i < 8; i++) printf(" %08lx", out[i]);
        DeleteObject(bm);
    }
    /* StretchDIBits into a white 32-bit DIB section */
    memset(&si, 0, sizeof si);
    si.bmiHeader.biSize = 40;
    si.bmiHeader.biWidth = 4;
    si.bmiHeader.biHeight = -2;
    si.bmiHeader.biPlanes = 1;
    si.bmiHeader.biBitCount = 32;
    sec = CreateDIBSection(screen, &si, DIB_RGB_COLORS, &secbits, NULL, 0);
    mem = CreateCompatibleDC(screen);
    SelectObject(mem, sec);
    memset(secbits, 0xEE, 32);
    s = StretchDIBits(mem, 0, 0, 4, 2, 0, 0, 4, 2, bits, (BITMAPINFO *)info, DIB_RGB_COLORS, SRCCOPY);
    GdiFlush();
    printf(" | sdib=%d", s);
    for (i = 0; i < 8; i++) printf(" %08lx", ((DWORD *)secbits)[i]);
    printf("\n");
    DeleteDC(mem);
    DeleteObject(sec);
    fflush(stdout);
}

/* 8-bit pixels 0 1 2 3 / 3 2 1 0 through a colour table at `table`. */
static void paletted(const char *name, DWORD size, WORD planes, DWORD table) {
    BITMAPINFOHEADER *h = make(size, planes, 8, BI_RGB);
    static const BYTE px[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    h->biClrUsed = 4;
    put_table(table);
    memcpy(bits, px, 8);
    report(name);
}

/* 32-bit pixels whose bytes are (B, G, R, fourth). */
static void true32(const char *name, DWORD size, DWORD comp, BYTE fourth, DWORD r, DWORD g, DWORD b, DWORD a) {
    int i;
    make(size, 1, 32, comp);
    if (comp == BI_BITFIELDS || size > 40) put_masks(r, g, b, a);
    for (i = 0; i < 8; i++) {
        bits[4 * i] = (BYTE)(0x11 * i);
        bits[4 * i + 1] = 0x80;
        bits[4 * i + 2] = (BYTE)(0xF0 - 0x10 * i);
        bits[4 * i + 3] = fourth;
    }
    report(name);
}

/* 16-bit 5-6-5 pixels with the masks at byte 40. */
static void bits565(const char *name, DWORD size) {
    static const WORD px[8] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000, 0x1234, 0xABCD};
    make(size, 1, 16, BI_BITFIELDS);
    put_masks(0xF800, 0x07E0, 0x001F, 0);
    memcpy(bits, px, sizeof px);
    report(name);
}

int main(void) {
    static const DWORD sizes[] = {12, 16, 20, 24, 32, 36,  39,  40,  41,  44,  48,
                                  52, 56, 60, 64, 66, 100, 108, 124, 200, 1000};
    char name[64];
    unsigned i;
    screen = GetDC(NULL);
    printf("== 8-bit, 4-colour table right after the header (12: core header with RGBTRIPLE table is its own case)\n");
    for (i = 0; i < sizeof sizes / sizeof *sizes; i++) {
        if (sizes[i] == 12) continue;
        sprintf(name, "pal8 size=%lu", sizes[i]);
        paletted(name, sizes[i], 1, sizes[i]);
    }
    printf("== 8-bit, 40-byte header, planes\n");
    paletted("pal8 planes=0", 40, 0, 40);
    paletted("pal8 planes=2", 40, 2, 40);
    paletted("pal8 planes=65535", 40, 65535, 40);
    paletted("pal8 size=64 planes=3", 64, 3, 64);
    printf("== 8-bit, 12-byte core header, planes\n");
    for (i = 0; i < 3; i++) {
        static const WORD planes[3] = {1, 0, 2};
        static const BYTE px[8] = {0, 1, 2, 3, 3, 2, 1, 0};
        BITMAPCOREHEADER *c = (BITMAPCOREHEADER *)info;
        memset(info, 0, sizeof info);
        c->bcSize = 12;
        c->bcWidth = 4;
        c->bcHeight = 2;
        c->bcPlanes = planes[i];
        c->bcBitCount = 8;
        memcpy(info + 12, "\x30\x20\x10\x60\x50\x40\x90\x80\x70\xC0\xB0\xA0", 12);
        memcpy(bits, px, 8);
        sprintf(name, "core8 planes=%u", planes[i]);
        report(name);
    }
    printf("== 16-bit 5-6-5 BI_BITFIELDS, masks at byte 40\n");
    for (i = 0; i < sizeof sizes / sizeof *sizes; i++) {
        if (sizes[i] < 40) continue;
        sprintf(name, "565 size=%lu", sizes[i]);
        bits565(name, sizes[i]);
    }
    printf("== 32-bit, the fourth byte\n");
    true32("rgb32 fourth=00", 40, BI_RGB, 0x00, 0, 0, 0, 0);
    true32("rgb32 fourth=80", 40, BI_RGB, 0x80, 0, 0, 0, 0);
    true32("rgb32 fourth=ff", 40, BI_RGB, 0xFF, 0, 0, 0, 0);
    true32("bf32 std fourth=80", 40, BI_BITFIELDS, 0x80, 0xFF0000, 0xFF00, 0xFF, 0);
    true32("bf32 std fourth=ff", 40, BI_BITFIELDS, 0xFF, 0xFF0000, 0xFF00, 0xFF, 0);
    true32("bf32 v3 alpha fourth=80", 56, BI_BITFIELDS, 0x80, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    true32("bf32 v4 alpha fourth=80", 108, BI_BITFIELDS, 0x80, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    true32("bf32 v4 alpha fourth=00", 108, BI_BITFIELDS, 0x00, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    true32("bf32 v5 alpha fourth=80", 124, BI_BITFIELDS, 0x80, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    true32("rgb32 v4 alpha fourth=80", 108, BI_RGB, 0x80, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    true32("bf32 bgr fourth=80", 40, BI_BITFIELDS, 0x80, 0xFF, 0xFF00, 0xFF0000, 0);
    true32("bf32 bgr v4 alpha fourth=80", 108, BI_BITFIELDS, 0x80, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    true32("bf32 10-10-10 fourth=80", 40, BI_BITFIELDS, 0x80, 0x3FF00000, 0xFFC00, 0x3FF, 0);
    true32("bf32 hi-byte-red fourth=80", 40, BI_BITFIELDS, 0x80, 0xFF000000, 0xFF00, 0xFF, 0);
    true32("bf32 no blue fourth=80", 40, BI_BITFIELDS, 0x80, 0xFF0000, 0xFF00, 0, 0);
    true32("bf32 no masks fourth=80", 40, BI_BITFIELDS, 0x80, 0, 0, 0, 0);
    {
        static const WORD px[8] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000, 0x1234, 0xABCD};
        make(40, 1, 16, BI_BITFIELDS);
        put_masks(0xF800, 0, 0x001F, 0);
        memcpy(bits, px, sizeof px);
        report("565 no green");
    }
    printf("== 24-bit source\n");
    make(40, 1, 24, BI_RGB);
    for (i = 0; i < 32; i++) bits[i] = (BYTE)(i * 7 + 1);
    report("rgb24");
    return 0;
}
