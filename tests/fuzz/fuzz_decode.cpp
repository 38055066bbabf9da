// The layer's DIB decoding and encoding on arbitrary packed DIBs: the input, loaded as a
// resource, is decoded into a device bitmap, drawn stretched into a memory device
// context over a source rectangle chosen by the input's last bytes, and captured back
// at several bit counts and compressions. Nothing may leak or run outside a buffer.
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// A small signed value from the input's tail, for the source rectangle and the zoom.
static int Pick(const uint8_t *data, size_t size, size_t back) {
    return size > back ? static_cast<int8_t>(data[size - 1 - back]) : 0;
}

static void DrawAndCapture(PackedDib dib, const uint8_t *data, size_t size) {
    HDC dc = CreateCompatibleDC(NULL);
    HDC screen = GetDC(NULL);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 64, 48);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    // Extents reach a zoom of -2048 and destinations far larger than the canvas.
    DrawDibStretched(dc, Pick(data, size, 0) % 16, Pick(data, size, 1) % 16, Pick(data, size, 2) * 16,
                     Pick(data, size, 3) * 16, dib, NULL, Pick(data, size, 4), Pick(data, size, 5), Pick(data, size, 6),
                     Pick(data, size, 7), SRCCOPY, DIB_RGB_COLORS);
    SelectObject(dc, old);
    DeleteDC(dc);

    static const struct {
        DWORD compression;
        WORD bits;
    } forms[] = {{BI_RGB, 1}, {BI_RGB, 4}, {BI_RGB, 8}, {BI_RGB, 16}, {BI_RGB, 24}, {BI_RLE8, 8}, {BI_RLE4, 4}};
    for (const auto &form : forms) {
        PackedDib captured = DibFromDdb(canvas, form.compression, form.bits, NULL, DIB_RGB_COLORS);
        if (captured != NULL) GlobalFree(captured);
    }
    DeleteObject(canvas);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FreshLayer();
    PackedDib dib = LoadInputAsResource(data, size);
    if (dib != NULL) {
        HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
        if (bitmap != NULL) DeleteObject(bitmap);
        DrawAndCapture(dib, data, size);
        GlobalFree(dib);
    }
    CheckNothingLeft();
    return 0;
}
