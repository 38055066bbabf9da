// The sound of a greeting that fades or can be dismissed: played asynchronously while
// a message loop runs until its length has passed, a click or key ends it, or the quit
// message comes. A timer drives the loop; each tick sets the picture's brightness from
// the time the sound has played, so that the fade keeps to the clock however often the
// ticks come.
#include <splash_options.h>

#include "splash.h"
#include "splash_res.h"

static const UINT_PTR SPLASH_TIMER = 1;
// Ten milliseconds asks for every tick the system gives (about one a frame).
static const UINT SPLASH_TICK = 10;
static const int SOUND_ATTEMPTS = 61;
static const DWORD SOUND_RETRY_PAUSE = 1000;

BYTE g_bPictureAlpha = SPLASH_FADE_MS > 0 ? 0 : 255;
BOOL g_fDismissed;

static DWORD ReadLe32(const BYTE *p) { return p[0] | (p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24); }

DWORD WaveLengthMs(const BYTE *lpWave, DWORD cbWave) {
    DWORD offset = 12;
    DWORD bytesPerSecond = 0;
    DWORD cbData = 0;
    BOOL data = FALSE;

    if (lpWave == NULL || cbWave < 12 || ReadLe32(lpWave) != 0x46464952 || ReadLe32(lpWave + 8) != 0x45564157) return 0;
    while (offset <= cbWave - 8 && !data) {
        DWORD tag = ReadLe32(lpWave + offset);
        DWORD size = ReadLe32(lpWave + offset + 4);
        if (tag == 0x20746D66 && size >= 16 && size <= cbWave - offset - 8)
            bytesPerSecond = ReadLe32(lpWave + offset + 16);
        if (tag == 0x61746164) {
            cbData = size < cbWave - offset - 8 ? size : cbWave - offset - 8;
            data = TRUE;
        }
        if (size > cbWave - offset - 8) break;
        offset += 8 + size + (size & 1);
    }
    if (!data || bytesPerSecond == 0) return 0;
    return (DWORD)(((ULONGLONG)cbData * 1000 + bytesPerSecond - 1) / bytesPerSecond);
}

DWORD g_dwFadeMs = SPLASH_FADE_MS;

BYTE FadeAlpha(DWORD elapsed, DWORD length) {
    DWORD left;
    DWORD nearer;

    if (g_dwFadeMs == 0) return 255;
    if (elapsed >= length) return 0;
    left = length - elapsed;
    nearer = elapsed < left ? elapsed : left;
    if (nearer >= g_dwFadeMs) return 255;
    return (BYTE)(nearer * 255 / g_dwFadeMs);
}

static void SetPictureAlpha(HWND hwndPicture, BYTE alpha) {
    if (alpha == g_bPictureAlpha) return;
    g_bPictureAlpha = alpha;
    // The paint covers the whole window: no erase in the background colour first.
    InvalidateRect(hwndPicture, NULL, FALSE);
    UpdateWindow(hwndPicture);
}

static BOOL Dismisses(UINT message) {
    if (SPLASH_DISMISS_CLICK && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN))
        return TRUE;
    return SPLASH_DISMISS_KEY && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
}

void AwaitSplashSound(HWND hwndBackdrop, HWND hwndPicture) {
    HRSRC hrsrc;
    HGLOBAL hres;
    LPCSTR lpWave;
    DWORD length;
    DWORD start;
    DWORD elapsed;
    int attempt = 0;
    BOOL playing = FALSE;
    BOOL over = FALSE;
    MSG msg;
    BOOL got;

    hrsrc = FindResourceA(g_hInstance, MAKEINTRESOURCE(SPLASH_SOUND_ID), MAKEINTRESOURCE(SPLASH_SOUND_TYPE));
    hres = LoadResource(g_hInstance, hrsrc);
    lpWave = (LPCSTR)LockResource(hres);
    length = WaveLengthMs((const BYTE *)lpWave, hrsrc != NULL ? SizeofResource(g_hInstance, hrsrc) : 0);

    // A refused attempt is tried again after a pause, as the synchronous sound is; a null
    // sound plays at once and lasts no time.
    // The clock starts once the call returns, the sound under way, so that the loop never
    // stops it short.
    if (PlaySoundA(lpWave, NULL, SND_MEMORY | SND_ASYNC | SND_NODEFAULT) || lpWave == NULL) playing = TRUE;
    start = GetTickCount();
    attempt = 1;
    if (!SetTimer(hwndBackdrop, SPLASH_TIMER, SPLASH_TICK, NULL)) over = TRUE;

    while (!over) {
        got = GetMessageA(&msg, NULL, 0, 0);
        if (got == 0) {
            // Passed on, so that the caller's loop sees it too.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (got == -1) break;
        if (Dismisses(msg.message)) {
            g_fDismissed = TRUE;
            break;
        }
        if (msg.message == WM_TIMER && msg.hwnd == hwndBackdrop && msg.wParam == SPLASH_TIMER) {
            elapsed = GetTickCount() - start;
            if (!playing) {
                if (elapsed < SOUND_RETRY_PAUSE) continue;
                if (PlaySoundA(lpWave, NULL, SND_MEMORY | SND_ASYNC | SND_NODEFAULT))
                    playing = TRUE;
                else if (++attempt >= SOUND_ATTEMPTS)
                    over = TRUE;
                start = GetTickCount();
                continue;
            }
            if (elapsed >= length) over = TRUE;
            SetPictureAlpha(hwndPicture, FadeAlpha(elapsed, length));
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    KillTimer(hwndBackdrop, SPLASH_TIMER);
    PlaySoundA(NULL, NULL, 0);
    FreeResource(hres);
}
