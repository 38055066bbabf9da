// Timestamps of the greeting's run, taken at the edges of the calls the shell makes
// (linked with --wrap, so neither shell/ nor winlayer/ changes): program start, WinMain,
// the end of the picture window's first paint, the sound's start and end. Written as
// "name=nanoseconds" (CLOCK_MONOTONIC) to the file SPLASH_BENCH_TRACE names.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "splash.h"

extern "C" {
BOOL WINAPI __real_EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint);
BOOL WINAPI __real_PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);
int WINAPI __real_WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
}

namespace {

enum Mark { kStart, kWinMain, kFirstPaint, kSoundStart, kSoundEnd, kWinMainEnd, kMarks };
const char *const kMarkNames[kMarks] = {"start", "winmain", "first_paint", "sound_start", "sound_end", "winmain_end"};
long long g_marks[kMarks];

long long NowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void Stamp(Mark mark) {
    if (g_marks[mark] == 0) g_marks[mark] = NowNs();
}

// Runs before main, after the dynamic loader and the static constructors before it.
__attribute__((constructor)) void StampStart() { Stamp(kStart); }

void WriteMarks() {
    const char *path = std::getenv("SPLASH_BENCH_TRACE");
    if (!path || !*path) return;
    char text[512];
    int length = 0;
    for (int i = 0; i < kMarks; ++i)
        length += std::snprintf(text + length, sizeof text - length, "%s=%lld\n", kMarkNames[i], g_marks[i]);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, text, static_cast<size_t>(length)) != length) std::fprintf(stderr, "trace: short write\n");
    close(fd);
}

}  // namespace

extern "C" {

BOOL WINAPI __wrap_EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
    BOOL result = __real_EndPaint(hWnd, lpPaint);
    if (hWnd != NULL && hWnd == g_hwndPicture) Stamp(kFirstPaint);
    return result;
}

BOOL WINAPI __wrap_PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    Stamp(kSoundStart);
    BOOL result = __real_PlaySoundA(pszSound, hmod, fdwSound);
    if (pszSound != NULL) Stamp(kSoundEnd);
    return result;
}

int WINAPI __wrap_WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
    Stamp(kWinMain);
    int result = __real_WinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
    Stamp(kWinMainEnd);
    WriteMarks();
    return result;
}

}  // extern "C"
