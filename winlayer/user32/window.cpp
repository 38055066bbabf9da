// Windows: creation with the platform's creation messages, the tree of parents and
// children, z-order with a topmost group, showing, hiding, positioning, activation and
// focus, destruction, and the queries on a window's state and rectangles.
#include "user32/user_private.h"

#include <algorithm>

namespace winlayer::user32 {

// ---- Geometry ----------------------------------------------------------------

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
bool IsEmpty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

bool Intersect(const RECT &a, const RECT &b, RECT *out) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsEmpty(r)) return false;
    if (out) *out = r;
    return true;
}

RECT Union(const RECT &a, const RECT &b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

std::vector<RECT> Subtract(const std::vector<RECT> &region, const RECT &cut) {
    std::vector<RECT> out;
    for (const RECT &r : region) {
        RECT overlap;
        if (!Intersect(r, cut, &overlap)) {
            out.push_back(r);
            continue;
        }
        if (r.top < overlap.top) out.push_back(RECT{r.left, r.top, r.right, overlap.top});
        if (overlap.bottom < r.bottom) out.push_back(RECT{r.left, overlap.bottom, r.right, r.bottom});
        if (r.left < overlap.left) out.push_back(RECT{r.left, overlap.top, overlap.left, overlap.bottom});
        if (overlap.right < r.right) out.push_back(RECT{overlap.right, overlap.top, r.right, overlap.bottom});
    }
    return out;
}

std::vector<RECT> ClipRegion(const std::vector<RECT> &region, const RECT &clip) {
    std::vector<RECT> out;
    for (const RECT &r : region) {
        RECT overlap;
        if (Intersect(r, clip, &overlap)) out.push_back(overlap);
    }
    return out;
}

POINT ClientOrigin(const Window *w) {
    POINT base{0, 0};
    if (const Window *parent = Find(w->parent)) base = ClientOrigin(parent);
    return POINT{base.x + w->client.left, base.y + w->client.top};
}

static POINT ParentOrigin(const Window *w) {
    if (const Window *parent = Find(w->parent)) return ClientOrigin(parent);
    return POINT{0, 0};
}

RECT WindowScreenRect(const Window *w) {
    POINT o = ParentOrigin(w);
    return Offset(w->window, o.x, o.y);
}

RECT ClientScreenRect(const Window *w) {
    POINT o = ParentOrigin(w);
    return Offset(w->client, o.x, o.y);
}

bool VisibleChain(const Window *w) {
    for (; w; w = Find(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return false;
    }
    return true;
}

std::vector<HWND> &SiblingList(const Window *w) {
    if (Window *parent = Find(w->parent)) return parent->children;
    return State().top_level;
}

std::vector<RECT> VisibleRegion(const Window *w, bool client_only) {
    if (!VisibleChain(w)) return {};
    std::vector<RECT> region{client_only ? ClientScreenRect(w) : WindowScreenRect(w)};
    region = ClipRegion(region, RECT{0, 0, ScreenWidth(), ScreenHeight()});
    if (w->style & WS_CLIPCHILDREN) {
        for (HWND child : w->children) {
            const Window *c = Find(child);
            if (c && (c->style & WS_VISIBLE)) region = Subtract(region, WindowScreenRect(c));
        }
    }
    // Each level of the tree: clipped to the parent's client area, and by the siblings
    // above (always for top-level windows, with WS_CLIPSIBLINGS for children).
    for (const Window *level = w; level; level = Find(level->parent)) {
        const Window *parent = Find(level->parent);
        if (parent) region = ClipRegion(region, ClientScreenRect(parent));
        if (!parent || (level->style & WS_CLIPSIBLINGS)) {
            for (HWND sibling : SiblingList(level)) {
                if (sibling == level->handle) break;
                const Window *s = Find(sibling);
                if (s && (s->style & WS_VISIBLE)) region = Subtract(region, WindowScreenRect(s));
            }
        }
    }
    return region;
}

// ---- Z-order -------------------------------------------------------------------

namespace {

bool IsTopmost(HWND hwnd) {
    const Window *w = Find(hwnd);
    return w && (w->ex_style & WS_EX_TOPMOST);
}

// Places a window in its sibling list; returns true when its place or group changed.
bool Reorder(Window *w, HWND after) {
    std::vector<HWND> &list = SiblingList(w);
    std::vector<HWND> before_list = list;
    DWORD before_ex = w->ex_style;
    if (auto it = std::find(list.begin(), list.end(), w->handle); it != list.end()) list.erase(it);
    bool top_level = !Find(w->parent);
    if (top_level) {
        if (after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
        if (after == HWND_NOTOPMOST) w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    } else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        after = HWND_TOP;
    }
    bool topmost = (w->ex_style & WS_EX_TOPMOST) != 0;
    // The first place the window's group allows, and the place just past its group.
    size_t group_begin = 0;
    size_t group_end = list.size();
    if (top_level) {
        size_t first_plain = 0;
        while (first_plain < list.size() && IsTopmost(list[first_plain])) ++first_plain;
        group_begin = topmost ? 0 : first_plain;
        group_end = topmost ? first_plain : list.size();
    }
    size_t place = group_begin;
    if (after == HWND_BOTTOM) {
        place = group_end;
    } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find(list.begin(), list.end(), after);
        if (it != list.end()) place = std::clamp(static_cast<size_t>(it - list.begin()) + 1, group_begin, group_end);
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), w->handle);
    return list != before_list || w->ex_style != before_ex;
}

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

}  // namespace

