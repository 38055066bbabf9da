/* HALFTONE with a source read backwards (a negative source extent) that reaches past the
   image, through StretchDIBits (a bottom-up and a top-down DIB) and StretchBlt (from a
   32-bit bitmap), along each axis: where the part on the image lands and how it is
   blended, onto plain and mirrored destinations, shrinking, enlarging, at own size and
   onto one pixel; then sources reaching past both ends of a wider image onto few pixels;
   then which pixels PATCOPY paints from such sources (but at own size mirrored twice).
   The image's pixels carry 10 + 20 i along the axis in one channel and their row (or
   column) in another; one row (column) is drawn onto one. Each line: the axis, the
   function, the source position and extent as passed, the source pixels past the image
   before and after it (a bottom-up DIB's rows counted from the bottom), the destination
   extent, the raster operation, the answer, then the destination pixels along the axis from the one before
   the destination rectangle to the one after it ('.' left alone, the axis's channel
   where the pixel is of the row drawn, otherwise the colour). */
/* replay: yes */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define ACROSS 3 /* rows of an image probed across (columns down); the middle one is drawn */
#define UNTOUCHED RGB(0x33, 0x33, 0x33)

static HDC dc, blt_dc;
static HBRUSH fill;
static DWORD bottom_up[12 * ACROSS], top_down[12 * ACROSS];
static BITMAPINFO info;

/* An image `n` long along the axis: top_down holds it top row first, bottom_up bottom row
   first, and blt_dc shows it. */
static void make_image(int axis, int n) {
    int w = axis ? ACROSS : n, h = axis ? n : ACROSS, x, y;
    for (y = 0; y < h; y++)
        for (x = 0; x < w; x++) {
            int along = axis ? y : x, other = axis ? x : y;
            top_down[y * w + x] = (DWORD)(10 + 20 * along) << (axis ? 8 : 0) | (DWORD)(50 + 40 * other)
                                                                                   << (axis ? 0 : 8);
        }
    for (y = 0; y < h; y++) memcpy(bottom_up + (h - 1 - y) * w, top_down + y * w, sizeof(DWORD) * w);
    DeleteObject(SelectObject(blt_dc, CreateBitmap(w, h, 1, 32, top_down)));
    info.bmiHeader.biWidth = w;
}

/* f: 0 StretchDIBits of the bottom-up DIB, 1 of the top-down one, 2 StretchBlt. */
static void draw(int axis, int n, int f, int pos, int ext, int d, DWORD rop) {
    static const char *const names[] = {"bup", "tdn", "blt"};
    int at = 2, start = d > 0 ? at : at - d - 1, ret, i, lo = pos + ext + 1, hi = pos + 1;
    SelectObject(dc, fill);
    PatBlt(dc, 0, 0, 40, 40, PATCOPY);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    info.bmiHeader.biHeight = f == 1 ? -(axis ? n : ACROSS) : (axis ? n : ACROSS);
    if (axis == 0) {
        if (f == 2)
            ret = StretchBlt(dc, start, 1, d, 1, blt_dc, pos, 1, ext, 1, rop);
        else
            ret =
                StretchDIBits(dc, start, 1, d, 1, pos, 1, ext, 1, f ? top_down : bottom_up, &info, DIB_RGB_COLORS, rop);
    } else {
        if (f == 2)
            ret = StretchBlt(dc, 1, start, 1, d, blt_dc, 1, pos, 1, ext, rop);
        else
            ret =
                StretchDIBits(dc, 1, start, 1, d, 1, pos, 1, ext, f ? top_down : bottom_up, &info, DIB_RGB_COLORS, rop);
    }
    printf("%c %s n %d src %d %d past %d,%d onto %d %s ret %d:", axis ? 'y' : 'x', names[f], n, pos, ext,
           lo < 0 ? -lo : 0, hi > n ? hi - n : 0, d, rop == SRCCOPY ? "SRCCOPY" : "PATCOPY", ret);
    for (i = at - 1; i <= at + (d > 0 ? d : -d); i++) {
        COLORREF c = axis ? GetPixel(dc, 1, i) : GetPixel(dc, i, 1);
        unsigned r = c & 0xff, g = c >> 8 & 0xff, b = c >> 16 & 0xff;
        if (c == UNTOUCHED)
            printf(" .");
        else if (r == 0 && (axis ? b : g) == 90)
            printf(" %u", axis ? g : b);
        else
            printf(" #%06x", (unsigned)c);
    }
    printf("\n");
}

int main(void) {
    static const int dsts[] = {-9, -4, -2, -1, 1, 2, 3, 5, 9, 13};
    HDC screen = GetDC(NULL);
    int axis, f, ext, pos, k, n, lo, hi;
    dc = CreateCompatibleDC(screen);
    blt_dc = CreateCompatibleDC(screen);
    SelectObject(dc, CreateBitmap(40, 40, 1, 32, NULL));
    fill = CreateSolidBrush(UNTOUCHED);
    SetStretchBltMode(dc, HALFTONE);
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    for (axis = 0; axis < 2; axis++) {
        n = 7;
        make_image(axis, n);
        for (f = 0; f < 3; f++)
            for (ext = -1; ext >= -9; ext--)
                for (pos = -3; pos <= n + 3; pos++) {
                    lo = pos + ext + 1, hi = pos + 1;
                    if (hi <= 0 || lo >= n || (lo >= 0 && hi <= n)) continue;
                    for (k = 0; k < (int)(sizeof dsts / sizeof dsts[0]); k++)
                        draw(axis, n, f, pos, ext, dsts[k], SRCCOPY);
                    draw(axis, n, f, pos, ext, -ext, SRCCOPY);
                    draw(axis, n, f, pos, ext, ext, SRCCOPY);
                }
    }
    /* Past both ends of a wider image onto two to six pixels. */
    for (axis = 0; axis < 2; axis++) {
        n = 12;
        make_image(axis, n);
        for (f = 0; f < 3; f += 2)
            for (ext = -14; ext >= -18; ext--)
                for (pos = n; pos <= n + 3; pos++) {
                    if (pos + ext + 1 >= 0) continue;
                    for (k = 2; k <= 6; k++) draw(axis, n, f, pos, ext, k, SRCCOPY);
                }
    }
    /* PATCOPY (a white brush) from sources read backwards past a 7-pixel image. */
    for (axis = 0; axis < 2; axis++) {
        n = 7;
        make_image(axis, n);
        for (f = 0; f < 3; f += 2)
            for (ext = -2; ext >= -8; ext -= 3)
                for (pos = -2; pos <= n + 2; pos++) {
                    lo = pos + ext + 1, hi = pos + 1;
                    if (hi <= 0 || lo >= n || (lo >= 0 && hi <= n)) continue;
                    for (k = 0; k < (int)(sizeof dsts / sizeof dsts[0]); k++)
                        if (dsts[k] != ext) draw(axis, n, f, pos, ext, dsts[k], PATCOPY);
                    draw(axis, n, f, pos, ext, -ext, PATCOPY);
                }
    }
    return 0;
}
