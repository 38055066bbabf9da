// The monitors and the mouse pointer: which monitor holds a point, each monitor's
// rectangles, their enumeration, the pointer's place. The monitors are those the host
// set up (common/screen.cpp); a handle names one by its place in that list.
#include "user32/user_private.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace winlayer::user32 {
namespace {

constexpr uintptr_t kFirstMonitor = 0x00010001;  // handles count up from here, the primary first

HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(kFirstMonitor + index); }

// The monitor's index, or -1 for a handle that names none.
long MonitorIndex(HMONITOR monitor, size_t count) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    if (value < kFirstMonitor || value - kFirstMonitor >= count) return -1;
    return static_cast<long>(value - kFirstMonitor);
}

bool Contains(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// How far p lies outside r, as a squared distance (0 inside).
int64_t DistanceSquared(const RECT &r, POINT p) {
    const int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - (r.right - 1) : 0);
    const int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - (r.bottom - 1) : 0);
    return dx * dx + dy * dy;
}

}  // namespace
}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" {

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags) {
    return Entry("MonitorFromPoint", {pt.x, pt.y, dwFlags}, [&]() -> HMONITOR {
        const std::vector<RECT> monitors = ScreenMonitors();
        for (size_t i = 0; i < monitors.size(); ++i)
            if (Contains(monitors[i], pt)) return MonitorHandle(i);
        if (dwFlags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
        if (dwFlags != MONITOR_DEFAULTTONEAREST) return nullptr;
        size_t nearest = 0;
        for (size_t i = 1; i < monitors.size(); ++i)
            if (DistanceSquared(monitors[i], pt) < DistanceSquared(monitors[nearest], pt)) nearest = i;
        return MonitorHandle(nearest);
    });
}

BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    return Entry("GetMonitorInfoA", {hMonitor, lpmi}, [&]() -> BOOL {
        const std::vector<RECT> monitors = ScreenMonitors();
        const long index = MonitorIndex(hMonitor, monitors.size());
        if (index < 0) {
            SetLastError(ERROR_INVALID_MONITOR_HANDLE);
            return FALSE;
        }
        if (!lpmi || (lpmi->cbSize != sizeof(MONITORINFO) && lpmi->cbSize != sizeof(MONITORINFOEXA))) return FALSE;
        // No taskbar or panel: the work area is the whole monitor.
        lpmi->rcMonitor = monitors[index];
        lpmi->rcWork = monitors[index];
        lpmi->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
        if (lpmi->cbSize == sizeof(MONITORINFOEXA)) {
            MONITORINFOEXA *ex = reinterpret_cast<MONITORINFOEXA *>(lpmi);
            std::snprintf(ex->szDevice, sizeof ex->szDevice, "\\\\.\\DISPLAY%ld", index + 1);
        }
        return TRUE;
    });
}

// Only the form without a device context is kept: the greeting enumerates the desktop's
// monitors, never those a DC shows.
BOOL WINAPI EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
    return Entry("EnumDisplayMonitors", {hdc, lprcClip, reinterpret_cast<const void *>(lpfnEnum)}, [&]() -> BOOL {
        if (hdc || !lpfnEnum) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const std::vector<RECT> monitors = ScreenMonitors();
        for (size_t i = 0; i < monitors.size(); ++i) {
            RECT r = monitors[i];
            if (lprcClip) {
                r.left = std::max(r.left, lprcClip->left);
                r.top = std::max(r.top, lprcClip->top);
                r.right = std::min(r.right, lprcClip->right);
                r.bottom = std::min(r.bottom, lprcClip->bottom);
                if (r.right <= r.left || r.bottom <= r.top) continue;
            }
            if (!lpfnEnum(MonitorHandle(i), nullptr, &r, dwData)) return FALSE;
        }
        return TRUE;
    });
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    return Entry("GetCursorPos", {lpPoint}, [&]() -> BOOL {
        if (!lpPoint) {
            SetLastError(ERROR_NOACCESS);
            return FALSE;
        }
        *lpPoint = CursorPosition();
        return TRUE;
    });
}

}  // extern "C"
