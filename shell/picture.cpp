// The picture window: paints the picture bitmap stretched to the window's outer size
// from the client origin, and on WM_DESTROY deletes the bitmap and the class brush.
// Also the table of the build's pictures and the choice among them.
#include <splash_options.h>
#include <splash_pictures.h>

#include "splash.h"

const SplashPicture g_pictures[SPLASH_PICTURE_COUNT] = SPLASH_PICTURES;

int ChoosePicture(int cyWindow) {
    int i;

    for (i = 0; i < SPLASH_PICTURE_COUNT - 1; i++)
        if (g_pictures[i].cy >= cyWindow) return i;
    return SPLASH_PICTURE_COUNT - 1;
}

// The picture at its window's size, for a fade to blend from; made on the first faded
// paint, deleted with the window.
static HBITMAP g_hbmFaded;

typedef BOOL(WINAPI *ALPHABLENDPROC)(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                     int ySrc, int wSrc, int hSrc, BLENDFUNCTION ftn);

static void PaintPicture(HDC hdc);

// AlphaBlend from msimg32, loaded by the first faded paint; null where the system has
// none, and then the picture is drawn whole.
static ALPHABLENDPROC AlphaBlendFunction(void) {
    static ALPHABLENDPROC pAlphaBlend;
    static BOOL looked;
    HMODULE hMsimg32;

    if (!looked) {
        looked = TRUE;
        hMsimg32 = LoadLibraryA("msimg32.dll");
        if (hMsimg32 != NULL) pAlphaBlend = (ALPHABLENDPROC)(void (*)(void))GetProcAddress(hMsimg32, "AlphaBlend");
    }
    return pAlphaBlend;
}

// The picture blended over black at g_bPictureAlpha, through a bitmap of the window's
// size so that no step shows black alone.
static BOOL PaintFaded(HDC hdc) {
    ALPHABLENDPROC pAlphaBlend = AlphaBlendFunction();
    BLENDFUNCTION blend;
    HDC hdcFaded;
    HDC hdcBack;
    HBITMAP hbmBack;
    HBITMAP hbmOldFaded;
    HBITMAP hbmOldBack;

    if (pAlphaBlend == NULL) return FALSE;
    hdcFaded = CreateCompatibleDC(hdc);
    hdcBack = CreateCompatibleDC(hdc);
    hbmBack = CreateCompatibleBitmap(hdc, g_cxPicture, g_cyPicture);
    if (g_hbmFaded == NULL) {
        g_hbmFaded = CreateCompatibleBitmap(hdc, g_cxPicture, g_cyPicture);
        hbmOldFaded = (HBITMAP)SelectObject(hdcFaded, g_hbmFaded);
        PaintPicture(hdcFaded);
    } else {
        hbmOldFaded = (HBITMAP)SelectObject(hdcFaded, g_hbmFaded);
    }
    hbmOldBack = (HBITMAP)SelectObject(hdcBack, hbmBack);

    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = g_bPictureAlpha;
    blend.AlphaFormat = 0;
    PatBlt(hdcBack, 0, 0, g_cxPicture, g_cyPicture, BLACKNESS);
    if (g_bPictureAlpha > 0)
        pAlphaBlend(hdcBack, 0, 0, g_cxPicture, g_cyPicture, hdcFaded, 0, 0, g_cxPicture, g_cyPicture, blend);
    BitBlt(hdc, 0, 0, g_cxPicture, g_cyPicture, hdcBack, 0, 0, SRCCOPY);

    SelectObject(hdcBack, hbmOldBack);
    SelectObject(hdcFaded, hbmOldFaded);
    DeleteObject(hbmBack);
    DeleteDC(hdcBack);
    DeleteDC(hdcFaded);
    return TRUE;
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
    if (g_hbmPicture != NULL && (SPLASH_FADE_MS == 0 || g_bPictureAlpha == 255 || !PaintFaded(ps.hdc)))
        PaintPicture(ps.hdc);
    EndPaint(hwnd, &ps);
    return 0;
}

static LRESULT OnPictureDestroy(void) {
    if (g_hbrPicture != NULL) DeleteObject(g_hbrPicture);
    if (g_hbmPicture != NULL) DeleteObject(g_hbmPicture);
    if (g_hbmFaded != NULL) DeleteObject(g_hbmFaded);
    return 0;
}

extern "C" LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: return OnPicturePaint(hwnd);
        case WM_DESTROY: return OnPictureDestroy();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
