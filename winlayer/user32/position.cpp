// Window position and z-order: sibling lists with a topmost group among top-level
// windows, then moving, sizing, showing and hiding with the platform's messages.
#include "user32/user_private.h"

#include <algorithm>

namespace winlayer::user32 {

std::vector<HWND> &SiblingList(const Window *w) {
    if (Window *parent = Find(w->parent)) return parent->children;
    return State().top_level;
}

namespace {

bool IsTopmost(HWND hwnd) {
    const Window *w = Find(hwnd);
    return w && (w->ex_style & WS_EX_TOPMOST);
}

bool NoWindowShows() {
    for (HWND hwnd : State().top_level)
        if (const Window *w = Find(hwnd); w && (w->style & WS_VISIBLE)) return false;
    return true;
}

}  // namespace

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
        if ((flags & SWP_HIDEWINDOW) && was_visible && top_level && NoWindowShows()) host::ShowDesktop();
    }
    // A window hidden before and after has nothing to redraw, and the platform says so.
    if (!was_visible && !(w->style & WS_VISIBLE)) result |= SWP_NOREDRAW;
    if (!Find(hwnd)) return TRUE;  // destroyed by a handler of the erase or frame messages
    if (top_level && !(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW) && !w->destroying) ActivateWindow(hwnd);
    if (!Find(hwnd)) return TRUE;

    WINDOWPOS changed{hwnd,
                      pos.hwndInsertAfter,
                      w->window.left,
                      w->window.top,
                      w->window.right - w->window.left,
                      w->window.bottom - w->window.top,
                      result};
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
    if (Window *still = Find(hwnd); still && was_active && !(still->style & WS_VISIBLE)) DeactivateIfActive(still);
    return TRUE;
}

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

namespace {

constexpr UINT kSupportedSwp = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE |
                               SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_HIDEWINDOW;

}  // namespace

extern "C" {

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    return Entry("ShowWindow", {hWnd, nCmdShow}, [&]() -> BOOL {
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
    });
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    return Entry("SetWindowPos", {hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags}, [&]() -> BOOL {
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
    });
}

}  // extern "C"
