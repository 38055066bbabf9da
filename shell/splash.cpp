// The greeting's run: load the picture, size the picture window from the screen,
// create both windows hidden, make the backdrop topmost, show and paint, play the
// sound, then hide both and destroy the backdrop, which takes the picture window along.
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
    HWND hwndBackdrop;
    HWND hwndPicture;

    cxScreen = GetSystemMetrics(SM_CXSCREEN);
    cyScreen = GetSystemMetrics(SM_CYSCREEN);

    // Chosen for the window height computed below; no platform call is involved.
    g_iPicture = ChoosePicture(cyScreen - cyScreen / 10);
    g_hdibPicture =
        LoadDibResource(g_hInstance, MAKEINTRESOURCE(g_pictures[g_iPicture].id), MAKEINTRESOURCE(SPLASH_PICTURE_TYPE));
    g_hbmPicture = DdbFromDib(g_hdibPicture, NULL, DIB_RGB_COLORS);

    g_cyPicture = cyScreen - cyScreen / 10;
    g_cxPicture = (int)(g_cyPicture * SPLASH_WIDTH_FACTOR);

    hwndBackdrop = CreateWindowExA(0, BACKDROP_CLASS, BACKDROP_TEXT, BACKDROP_STYLE, 0, 0, cxScreen, cyScreen, NULL,
                                   NULL, hInstance, NULL);
    if (hwndBackdrop == NULL) return FALSE;

    hwndPicture =
        CreateWindowExA(0, PICTURE_CLASS, NULL, PICTURE_STYLE, (cxScreen - g_cxPicture) / 2,
                        (cyScreen - g_cyPicture) / 2, g_cxPicture, g_cyPicture, hwndBackdrop, NULL, hInstance, NULL);
    if (hwndPicture == NULL) return FALSE;

    // The backdrop's WM_ACTIVATE handler may read it from the next call on.
    g_hwndPicture = hwndPicture;

    SetWindowPos(hwndBackdrop, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(hwndBackdrop, nCmdShow);
    ShowWindow(hwndPicture, SW_SHOW);
    InvalidateRect(hwndPicture, NULL, TRUE);
    UpdateWindow(hwndPicture);

    PlaySplashSound();

    ShowWindow(hwndPicture, SW_HIDE);
    ShowWindow(hwndBackdrop, SW_HIDE);
    DestroyWindow(hwndBackdrop);
    return TRUE;
}
