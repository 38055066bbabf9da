// The greeting's run: load the picture, size the picture window from the screen,
// create both windows hidden, make the backdrop topmost, show and paint, play the
// sound, then hide both and destroy the backdrop, which takes the picture window along.
#include <splash_options.h>

#include "splash.h"
#include "splash_res.h"
#include "splash_version.h"

static const char BACKDROP_TEXT[] = SPLASH_WINDOW_TITLE;
static const DWORD BACKDROP_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// 0x0020 in the class-specific low word has no meaning for the picture class.
static const DWORD PICTURE_STYLE = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | 0x0020;

BOOL CreateSplash(HINSTANCE hInstance, int nCmdShow) {
    int cxScreen;
    int cyScreen;
    RECT rcMonitor;
    RECT rcBackdrop;
    HWND hwndBackdrop;
    HWND hwndPicture;

    // The shipped greeting covers the primary screen; a build of one's own may choose.
    if (SPLASH_MONITOR == 0 && !SPLASH_BACKDROP_ALL) {
        cxScreen = GetSystemMetrics(SM_CXSCREEN);
        cyScreen = GetSystemMetrics(SM_CYSCREEN);
        rcMonitor.left = 0;
        rcMonitor.top = 0;
        rcMonitor.right = cxScreen;
        rcMonitor.bottom = cyScreen;
        rcBackdrop = rcMonitor;
    } else {
        ChooseSplashArea(&rcMonitor, &rcBackdrop);
        cxScreen = rcMonitor.right - rcMonitor.left;
        cyScreen = rcMonitor.bottom - rcMonitor.top;
    }

    // Chosen for the window height computed below; no platform call is involved.
    g_iPicture = ChoosePicture(cyScreen - cyScreen / 10);
    g_hdibPicture =
        LoadDibResource(g_hInstance, MAKEINTRESOURCE(g_pictures[g_iPicture].id), MAKEINTRESOURCE(SPLASH_PICTURE_TYPE));
    g_hbmPicture = DdbFromDib(g_hdibPicture, NULL, DIB_RGB_COLORS);

    g_cyPicture = cyScreen - cyScreen / 10;
    g_cxPicture = (int)(g_cyPicture * SPLASH_WIDTH_FACTOR);

    hwndBackdrop = CreateWindowExA(0, BACKDROP_CLASS, BACKDROP_TEXT, BACKDROP_STYLE, rcBackdrop.left, rcBackdrop.top,
                                   rcBackdrop.right - rcBackdrop.left, rcBackdrop.bottom - rcBackdrop.top, NULL, NULL,
                                   hInstance, NULL);
    if (hwndBackdrop == NULL) return FALSE;

    // Centred on the monitor, in the backdrop's client coordinates.
    hwndPicture = CreateWindowExA(0, PICTURE_CLASS, NULL, PICTURE_STYLE,
                                  rcMonitor.left - rcBackdrop.left + (cxScreen - g_cxPicture) / 2,
                                  rcMonitor.top - rcBackdrop.top + (cyScreen - g_cyPicture) / 2, g_cxPicture,
                                  g_cyPicture, hwndBackdrop, NULL, hInstance, NULL);
    if (hwndPicture == NULL) return FALSE;

    // The backdrop's WM_ACTIVATE handler may read it from the next call on.
    g_hwndPicture = hwndPicture;

    SetWindowPos(hwndBackdrop, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(hwndBackdrop, nCmdShow);
    ShowWindow(hwndPicture, SW_SHOW);
    InvalidateRect(hwndPicture, NULL, TRUE);
    UpdateWindow(hwndPicture);

    // The shipped greeting plays its sound synchronously.
    if (SPLASH_FADE_MS > 0 || SPLASH_DISMISS_CLICK || SPLASH_DISMISS_KEY)
        AwaitSplashSound(hwndBackdrop, hwndPicture);
    else
        PlaySplashSound();

    // A dismissed greeting goes at once: the backdrop first, taking the picture along
    // (hiding the picture first would leave it on the screen until the backdrop repaints).
    if (g_fDismissed) ShowWindow(hwndBackdrop, SW_HIDE);
    ShowWindow(hwndPicture, SW_HIDE);
    ShowWindow(hwndBackdrop, SW_HIDE);
    DestroyWindow(hwndBackdrop);
    return TRUE;
}
