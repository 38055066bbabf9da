// Windows: creation with the platform's creation messages, the tree of parents and
// children, destruction of a window and its descendants, and the queries on a window's
// state and rectangles.
#include "user32/user_private.h"

#include <algorithm>

namespace winlayer::user32 {

Window *CheckWindow(HWND hwnd) {
    Window *w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

void DestroyTree(Window *w) {
    HWND hwnd = w->handle;
    w->destroying = true;
    Send(hwnd, WM_DESTROY, 0, 0);
    if (Window *still = Find(hwnd)) {
        std::vector<HWND> children = still->children;
        for (HWND child : children) {
            if (Window *c = Find(child)) DestroyTree(c);
        }
    }
    Send(hwnd, WM_NCDESTROY, 0, 0);
    Window *dead = Find(hwnd);
    if (!dead) return;
    UserState &state = State();
    std::vector<HWND> &siblings = SiblingList(dead);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    if (state.active == hwnd) state.active = nullptr;
    if (state.focus == hwnd) state.focus = nullptr;
    std::erase_if(state.queue, [hwnd](const MSG &m) { return m.hwnd == hwnd; });
    if (dead->own_dc) gdi::DeleteScreenDC(dead->own_dc);
    if (dead->window_class) --dead->window_class->windows;
    state.windows.erase(hwnd);
}

size_t LiveWindows() { return State().windows.size(); }

void Reset() {
    UserState &state = State();
    for (auto &[hwnd, w] : state.windows) {
        if (w->own_dc) gdi::DeleteScreenDC(w->own_dc);
    }
    state = UserState{};
}

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

namespace {

// Fails a creation that got as far as the window procedure: the window goes quietly.
HWND AbandonCreation(Window *w, bool destroy_messages) {
    HWND hwnd = w->handle;
    if (destroy_messages) Send(hwnd, WM_DESTROY, 0, 0);
    if (Window *still = Find(hwnd)) {
        still->destroying = true;
        Send(hwnd, WM_NCDESTROY, 0, 0);
        if (Window *dead = Find(hwnd)) {
            std::vector<HWND> &siblings = SiblingList(dead);
            siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
            if (dead->own_dc) gdi::DeleteScreenDC(dead->own_dc);
            --dead->window_class->windows;
            State().windows.erase(hwnd);
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) try {
    LogCall("CreateWindowExA(" + std::to_string(dwExStyle) + ", " + FormatName(lpClassName) + ", " +
            FormatName(lpWindowName) + ", " + std::to_string(dwStyle) + ", " + std::to_string(X) + ", " +
            std::to_string(Y) + ", " + std::to_string(nWidth) + ", " + std::to_string(nHeight) + ", " +
            FormatHandle(hWndParent) + ", " + FormatHandle(hMenu) + ", " + FormatHandle(hInstance) + ", " +
            FormatHandle(lpParam) + ")");
    if (ShouldFailCall("CreateWindowExA")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!lpClassName) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    WindowClass *window_class = FindClass(lpClassName);
    if (!window_class) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    bool child = (dwStyle & WS_CHILD) != 0;
    if (hWndParent && !Find(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (child && !hWndParent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // CW_USEDEFAULT asks for a cascade position that this layer does not model: the
    // window starts at the origin with no size, as the platform does for popups.
    if (X == CW_USEDEFAULT) X = Y = 0;
    if (nWidth == CW_USEDEFAULT) nWidth = nHeight = 0;

    UserState &state = State();
    auto window = std::make_unique<Window>();
    Window *w = window.get();
    w->handle = reinterpret_cast<HWND>(state.next_handle);
    state.next_handle += 0x2;
    w->window_class = window_class;
    w->proc = window_class->record.lpfnWndProc;
    w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    // A top-level window always clips its siblings, and its style says so.
    if (!child) w->style |= WS_CLIPSIBLINGS;
    w->ex_style = dwExStyle;
    if (lpWindowName && !IS_INTRESOURCE(lpWindowName)) w->text = lpWindowName;
    if (!child && !w->text.empty()) host::SetTitle(w->text);
    if (child) {
        w->parent = hWndParent;
        w->id = hMenu;
    } else {
        w->owner = hWndParent;
    }
    w->instance = hInstance;
    w->window = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
    w->client = w->window;
    ++window_class->windows;
    state.windows[w->handle] = std::move(window);
    if (child) {
        Window *parent = Find(hWndParent);
        parent->children.insert(parent->children.begin(), w->handle);
    } else {
        Reorder(w, (dwExStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    }
    HWND hwnd = w->handle;

    CREATESTRUCTA cs{lpParam,      hInstance,   hMenu,    hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                     lpWindowName, lpClassName, dwExStyle};
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return AbandonCreation(w, false);
    RECT rect = w->window;
    Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    if (!(w = Find(hwnd))) return nullptr;
    w->client = rect;
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return AbandonCreation(w, true);
    if (!(w = Find(hwnd))) return nullptr;
    Send(hwnd, WM_SIZE, 0, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if (!(w = Find(hwnd))) return nullptr;
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
    if (child)
        Send(hWndParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, reinterpret_cast<uintptr_t>(hMenu)),
             reinterpret_cast<LPARAM>(hwnd));
    if ((dwStyle & WS_VISIBLE) && Find(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return Find(hwnd) ? hwnd : nullptr;
} catch (...) {
    return OutOfMemory<HWND>();
}

BOOL WINAPI DestroyWindow(HWND hWnd) try {
    LogCall("DestroyWindow(" + FormatHandle(hWnd) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE;
    if (w->style & WS_VISIBLE) {
        UINT flags = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
        SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, flags);
        if (!(w = Find(hWnd))) return TRUE;
    }
    DeactivateIfActive(w);
    if (!(w = Find(hWnd))) return TRUE;
    if (Window *parent = Find(w->parent); parent && !parent->destroying && !(w->ex_style & WS_EX_NOPARENTNOTIFY)) {
        Send(parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, reinterpret_cast<uintptr_t>(w->id)),
             reinterpret_cast<LPARAM>(hWnd));
        if (!(w = Find(hWnd))) return TRUE;
    }
    DestroyTree(w);
    return TRUE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

BOOL WINAPI IsWindow(HWND hWnd) try {
    LogCall("IsWindow(" + FormatHandle(hWnd) + ")");
    return Find(hWnd) ? TRUE : FALSE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

BOOL WINAPI IsWindowVisible(HWND hWnd) try {
    LogCall("IsWindowVisible(" + FormatHandle(hWnd) + ")");
    Window *w = Find(hWnd);
    return w && VisibleChain(w) ? TRUE : FALSE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

HWND WINAPI GetParent(HWND hWnd) try {
    LogCall("GetParent(" + FormatHandle(hWnd) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
} catch (...) {
    return OutOfMemory<HWND>();
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) try {
    LogCall("GetWindowLongA(" + FormatHandle(hWnd) + ", " + std::to_string(nIndex) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w) return 0;
    switch (nIndex) {
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
        case GWL_ID: return static_cast<LONG>(reinterpret_cast<uintptr_t>(w->id));
        default:
            // Pointer-sized fields do not fit a LONG on this host; they are not offered.
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
} catch (...) {
    return OutOfMemory<LONG>();
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) try {
    LogCall("GetClientRect(" + FormatHandle(hWnd) + ", " + FormatHandle(lpRect) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) try {
    LogCall("GetWindowRect(" + FormatHandle(hWnd) + ", " + FormatHandle(lpRect) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = WindowScreenRect(w);
    return TRUE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

}  // extern "C"
