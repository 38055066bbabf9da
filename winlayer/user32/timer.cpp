// Timers: SetTimer and KillTimer, and the WM_TIMER that GetMessageA and PeekMessageA
// hand out once one is due, after posted messages and painting. A timer owes at most
// one WM_TIMER however long it waited.
#include "user32/user_private.h"

#include <algorithm>

namespace winlayer::user32 {
namespace {

// The platform's bounds on an interval (USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM).
constexpr UINT kMinElapse = 10;
constexpr UINT kMaxElapse = 0x7FFFFFFF;

std::vector<Timer>::iterator FindTimer(HWND hwnd, UINT_PTR id) {
    auto &timers = State().timers;
    return std::find_if(timers.begin(), timers.end(), [&](const Timer &t) { return t.hwnd == hwnd && t.id == id; });
}

}  // namespace

bool TakeDueTimer(HWND filter, MSG *msg, bool remove) {
    auto &timers = State().timers;
    // A window's timers end with it.
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](const Timer &t) { return t.hwnd && !Find(t.hwnd); }),
                 timers.end());
    const uint64_t now = NowMs();
    for (Timer &t : timers) {
        if (t.due > now || (filter && t.hwnd != filter)) continue;
        *msg = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), CursorPosition()};
        if (remove) t.due = now + t.elapse;
        return true;
    }
    return false;
}

DWORD MsUntilNextTimer(DWORD cap) {
    const uint64_t now = NowMs();
    uint64_t wait = cap;
    for (const Timer &t : State().timers) wait = std::min<uint64_t>(wait, t.due > now ? t.due - now : 0);
    return static_cast<DWORD>(wait);
}

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" {

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    return Entry("SetTimer", {hWnd, nIDEvent, uElapse}, [&]() -> UINT_PTR {
        if (hWnd && !CheckWindow(hWnd)) return 0;
        const UINT elapse = std::clamp(uElapse, kMinElapse, kMaxElapse);
        UserState &state = State();
        // Without a window the timer gets an id of its own, unless it names one of them.
        UINT_PTR id = nIDEvent;
        if (!hWnd && (id == 0 || FindTimer(nullptr, id) == state.timers.end())) id = ++state.next_timer_id;
        auto it = FindTimer(hWnd, id);
        Timer timer{hWnd, id, elapse, lpTimerFunc, NowMs() + elapse};
        if (it != state.timers.end())
            *it = timer;
        else
            state.timers.push_back(timer);
        // A window's timer answers its own id (1 for id 0), as the platform does.
        return hWnd ? (id ? id : 1) : id;
    });
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    return Entry("KillTimer", {hWnd, uIDEvent}, [&]() -> BOOL {
        auto it = FindTimer(hWnd, uIDEvent);
        if (it == State().timers.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        State().timers.erase(it);
        // A WM_TIMER already taken but not yet dispatched stays valid; none is owed any more.
        return TRUE;
    });
}

}  // extern "C"
