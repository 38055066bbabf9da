// The picture window: paints the picture bitmap stretched to the window's outer size
// from the client origin, and on WM_DESTROY deletes the bitmap and the class brush.
#include "splash.h"
#include "splash_res.h"

static void PaintPicture(HDC hdc) {
    HDC hdcMem;
    HBITMAP hbmOld;

    hdcMem = CreateCompatibleDC(hdc);
    hbmOld = (HBITMAP)SelectObject(hdcMem, g_hbmPicture);
    StretchBlt(hdc, 0, 0, g_cxPicture, g_cyPicture, hdcMem, 0, 0, SPLASH_PICTURE_WIDTH, SPLASH_PICTURE_HEIGHT, SRCCOPY);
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
