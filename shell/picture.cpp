// The picture window: paints the picture bitmap stretched to the window's outer size
// from the client origin, and on WM_DESTROY deletes the bitmap and the class brush.
// Also the table of the build's pictures and the choice among them.
#include <splash_pictures.h>

#include "splash.h"

const SplashPicture g_pictures[SPLASH_PICTURE_COUNT] = SPLASH_PICTURES;

int ChoosePicture(int cyWindow) {
    int i;

    for (i = 0; i < SPLASH_PICTURE_COUNT - 1; i++)
        if (g_pictures[i].cy >= cyWindow) return i;
    return SPLASH_PICTURE_COUNT - 1;
}

static void PaintPicture(HDC hdc) {
    const SplashPicture *picture = &g_pictures[g_iPicture];
    HDC hdcMem;
    HBITMAP hbmOld;

    hdcMem = CreateCompatibleDC(hdc);
    hbmOld = (HBITMAP)SelectObject(hdcMem, g_hbmPicture);
    // A crisp build's picture that is not the window's own size is resampled rather than
    // thinned out; HALFTONE wants the brush origin set after it.
    if (SPLASH_PICTURE_CRISP && (picture->cx != g_cxPicture || picture->cy != g_cyPicture)) {
        SetStretchBltMode(hdc, HALFTONE);
        SetBrushOrgEx(hdc, 0, 0, NULL);
    }
    StretchBlt(hdc, 0, 0, g_cxPicture, g_cyPicture, hdcMem, 0, 0, picture->cx, picture->cy, SRCCOPY);
    SelectObject(hdcMem, hbmOld);
    DeleteDC(hdcMem);
}

static LRESULT OnPicturePaint(HWND hwnd) {
    PAINTSTRUCT ps;

    BeginPaint(hwnd, &ps);
    if (g_hbmPicture != NULL) PaintPicture(ps.hdc);
    EndPaint(hwnd, &ps);
    return 0;
}

static LRESULT OnPictureDestroy(void) {
    if (g_hbrPicture != NULL) DeleteObject(g_hbrPicture);
    if (g_hbmPicture != NULL) DeleteObject(g_hbmPicture);
    return 0;
}

extern "C" LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: return OnPicturePaint(hwnd);
        case WM_DESTROY: return OnPictureDestroy();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
