// The start-up greeting: a black topmost backdrop over the whole screen, the picture
// in a bordered child window centred on it, the sound played to its end, then the
// teardown and the message loop. Plain Win32; the entry point is WinMain.
#pragma once

#include <windows.h>

#include "dib.h"

// The picture window's width is its height times this factor: the double whose bits
// are 0x3FD7390D2A65697A (0.3628571428322612, just below 127/350).
static const double SPLASH_WIDTH_FACTOR = 0x1.7390d2a65697ap-2;

// The module instance; the picture and the sound are looked up in it.
extern HINSTANCE g_hInstance;
// The picture class's background brush (red 108, green 168, blue 255); deleted by the
// picture window on WM_DESTROY.
extern HBRUSH g_hbrPicture;
// The picture as a packed DIB; null when loading failed. Kept until the process ends.
extern PackedDib g_hdibPicture;
// The picture as a device bitmap, drawn on every paint; null when loading or
// conversion failed. Deleted by the picture window on WM_DESTROY.
extern HBITMAP g_hbmPicture;
// Outer height of the picture window, pixels.
extern int g_cyPicture;
// Outer width of the picture window, pixels.
extern int g_cxPicture;
// The picture window, once both windows exist; the backdrop re-shows it on deactivation.
extern HWND g_hwndPicture;

// One picture resource the greeting can draw from.
typedef struct SplashPicture {
    int id;  // resource name, of type SPLASH_PICTURE_TYPE
    int cx;  // its width and height, pixels
    int cy;
} SplashPicture;
// The pictures of this build, by ascending height.
extern const SplashPicture g_pictures[];
// The entry of g_pictures that was loaded and is drawn.
extern int g_iPicture;

// The entry of g_pictures to draw into a window this many pixels high: the shortest
// picture at least as tall as the window, or the tallest when none is.
int ChoosePicture(int cyWindow);

// The window class names of the picture and of the backdrop (a branded build's own,
// from its version header).
#define PICTURE_CLASS SPLASH_PICTURE_CLASS_NAME
#define BACKDROP_CLASS SPLASH_BACKDROP_CLASS_NAME

// Registers the picture class and the backdrop class; non-zero when both registrations
// succeeded.
int RegisterSplashClasses(HINSTANCE hInstance);

// The monitor a greeting of one's own is centred on and the rectangle its backdrop
// covers, in screen coordinates: by the build's SPLASH_MONITOR and SPLASH_BACKDROP, the
// primary screen where the system cannot tell.
void ChooseSplashArea(RECT *prcMonitor, RECT *prcBackdrop);

// Runs the greeting from loading the picture to destroying the backdrop; FALSE when
// either window could not be created.
BOOL CreateSplash(HINSTANCE hInstance, int nCmdShow);

// Plays the sound resource to its end, retrying a refused attempt after a pause.
void PlaySplashSound(void);

// A greeting that fades or can be dismissed: the sound played asynchronously with a
// message loop until its length has passed, a click or key allowed by the build ends it,
// or the quit message comes; the picture's brightness follows the fade on the way.
void AwaitSplashSound(HWND hwndBackdrop, HWND hwndPicture);
// The playing time of a RIFF WAVE image of cbWave bytes, milliseconds rounded up; 0 for
// anything else.
DWORD WaveLengthMs(const BYTE *lpWave, DWORD cbWave);
// The picture's brightness (0 to 255) elapsed milliseconds into a sound of length
// milliseconds: rising over the fade's first stretch, falling over its last.
BYTE FadeAlpha(DWORD elapsed, DWORD length);
// The fade's length, milliseconds (SPLASH_FADE); a variable, so that a build without a
// fade has no stretch to divide by.
extern DWORD g_dwFadeMs;
// The brightness the picture is painted at: 255 whole, 0 black.
extern BYTE g_bPictureAlpha;
// Set once a click or key has ended the greeting: the teardown is not undone.
extern BOOL g_fDismissed;

// The two window procedures, exported from the program under these names.
extern "C" LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK BgWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
