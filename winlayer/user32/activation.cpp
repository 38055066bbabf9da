// Activation and focus: the active top-level window and the focus window, changed with
// the platform's message sequence, and what becomes active when the active one goes.
#include "user32/user_private.h"

namespace winlayer::user32 {

HWND NextActivatable(HWND except) {
    for (HWND hwnd : State().top_level) {
        const Window *w = Find(hwnd);
        if (hwnd != except && w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return hwnd;
    }
    return nullptr;
}

void DeactivateIfActive(Window *w) {
    if (State().active == w->handle) ActivateWindow(NextActivatable(w->handle));
}

void SetFocusTo(HWND hwnd) {
    UserState &state = State();
    if (state.focus == hwnd) return;
    HWND old = state.focus;
    state.focus = hwnd;
    if (old && Find(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && Find(hwnd)) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

// Activation as the platform sequences it: the old window hears WM_NCACTIVATE and
// WM_ACTIVATE(WA_INACTIVE); the new one WM_QUERYNEWPALETTE and WM_ACTIVATEAPP when the
// application was not active, then WM_NCACTIVATE and WM_ACTIVATE. A change asked for
// from inside a window procedure that is handling an activation change is ignored.
void ActivateWindow(HWND hwnd) {
    UserState &state = State();
    if (state.activation_in_progress || state.active == hwnd) return;
    state.activation_in_progress = true;
    HWND old = state.active;
    state.active = hwnd;
    if (Window *o = Find(old)) {
        WPARAM minimized = (o->style & WS_MINIMIZE) ? 1 : 0;
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized), reinterpret_cast<LPARAM>(hwnd));
    }
    if (Window *n = Find(hwnd)) {
        if (!old) {
            Send(hwnd, WM_QUERYNEWPALETTE, 0, 0);
            Send(hwnd, WM_ACTIVATEAPP, TRUE, 0);
        }
        WPARAM minimized = (n->style & WS_MINIMIZE) ? 1 : 0;
        Send(hwnd, WM_NCACTIVATE, TRUE, 0);
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized), reinterpret_cast<LPARAM>(old));
    } else if (old && Find(old)) {
        Send(old, WM_ACTIVATEAPP, FALSE, 0);
        SetFocusTo(nullptr);
    } else {
        state.focus = nullptr;
    }
    state.activation_in_progress = false;
}

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" {

HWND WINAPI GetActiveWindow(void) {
    return Entry("GetActiveWindow", {}, [&]() -> HWND { return State().active; });
}

HWND WINAPI GetForegroundWindow(void) {
    return Entry("GetForegroundWindow", {}, [&]() -> HWND { return State().active; });
}

HWND WINAPI GetFocus(void) {
    return Entry("GetFocus", {}, [&]() -> HWND { return State().focus; });
}

}  // extern "C"
