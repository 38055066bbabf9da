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

// The class a new window is made of, or null with the error the platform reports for a
// creation it refuses before any message is sent.
WindowClass *CreationClass(LPCSTR class_name, DWORD style, HWND parent) {
    if (ShouldFailCall("CreateWindowExA")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!class_name) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    WindowClass *window_class = FindClass(class_name);
    if (!window_class) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent && !Find(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    return window_class;
}

// A new window as cs describes it, in the window list and placed among its siblings (a
// child on top of its parent's children, a top-level window by its topmost style), still
// hidden and sent nothing.
Window *AddWindow(WindowClass *window_class, const CREATESTRUCTA &cs) {
    const bool child = (cs.style & WS_CHILD) != 0;
    UserState &state = State();
    auto window = std::make_unique<Window>();
    Window *w = window.get();
    w->handle = reinterpret_cast<HWND>(state.next_handle);
    state.next_handle += 0x2;
    w->window_class = window_class;
    w->proc = window_class->record.lpfnWndProc;
    w->style = static_cast<DWORD>(cs.style) & ~static_cast<DWORD>(WS_VISIBLE);
    // A top-level window always clips its siblings, and its style says so.
    if (!child) w->style |= WS_CLIPSIBLINGS;
    w->ex_style = cs.dwExStyle;
    if (cs.lpszName && !IS_INTRESOURCE(cs.lpszName)) w->text = cs.lpszName;
    if (!child && !w->text.empty()) host::SetTitle(w->text);
    if (child) {
        w->parent = cs.hwndParent;
        w->id = cs.hMenu;
    } else {
        w->owner = cs.hwndParent;
    }
    w->instance = cs.hInstance;
    w->window = RECT{cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0)};
    w->client = w->window;
    ++window_class->windows;
    state.windows[w->handle] = std::move(window);
    if (child) {
        Window *parent = Find(cs.hwndParent);
        parent->children.insert(parent->children.begin(), w->handle);
    } else {
        Reorder(w, (cs.dwExStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    }
    return w;
}

// The messages a creation sends, in the platform's order, then the showing WS_VISIBLE
// asks for. The new window's handle, or null when a procedure refused the creation or
// destroyed the window meanwhile. What the procedures may change in *cs changes nothing
// of the creation: it is read before they run.
HWND SendCreationMessages(Window *w, CREATESTRUCTA *cs) {
    const HWND hwnd = w->handle;
    const DWORD style = static_cast<DWORD>(cs->style);
    const HWND parent = cs->hwndParent;
    const HMENU menu = cs->hMenu;
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(cs))) return AbandonCreation(w, false);
    RECT rect = w->window;
    Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    if (!(w = Find(hwnd))) return nullptr;
    w->client = rect;
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(cs)) == -1) return AbandonCreation(w, true);
    if (!(w = Find(hwnd))) return nullptr;
    Send(hwnd, WM_SIZE, 0, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if (!(w = Find(hwnd))) return nullptr;
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
    if (style & WS_CHILD)
        Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, reinterpret_cast<uintptr_t>(menu)),
             reinterpret_cast<LPARAM>(hwnd));
    if ((style & WS_VISIBLE) && Find(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return Find(hwnd) ? hwnd : nullptr;
}

}  // namespace

extern "C" {

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
    return Entry(
        "CreateWindowExA",
        {dwExStyle, Arg::Name(lpClassName), Arg::Name(lpWindowName), dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu,
         hInstance, lpParam},
        [&]() -> HWND {
            WindowClass *window_class = CreationClass(lpClassName, dwStyle, hWndParent);
            if (!window_class) return nullptr;
            // CW_USEDEFAULT asks for a cascade position that this layer does not model: the
            // window starts at the origin with no size, as the platform does for popups.
            if (X == CW_USEDEFAULT) X = Y = 0;
            if (nWidth == CW_USEDEFAULT) nWidth = nHeight = 0;
            CREATESTRUCTA cs{
                lpParam,      hInstance,   hMenu,    hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                lpWindowName, lpClassName, dwExStyle};
            return SendCreationMessages(AddWindow(window_class, cs), &cs);
        });
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    return Entry("DestroyWindow", {hWnd}, [&]() -> BOOL {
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
    });
}

BOOL WINAPI IsWindow(HWND hWnd) {
    return Entry("IsWindow", {hWnd}, [&]() -> BOOL { return Find(hWnd) ? TRUE : FALSE; });
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    return Entry("IsWindowVisible", {hWnd}, [&]() -> BOOL {
        Window *w = Find(hWnd);
        return w && VisibleChain(w) ? TRUE : FALSE;
    });
}

HWND WINAPI GetParent(HWND hWnd) {
    return Entry("GetParent", {hWnd}, [&]() -> HWND {
        Window *w = CheckWindow(hWnd);
        if (!w) return nullptr;
        return w->parent ? w->parent : w->owner;
    });
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    return Entry("GetWindowLongA", {hWnd, nIndex}, [&]() -> LONG {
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
    });
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    return Entry("GetClientRect", {hWnd, lpRect}, [&]() -> BOOL {
        Window *w = CheckWindow(hWnd);
        if (!w || !lpRect) return FALSE;
        *lpRect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        return TRUE;
    });
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    return Entry("GetWindowRect", {hWnd, lpRect}, [&]() -> BOOL {
        Window *w = CheckWindow(hWnd);
        if (!w || !lpRect) return FALSE;
        *lpRect = WindowScreenRect(w);
        return TRUE;
    });
}

}  // extern "C"
