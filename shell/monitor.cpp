// Where a greeting of one's own shows: the monitor its picture is centred on and the
// rectangle its backdrop covers. The monitor calls are looked up at run time, as systems
// before Windows 98 and 2000 lack them; there, and whenever they fail, the primary
// screen is used.
#include <splash_options.h>

#include "splash.h"

typedef HMONITOR(WINAPI *MONITORFROMPOINTPROC)(POINT pt, DWORD dwFlags);
typedef BOOL(WINAPI *GETMONITORINFOPROC)(HMONITOR hMonitor, LPMONITORINFO lpmi);
typedef BOOL(WINAPI *ENUMDISPLAYMONITORSPROC)(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);

// What one pass over the monitors collects: the wanted one (by its place from 1) and
// the rectangle holding them all.
typedef struct MonitorSearch {
    int wanted;
    int seen;
    BOOL found;
    RECT rcFound;
    RECT rcAll;
} MonitorSearch;

static BOOL CALLBACK VisitMonitor(HMONITOR hMonitor, HDC hdc, LPRECT prc, LPARAM lParam) {
    MonitorSearch *search = (MonitorSearch *)lParam;

    (void)hMonitor;
    (void)hdc;
    search->seen++;
    if (search->seen == search->wanted) {
        search->rcFound = *prc;
        search->found = TRUE;
    }
    if (search->seen == 1) {
        search->rcAll = *prc;
    } else {
        if (prc->left < search->rcAll.left) search->rcAll.left = prc->left;
        if (prc->top < search->rcAll.top) search->rcAll.top = prc->top;
        if (prc->right > search->rcAll.right) search->rcAll.right = prc->right;
        if (prc->bottom > search->rcAll.bottom) search->rcAll.bottom = prc->bottom;
    }
    return TRUE;
}

// A user32 function by name, or null; the cast through a function of no arguments is
// the one a looked-up address allows.
static FARPROC User32Function(LPCSTR name) {
    HMODULE hUser32 = GetModuleHandleA("user32.dll");

    if (hUser32 == NULL) return NULL;
    return GetProcAddress(hUser32, name);
}

void ChooseSplashArea(RECT *prcMonitor, RECT *prcBackdrop) {
    MONITORFROMPOINTPROC pMonitorFromPoint;
    GETMONITORINFOPROC pGetMonitorInfo;
    ENUMDISPLAYMONITORSPROC pEnumDisplayMonitors;
    MonitorSearch search;
    MONITORINFO info;
    POINT pt;

    prcMonitor->left = 0;
    prcMonitor->top = 0;
    prcMonitor->right = GetSystemMetrics(SM_CXSCREEN);
    prcMonitor->bottom = GetSystemMetrics(SM_CYSCREEN);
    *prcBackdrop = *prcMonitor;

    pMonitorFromPoint = (MONITORFROMPOINTPROC)(void (*)(void))User32Function("MonitorFromPoint");
    pGetMonitorInfo = (GETMONITORINFOPROC)(void (*)(void))User32Function("GetMonitorInfoA");
    pEnumDisplayMonitors = (ENUMDISPLAYMONITORSPROC)(void (*)(void))User32Function("EnumDisplayMonitors");
    if (pMonitorFromPoint == NULL || pGetMonitorInfo == NULL || pEnumDisplayMonitors == NULL) return;

    search.wanted = SPLASH_MONITOR > 0 ? SPLASH_MONITOR : 0;
    search.seen = 0;
    search.found = FALSE;
    if (!pEnumDisplayMonitors(NULL, NULL, VisitMonitor, (LPARAM)&search)) search.seen = 0;

    if (SPLASH_MONITOR > 0 && search.found) *prcMonitor = search.rcFound;
    if (SPLASH_MONITOR < 0 && GetCursorPos(&pt)) {
        info.cbSize = sizeof info;
        if (pGetMonitorInfo(pMonitorFromPoint(pt, MONITOR_DEFAULTTOPRIMARY), &info)) *prcMonitor = info.rcMonitor;
    }
    *prcBackdrop = SPLASH_BACKDROP_ALL && search.seen > 0 ? search.rcAll : *prcMonitor;
}
