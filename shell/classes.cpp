// Registration of the two window classes: the picture class with its own light-blue
// background brush, the backdrop class with the black stock brush.
#include "splash.h"
#include "splash_version.h"

static const COLORREF PICTURE_BACKGROUND = 0x00FFA86C;

int RegisterSplashClasses(HINSTANCE hInstance) {
    WNDCLASSA wcPicture;
    WNDCLASSA wcBackdrop;
    ATOM atomPicture;
    ATOM atomBackdrop;

    g_hbrPicture = CreateSolidBrush(PICTURE_BACKGROUND);

    wcPicture.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wcPicture.lpfnWndProc = WindowProc;
    wcPicture.cbClsExtra = 0;
    wcPicture.cbWndExtra = 0;
    wcPicture.hInstance = hInstance;
    wcPicture.hIcon = LoadIconA(hInstance, "APPIcon");
    wcPicture.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wcPicture.hbrBackground = g_hbrPicture;
    wcPicture.lpszMenuName = NULL;
    wcPicture.lpszClassName = PICTURE_CLASS;

    wcBackdrop.style = CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW;
    wcBackdrop.lpfnWndProc = BgWindowProc;
    wcBackdrop.cbClsExtra = 0;
    wcBackdrop.cbWndExtra = 0;
    wcBackdrop.hInstance = hInstance;
    wcBackdrop.hIcon = LoadIconA(hInstance, "APPIcon");
    wcBackdrop.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wcBackdrop.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wcBackdrop.lpszMenuName = NULL;
    wcBackdrop.lpszClassName = BACKDROP_CLASS;

    // Both registrations are made even when the first fails; the AND of two class
    // atoms (0xC000-0xFFFF) is non-zero exactly when both succeeded.
    atomPicture = RegisterClassA(&wcPicture);
    atomBackdrop = RegisterClassA(&wcBackdrop);
    return atomPicture & atomBackdrop;
}