// ---- Activation and focus --------------------------------------------------------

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

// ---- Positioning, showing, hiding -------------------------------------------------

BOOL SetWindowPosInternal(Window *w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    HWND hwnd = w->handle;
    WINDOWPOS pos{hwnd, after, x, y, cx, cy, flags};
    Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!Find(hwnd)) return FALSE;
    flags = pos.flags;
    bool top_level = !Find(w->parent);
    bool was_visible = (w->style & WS_VISIBLE) != 0;
    bool was_active = State().active == hwnd;
    RegionSnapshot before = SnapshotRegions();
    UINT result = flags;

    if (!(flags & SWP_NOZORDER)) {
        if (!Reorder(w, pos.hwndInsertAfter)) result |= SWP_NOZORDER;
    }
    RECT old_window = w->window;
    RECT old_client = w->client;
    int new_x = (flags & SWP_NOMOVE) ? old_window.left : pos.x;
    int new_y = (flags & SWP_NOMOVE) ? old_window.top : pos.y;
    int new_cx = (flags & SWP_NOSIZE) ? old_window.right - old_window.left : std::max(pos.cx, 0);
    int new_cy = (flags & SWP_NOSIZE) ? old_window.bottom - old_window.top : std::max(pos.cy, 0);
    RECT new_window{new_x, new_y, new_x + new_cx, new_y + new_cy};
    if (!EqualRectangles(new_window, old_window) || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = new_window;
        params.rgrc[1] = old_window;
        params.rgrc[2] = old_client;
        params.lppos = &pos;
        w->window = new_window;
        Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!Find(hwnd)) return FALSE;
        w->client = params.rgrc[0];
        AddUpdate(w, RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}, true);
        w->ncpaint_pending = true;
    }
    if (w->client.right - w->client.left == old_client.right - old_client.left &&
        w->client.bottom - w->client.top == old_client.bottom - old_client.top)
        result |= kSwpNoClientSize;
    if (w->client.left == old_client.left && w->client.top == old_client.top) result |= kSwpNoClientMove;

    if ((flags & SWP_SHOWWINDOW) && !was_visible) w->style |= WS_VISIBLE;
    if ((flags & SWP_HIDEWINDOW) && was_visible) {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        w->has_update = false;
        w->erase_pending = false;
        w->ncpaint_pending = false;
    }
    if (!(flags & SWP_NOREDRAW)) {
        InvalidateExposed(before);
        EraseNow();
    }
    // A window hidden before and after has nothing to redraw, and the platform says so.
    if (!was_visible && !(w->style & WS_VISIBLE)) result |= SWP_NOREDRAW;
    if (!Find(hwnd)) return TRUE;  // destroyed by a handler of the erase or frame messages
    if (top_level && !(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW) && !w->destroying) ActivateWindow(hwnd);
    if (!Find(hwnd)) return TRUE;

    WINDOWPOS changed{hwnd, pos.hwndInsertAfter, w->window.left, w->window.top, w->window.right - w->window.left,
                      w->window.bottom - w->window.top, result};
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
    if (Window *still = Find(hwnd); still && was_active && !(still->style & WS_VISIBLE)) DeactivateIfActive(still);
    return TRUE;
}

bool EqualRectangles(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- Destruction ---------------------------------------------------------------------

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

// ---- Hit testing -------------------------------------------------------------------------

static HWND DeepestAt(const std::vector<HWND> &list, int x, int y) {
    for (HWND hwnd : list) {
        const Window *w = Find(hwnd);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
        RECT r = WindowScreenRect(w);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        RECT c = ClientScreenRect(w);
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            if (HWND child = DeepestAt(w->children, x, y)) return child;
        }
        return hwnd;
    }
    return nullptr;
}

HWND WindowFromScreenPoint(int x, int y) { return DeepestAt(State().top_level, x, y); }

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

