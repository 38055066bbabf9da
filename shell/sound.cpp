// The greeting's sound, played synchronously from the resource's memory. A refused
// attempt is followed by a one-second pause; after 61 attempts the greeting goes on.
#include "splash.h"
#include "splash_res.h"

static const int SOUND_ATTEMPTS = 61;
static const DWORD SOUND_RETRY_PAUSE = 1000;

void PlaySplashSound(void) {
    HRSRC hrsrc;
    HGLOBAL hres;
    LPCSTR lpWave;
    int attempt;

    // A missing resource passes null on at each step; a null sound plays at once.
    hrsrc = FindResourceA(g_hInstance, MAKEINTRESOURCE(SPLASH_SOUND_ID), MAKEINTRESOURCE(SPLASH_SOUND_TYPE));
    hres = LoadResource(g_hInstance, hrsrc);
    lpWave = (LPCSTR)LockResource(hres);

    for (attempt = 1; attempt <= SOUND_ATTEMPTS; attempt++) {
        if (PlaySoundA(lpWave, NULL, SND_MEMORY | SND_SYNC)) break;
        Sleep(SOUND_RETRY_PAUSE);
    }

    FreeResource(hres);
}
