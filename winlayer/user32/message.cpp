// The thread's message queue and message delivery: sent messages go straight to the
// window procedure, posted ones wait in the queue; GetMessageA yields posted messages,
// then the quit message, then WM_PAINT for windows with an update region.
#include "user32/user_private.h"

#include <cstdio>

namespace winlayer::user32 {

UserState &State() {
    static UserState state;
    return state;
}

Window *Find(HWND hwnd) {
    auto &windows = State().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

LRESULT Deliver(Window *w, UINT message, WPARAM wParam, LPARAM lParam, bool posted) {
    UserState &state = State();
    LogMessage(MessageRecord{w->handle, message, wParam, lParam, state.depth, posted, 0});
    if (!w->proc) return 0;
    ++state.depth;
    LRESULT result = w->proc(w->handle, message, wParam, lParam);
    --state.depth;
    return result;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Find(hwnd);
    return w ? Deliver(w, message, wParam, lParam, false) : 0;
}

namespace {

bool Matches(const MSG &msg, HWND filter, UINT min, UINT max) {
    if (filter && msg.hwnd != filter) return false;
    if (min == 0 && max == 0) return true;
    return msg.message >= min && msg.message <= max;
}

bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

// One retrieval attempt in the platform's order of priority; true when msg was filled.
bool Retrieve(MSG *msg, HWND filter, UINT min, UINT max, bool remove) {
    UserState &state = State();
    for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
        if (!Matches(*it, filter, min, max)) continue;
        *msg = *it;
        if (remove) state.queue.erase(it);
        return true;
    }
    if (state.quit_posted && InRange(WM_QUIT, min, max)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.quit_code), 0, 0, {0, 0}};
        if (remove) state.quit_posted = false;
        return true;
    }
    if (InRange(WM_PAINT, min, max)) {
        if (HWND hwnd = FindPaintWindow(filter)) {
            *msg = MSG{hwnd, WM_PAINT, 0, 0, 0, {0, 0}};
            return true;
        }
    }
    // Timers come last, after painting, as on the platform.
    return InRange(WM_TIMER, min, max) && TakeDueTimer(filter, msg, remove);
}

}  // namespace

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" {

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return Entry("SendMessageA", {hWnd, Msg, wParam, lParam}, [&]() -> LRESULT {
        Window *w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return Deliver(w, Msg, wParam, lParam, false);
    });
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return Entry("PostMessageA", {hWnd, Msg, wParam, lParam}, [&]() -> BOOL {
        if (hWnd && !Find(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        State().queue.push_back(MSG{hWnd, Msg, wParam, lParam, static_cast<DWORD>(NowMs()), {0, 0}});
        return TRUE;
    });
}

// No failure result: the quit is posted even when the call cannot be recorded.
void WINAPI PostQuitMessage(int nExitCode) {
    RecordCall("PostQuitMessage", {nExitCode});
    State().quit_posted = true;
    State().quit_code = nExitCode;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    return Entry("GetMessageA", {lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax}, [&]() -> BOOL {
        if (!lpMsg) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        if (hWnd && !Find(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        // Blocks as the platform does: only the host's input can end the wait.
        while (!Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
            host::PumpEvents();
            if (Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) break;
            kernel32::Wait(MsUntilNextTimer(10));
        }
        return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    });
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    return Entry("PeekMessageA", {lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg}, [&]() -> BOOL {
        if (!lpMsg || (wRemoveMsg & ~static_cast<UINT>(PM_REMOVE)) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        host::PumpEvents();
        return Retrieve(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
    });
}

// No keyboard layout is modelled: only the keys that type the same character on every
// layout are translated into WM_CHAR.
BOOL WINAPI TranslateMessage(const MSG *lpMsg) {
    return Entry("TranslateMessage", {lpMsg}, [&]() -> BOOL {
        if (!lpMsg) return FALSE;
        const UINT m = lpMsg->message;
        if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
        // A key press that types a character (no shift key is ever down here) posts its
        // WM_CHAR behind what is queued; every key message answers TRUE.
        const WPARAM vk = lpMsg->wParam;
        WPARAM ch = 0;
        if (vk >= 'A' && vk <= 'Z') ch = vk - 'A' + 'a';
        // Backspace, tab, return, escape and space type their own codes.
        if ((vk >= '0' && vk <= '9') || vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B || vk == 0x20) ch = vk;
        if (m == WM_KEYDOWN && ch)
            State().queue.push_back(
                MSG{lpMsg->hwnd, WM_CHAR, ch, lpMsg->lParam, static_cast<DWORD>(NowMs()), CursorPosition()});
        return TRUE;
    });
}

LRESULT WINAPI DispatchMessageA(const MSG *lpMsg) {
    return Entry("DispatchMessageA", {lpMsg}, [&]() -> LRESULT {
        if (!lpMsg) return 0;
        // A timer with a procedure of its own calls it instead of the window's.
        if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
            reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
            return 0;
        }
        if (!lpMsg->hwnd) return 0;
        Window *w = Find(lpMsg->hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        return Deliver(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam, true);
    });
}

}  // extern "C"

namespace winlayer {

void PostMouseClick(int x, int y) {
    HWND hwnd = user32::WindowFromScreenPoint(x, y);
    Window *w = Find(hwnd);
    if (!w) return;
    POINT origin = ClientOrigin(w);
    LPARAM lParam = MAKELPARAM(x - origin.x, y - origin.y);
    auto &queue = State().queue;
    DWORD now = static_cast<DWORD>(NowMs());
    queue.push_back(MSG{hwnd, WM_LBUTTONDOWN, MK_LBUTTON, lParam, now, {x, y}});
    queue.push_back(MSG{hwnd, WM_LBUTTONUP, 0, lParam, now, {x, y}});
}

}  // namespace winlayer

namespace winlayer {

void PostKeyPress(UINT vk) {
    UserState &state = State();
    HWND hwnd = state.focus ? state.focus : state.active;
    if (!Find(hwnd)) return;
    // The repeat count 1 and the transition bits of a press and a release.
    state.queue.push_back(MSG{hwnd, WM_KEYDOWN, vk, 1, static_cast<DWORD>(NowMs()), CursorPosition()});
    state.queue.push_back(
        MSG{hwnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u), static_cast<DWORD>(NowMs()), CursorPosition()});
}

}  // namespace winlayer