Window *CheckWindow(HWND hwnd) {
    Window *w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

constexpr UINT kSupportedSwp = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE |
                               SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_HIDEWINDOW;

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
    LogCall("CreateWindowExA(" + std::to_string(dwExStyle) + ", " + Str(lpClassName) + ", " + Str(lpWindowName) + ", " +
            std::to_string(dwStyle) + ", " + std::to_string(X) + ", " + std::to_string(Y) + ", " +
            std::to_string(nWidth) + ", " + std::to_string(nHeight) + ", " + Ptr(hWndParent) + ", " + Ptr(hMenu) +
            ", " + Ptr(hInstance) + ", " + Ptr(lpParam) + ")");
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
    w->ex_style = dwExStyle;
    if (lpWindowName && !IS_INTRESOURCE(lpWindowName)) w->text = lpWindowName;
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

    CREATESTRUCTA cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                     static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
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
    if (child) Send(hWndParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, reinterpret_cast<uintptr_t>(hMenu)),
                    reinterpret_cast<LPARAM>(hwnd));
    if ((dwStyle & WS_VISIBLE) && Find(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return Find(hwnd) ? hwnd : nullptr;
} catch (...) {
    return OutOfMemory<HWND>();
}

BOOL WINAPI DestroyWindow(HWND hWnd) try {
    LogCall("DestroyWindow(" + Ptr(hWnd) + ")");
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

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) try {
    LogCall("ShowWindow(" + Ptr(hWnd) + ", " + std::to_string(nCmdShow) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w) return FALSE;
    bool was_visible = (w->style & WS_VISIBLE) != 0;
    bool child = Find(w->parent) != nullptr;
    bool show = true;
    bool activate = true;
    switch (nCmdShow) {
        case SW_HIDE: show = false; break;
        case SW_SHOWNORMAL:
        case SW_SHOW:
        case SW_RESTORE:
        case SW_SHOWDEFAULT: break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA: activate = false; break;
        default:
            // Minimised and maximised states are not modelled.
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    if (show == was_visible) {
        if (show && activate && !child) ActivateWindow(hWnd);
        return was_visible;
    }
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    if (child || !activate || (!show && State().active != hWnd)) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    Send(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = Find(hWnd))) return was_visible;
    SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, flags);
    return was_visible;
} catch (...) {
    return OutOfMemory<BOOL>();
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) try {
    LogCall("SetWindowPos(" + Ptr(hWnd) + ", " + Ptr(hWndInsertAfter) + ", " + std::to_string(X) + ", " +
            std::to_string(Y) + ", " + std::to_string(cx) + ", " + std::to_string(cy) + ", " + std::to_string(uFlags) +
            ")");
    Window *w = CheckWindow(hWnd);
    if (!w) return FALSE;
    bool special = hWndInsertAfter == HWND_TOP || hWndInsertAfter == HWND_BOTTOM ||
                   hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST;
    if ((uFlags & ~kSupportedSwp) || ((uFlags & SWP_SHOWWINDOW) && (uFlags & SWP_HIDEWINDOW)) ||
        (!(uFlags & SWP_NOZORDER) && !special && (!Find(hWndInsertAfter) || hWndInsertAfter == hWnd))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool was_visible = (w->style & WS_VISIBLE) != 0;
    if ((uFlags & SWP_SHOWWINDOW) && was_visible) uFlags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    if ((uFlags & SWP_HIDEWINDOW) && !was_visible) uFlags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
    return SetWindowPosInternal(w, hWndInsertAfter, X, Y, cx, cy, uFlags);
} catch (...) {
    return OutOfMemory<BOOL>();
}

BOOL WINAPI IsWindow(HWND hWnd) try {
    LogCall("IsWindow(" + Ptr(hWnd) + ")");
    return Find(hWnd) ? TRUE : FALSE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

BOOL WINAPI IsWindowVisible(HWND hWnd) try {
    LogCall("IsWindowVisible(" + Ptr(hWnd) + ")");
    Window *w = Find(hWnd);
    return w && VisibleChain(w) ? TRUE : FALSE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

HWND WINAPI GetParent(HWND hWnd) try {
    LogCall("GetParent(" + Ptr(hWnd) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
} catch (...) {
    return OutOfMemory<HWND>();
}

HWND WINAPI GetActiveWindow(void) try {
    LogCall("GetActiveWindow()");
    return State().active;
} catch (...) {
    return OutOfMemory<HWND>();
}

HWND WINAPI GetForegroundWindow(void) try {
    LogCall("GetForegroundWindow()");
    return State().active;
} catch (...) {
    return OutOfMemory<HWND>();
}

HWND WINAPI GetFocus(void) try {
    LogCall("GetFocus()");
    return State().focus;
} catch (...) {
    return OutOfMemory<HWND>();
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) try {
    LogCall("GetWindowLongA(" + Ptr(hWnd) + ", " + std::to_string(nIndex) + ")");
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
    LogCall("GetClientRect(" + Ptr(hWnd) + ", " + Ptr(lpRect) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) try {
    LogCall("GetWindowRect(" + Ptr(hWnd) + ", " + Ptr(lpRect) + ")");
    Window *w = CheckWindow(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = WindowScreenRect(w);
    return TRUE;
} catch (...) {
    return OutOfMemory<BOOL>();
}

}  // extern "C"
