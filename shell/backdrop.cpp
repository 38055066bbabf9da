// The backdrop window: posts the quit message when destroyed, puts itself and the
// picture back on top whenever it is deactivated, and beeps on a left click.
#include "splash.h"

static LRESULT OnBackdropDestroy(void) {
    PostQuitMessage(0);
    return 0;
}

// Only a plain deactivation (the whole wParam 0: WA_INACTIVE, not minimised) counts, and
// not once a dismissed greeting is ending: a click has made the backdrop active, and the
// teardown's hiding deactivates it.
static LRESULT OnBackdropActivate(HWND hwnd, WPARAM wParam) {
    if (wParam == 0 && !g_fDismissed) {
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ShowWindow(g_hwndPicture, SW_SHOW);
        InvalidateRect(g_hwndPicture, NULL, TRUE);
        UpdateWindow(g_hwndPicture);
    }
    return 0;
}

static LRESULT OnBackdropPaint(HWND hwnd) {
    PAINTSTRUCT ps;

    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

static LRESULT OnBackdropClick(void) {
    MessageBeep(MB_ICONEXCLAMATION);
    return 0;
}

extern "C" LRESULT CALLBACK BgWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY: return OnBackdropDestroy();
        case WM_ACTIVATE: return OnBackdropActivate(hwnd, wParam);
        case WM_PAINT: return OnBackdropPaint(hwnd);
        case WM_LBUTTONDOWN: return OnBackdropClick();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
