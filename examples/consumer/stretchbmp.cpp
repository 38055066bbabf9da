// stretchbmp: loads a BMP file, draws it stretched to a new size into a memory device
// context and saves what was drawn as a 24-bit BMP file. A small program of the kind
// that uses the installed DIB toolkit; it builds for Windows and for Linux alike.
// Usage: stretchbmp in.bmp out.bmp width height   (exit code 0 on success, 1 on failure)
#include <dib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int Fail(const char *what) {
    std::fprintf(stderr, "stretchbmp: %s\n", what);
    return 1;
}

// A destination extent from the command line: a whole positive number.
bool ParseExtent(const char *text, int *extent) {
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 0x7FFFFFFF) return false;
    *extent = static_cast<int>(value);
    return true;
}

// Draws the whole DIB into a screen-compatible bitmap of the given size and captures
// that bitmap as a new 24-bit packed DIB (null on failure).
PackedDib Stretch(PackedDib source, int width, int height) {
    HDC screen = GetDC(NULL);
    if (screen == NULL) return NULL;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(NULL, screen);
    if (bitmap == NULL || memory == NULL) {
        if (memory != NULL) DeleteDC(memory);
        if (bitmap != NULL) DeleteObject(bitmap);
        return NULL;
    }

    // Each destination pixel takes one source pixel, rather than blending when shrinking.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    SetStretchBltMode(memory, COLORONCOLOR);
    BOOL drawn = DrawDibStretched(memory, 0, 0, width, height, source, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS);
    SelectObject(memory, previous);
    DeleteDC(memory);

    PackedDib result = drawn ? DibFromDdb(bitmap, BI_RGB, 24, NULL, DIB_RGB_COLORS) : NULL;
    DeleteObject(bitmap);
    return result;
}

}  // namespace

int main(int argc, char **argv) {
    int width = 0, height = 0;
    if (argc != 5 || !ParseExtent(argv[3], &width) || !ParseExtent(argv[4], &height))
        return Fail("usage: stretchbmp in.bmp out.bmp width height");

    PackedDib source = LoadDibFile(argv[1]);
    if (source == NULL) return Fail("cannot read the input as a BMP image");

    PackedDib stretched = Stretch(source, width, height);
    GlobalFree(source);
    if (stretched == NULL) return Fail("cannot draw the image at that size");

    BOOL saved = SaveDibFile(argv[2], stretched);
    GlobalFree(stretched);
    if (!saved) return Fail("cannot write the output file");
    return 0;
}
