/* GetDIBits and SetDIBits of scan subsets where the header is not as high as the bitmap:
   an 8 x 4 bitmap read and written through headers of heights 2, 3, 4, 6 and 8 in both
   row orders, at 1, 4, 8, 24 and 32 bits, every start and line count from 0 to 9.
   Bitmap row y (top row 0) shows the byte 0x11 * (y + 1) as its pixels, bit 7 leftmost,
   white for a set bit and black for a clear one. Each case prints the answer, the last
   error where the call answers 0, and the rows as bytes decoded the same way: for
   GetDIBits the buffer's rows in memory order ("--" a row left as it was, "?" one that
   is neither black nor white), for SetDIBits the bitmap's rows top first after writing
   a block whose row k in memory holds 0xF0 | k. */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define WIDTH 8
#define ROWS 4
#define BUFFER_ROWS 12
#define FILL 0xEE

static const int bit_counts[] = {1, 4, 8, 24, 32};
static const int heights[] = {-8, -6, -4, -3, -2, 2, 3, 4, 6, 8};

static struct {
    BITMAPINFOHEADER h;
    RGBQUAD table[256];
} info;
static BYTE bits[BUFFER_ROWS * 32];

static int stride_of(int bit_count) { return ((WIDTH * bit_count + 31) / 32) * 4; }

static unsigned white_index(int bit_count) { return bit_count == 1 ? 1 : bit_count == 4 ? 15 : 255; }

/* Pixel x of a DIB row: 1 white, 0 black, -1 anything else. */
static int pixel_of(const BYTE *row, int bit_count, int x) {
    unsigned v;
    if (bit_count == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    if (bit_count == 4)
        v = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    else if (bit_count == 8)
        v = row[x];
    else {
        const BYTE *p = row + x * (bit_count / 8);
        v = (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16);
        return v == 0xFFFFFF ? 1 : v == 0 ? 0 : -1;
    }
    return v == white_index(bit_count) ? 1 : v == 0 ? 0 : -1;
}

static void put_pixel(BYTE *row, int bit_count, int x, int white) {
    if (bit_count == 1) {
        if (white) row[x / 8] |= (BYTE)(0x80 >> (x % 8));
    } else if (bit_count == 4) {
        if (white) row[x / 2] |= (BYTE)(x % 2 ? 0x0F : 0xF0);
    } else if (bit_count == 8) {
        row[x] = white ? 0xFF : 0;
    } else {
        memset(row + x * (bit_count / 8), white ? 0xFF : 0, 3);
    }
}

static void print_buffer_rows(int bit_count) {
    int r, x, stride = stride_of(bit_count), used = (WIDTH * bit_count + 7) / 8;
    for (r = 0; r < BUFFER_ROWS; r++) {
        const BYTE *row = bits + r * stride;
        int untouched = 1, value = 0, odd = 0;
        for (x = 0; x < used; x++)
            if (row[x] != FILL) untouched = 0;
        for (x = 0; x < WIDTH; x++) {
            int p = pixel_of(row, bit_count, x);
            if (p < 0) odd = 1;
            value = (value << 1) | (p > 0);
        }
        if (untouched)
            printf(" --");
        else if (odd)
            printf(" ?");
        else
            printf(" %02x", value);
    }
    printf("\n");
}

static void paint_bitmap(HDC paint) {
    int x, y;
    for (y = 0; y < ROWS; y++)
        for (x = 0; x < WIDTH; x++)
            SetPixel(paint, x, y, ((0x11 * (y + 1)) >> (7 - x)) & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

static void print_bitmap_rows(HDC paint) {
    int x, y;
    for (y = 0; y < ROWS; y++) {
        int value = 0, odd = 0;
        for (x = 0; x < WIDTH; x++) {
            COLORREF c = GetPixel(paint, x, y);
            if (c != 0 && c != RGB(255, 255, 255)) odd = 1;
            value = (value << 1) | (c == RGB(255, 255, 255));
        }
        if (odd)
            printf(" ?");
        else
            printf(" %02x", value);
    }
    printf("\n");
}

static void header(int bit_count, int height) {
    memset(&info, 0, sizeof info);
    info.h.biSize = sizeof info.h;
    info.h.biWidth = WIDTH;
    info.h.biHeight = height;
    info.h.biPlanes = 1;
    info.h.biBitCount = (WORD)bit_count;
    if (bit_count <= 8) {
        unsigned last = white_index(bit_count);
        memset(&info.table[last], 0xFF, 3);
    }
}

int main(void) {
    HDC screen = GetDC(NULL), paint = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, WIDTH, ROWS);
    HGDIOBJ old = SelectObject(paint, bitmap);
    int b, hi, start, lines, k, x;
    for (b = 0; b < 5; b++)
        for (hi = 0; hi < 10; hi++)
            for (start = 0; start <= 9; start++)
                for (lines = 0; lines <= 9; lines++) {
                    int bit_count = bit_counts[b], height = heights[hi], stride = stride_of(bit_count), ret;

                    paint_bitmap(paint);
                    SelectObject(paint, old);
                    header(bit_count, height);
                    memset(bits, FILL, sizeof bits);
                    SetLastError(0xDEAD);
                    ret =
                        GetDIBits(screen, bitmap, (UINT)start, (UINT)lines, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS);
                    printf("GetDIBits bits %d height %d start %d lines %d -> %d", bit_count, height, start, lines, ret);
                    if (ret == 0) printf(" error %lu", GetLastError());
                    printf(":");
                    print_buffer_rows(bit_count);

                    header(bit_count, height);
                    memset(bits, 0, sizeof bits);
                    for (k = 0; k < BUFFER_ROWS; k++)
                        for (x = 0; x < WIDTH; x++)
                            put_pixel(bits + k * stride, bit_count, x, ((0xF0 | k) >> (7 - x)) & 1);
                    SetLastError(0xDEAD);
                    ret =
                        SetDIBits(screen, bitmap, (UINT)start, (UINT)lines, bits, (BITMAPINFO *)&info, DIB_RGB_COLORS);
                    SelectObject(paint, bitmap);
                    printf("SetDIBits bits %d height %d start %d lines %d -> %d", bit_count, height, start, lines, ret);
                    if (ret == 0) printf(" error %lu", GetLastError());
                    printf(":");
                    print_bitmap_rows(paint);
                }
    SelectObject(paint, old);
    DeleteObject(bitmap);
    DeleteDC(paint);
    ReleaseDC(NULL, screen);
    return 0;
}
