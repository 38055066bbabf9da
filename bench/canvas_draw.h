// What the peak-memory programs share: the process's peak resident size, and one
// DrawDibStretched of a packed DIB into a fresh 1024 x 768 memory DC.
#pragma once

#include "dib.h"

#include <sys/resource.h>

namespace bench {

inline long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// w, h as DrawDibStretched takes them (negative: a zoom), in the DC's stretch mode
// `mode` (0: the DC's default); true when it drew.
inline bool DrawOnCanvas(PackedDib dib, int w, int h, int mode = 0) {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    if (mode != 0) SetStretchBltMode(dc, mode);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 1024, 768);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    BOOL drawn = DrawDibStretched(dc, 0, 0, w, h, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return drawn != FALSE;
}

}  // namespace bench
