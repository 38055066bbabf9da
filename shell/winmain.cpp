// The entry point and the greeting's globals: register the classes, run the greeting,
// then drain the message queue until the quit message that the teardown posted.
#include "splash.h"

HINSTANCE g_hInstance;
HBRUSH g_hbrPicture;
PackedDib g_hdibPicture;
HBITMAP g_hbmPicture;
int g_cyPicture;
int g_cxPicture;
HWND g_hwndPicture;
int g_iPicture;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    MSG msg;

    (void)lpCmdLine;
    g_hInstance = hInstance;

    if (hPrevInstance == NULL) {
        if (!RegisterSplashClasses(hInstance)) return 0;
    }

    if (!CreateSplash(hInstance, nCmdShow)) return 0;

    while (GetMessageA(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}
