// Painting: update regions, the erase and frame painting that showing and hiding
// trigger at once, WM_PAINT through UpdateWindow and the queue, BeginPaint/EndPaint,
// and window device contexts, which are screen DCs clipped to what can be seen.
#include "user32/user_private.h"

#include "gdi32/gdi_private.h"

#include <algorithm>

namespace winlayer::user32 {

namespace {

// Windows in tree order: top-level windows in z-order, each followed by its descendants.
void CollectTree(const std::vector<HWND> &list, std::vector<Window *> *out) {
    for (HWND hwnd : list) {
        Window *w = Find(hwnd);
        if (!w) continue;
        out->push_back(w);
        CollectTree(w->children, out);
    }
}

std::vector<Window *> TreeOrder() {
    std::vector<Window *> out;
    CollectTree(State().top_level, &out);
    return out;
}

RECT ClientSize(const Window *w) {
    return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

}  // namespace

RegionSnapshot SnapshotRegions() {
    RegionSnapshot snapshot;
    for (auto &[hwnd, w] : State().windows) snapshot[hwnd] = VisibleRegion(w.get(), false);
    return snapshot;
}

void AddUpdate(Window *w, const RECT &client_rect, bool erase) {
    RECT r;
    if (!Intersect(client_rect, ClientSize(w), &r)) return;
    w->update = w->has_update ? Union(w->update, r) : r;
    w->has_update = true;
    if (erase) w->erase_pending = true;
}

// What a change uncovered: the parts of each window that are visible now and were not
// before. They are invalidated with erase; a newly shown window, or an exposed part
// outside the client area, also owes its frame.
void InvalidateExposed(const RegionSnapshot &before) {
    for (Window *w : TreeOrder()) {
        std::vector<RECT> exposed = VisibleRegion(w, false);
        if (exposed.empty()) continue;
        auto it = before.find(w->handle);
        bool newly_shown = it == before.end() || it->second.empty();
        if (it != before.end()) {
            for (const RECT &r : it->second) exposed = Subtract(exposed, r);
        }
        if (exposed.empty()) continue;
        RECT client = ClientScreenRect(w);
        POINT origin = ClientOrigin(w);
        bool frame = newly_shown;
        for (const RECT &r : exposed) {
            RECT inside;
            if (Intersect(r, client, &inside)) AddUpdate(w, Offset(inside, -origin.x, -origin.y), true);
            if (Subtract({r}, client).size() > 0) frame = true;
        }
        if (frame) w->ncpaint_pending = true;
    }
}

void SendNcPaint(Window *w) {
    w->ncpaint_pending = false;
    Send(w->handle, WM_NCPAINT, 1, 0);
}

bool SendEraseBackground(Window *w) {
    w->erase_pending = false;
    POINT origin = ClientOrigin(w);
    std::vector<RECT> clip = ClipRegion(VisibleRegion(w, true), Offset(w->update, origin.x, origin.y));
    HWND hwnd = w->handle;
    HDC dc = AcquireDC(w, true, clip);
    LRESULT erased = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (Window *still = Find(hwnd)) {
        still->erase_failed = erased == 0;
        ReleaseWindowDC(still, dc);
    } else {
        gdi::DeleteScreenDC(dc);  // handles are never reused: a no-op if it went with the window
    }
    return erased != 0;
}

void EraseNow() {
    std::vector<HWND> order;
    for (Window *w : TreeOrder()) order.push_back(w->handle);
    for (HWND hwnd : order) {
        Window *w = Find(hwnd);
        if (!w || !VisibleChain(w)) continue;
        if (w->ncpaint_pending) SendNcPaint(w);
        if ((w = Find(hwnd)) && w->erase_pending && w->has_update) SendEraseBackground(w);
    }
}

HDC AcquireDC(Window *w, bool client_only, const std::vector<RECT> &clip) {
    RECT whole = WindowScreenRect(w);
    POINT origin = client_only ? ClientOrigin(w) : POINT{whole.left, whole.top};
    bool own = client_only && (w->window_class->record.style & CS_OWNDC);
    if (!own) return gdi::CreateScreenDC(origin, clip);
    if (!w->own_dc) {
        w->own_dc = gdi::CreateScreenDC(origin, clip);
    } else {
        gdi::SetScreenDCGeometry(w->own_dc, origin, clip);
    }
    return w->own_dc;
}

void ReleaseWindowDC(Window *w, HDC dc) {
    if (dc && dc != w->own_dc) gdi::DeleteScreenDC(dc);
}

void FillWithColor(HDC handle, const RECT &rect, COLORREF color) {
    gdi::Target target;
    if (!gdi::ResolveTarget(gdi::LookupDC(handle), &target) || !target.surface) return;
    // An inverted rectangle fills the same pixels as PatBlt with negative extents.
    int64_t left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    if (right < left) std::swap(left, right), ++left, ++right;
    if (bottom < top) std::swap(top, bottom), ++top, ++bottom;
    // Surface coordinates, cut to the surface; then each clip rectangle fills its part
    // row by row (clip rectangles may overlap: the colour is the same).
    Surface &surface = *target.surface;
    left = std::max<int64_t>(left + target.origin.x, 0);
    right = std::min<int64_t>(right + target.origin.x, surface.width);
    top = std::max<int64_t>(top + target.origin.y, 0);
    bottom = std::min<int64_t>(bottom + target.origin.y, surface.height);
    if (left >= right || top >= bottom) return;
    const uint32_t pixel = gdi::ResolveColor(gdi::LookupDC(handle), color);
    for (const RECT &clip : target.clip) {
        int64_t x0 = std::max<int64_t>(left, clip.left), x1 = std::min<int64_t>(right, clip.right);
        int64_t y0 = std::max<int64_t>(top, clip.top), y1 = std::min<int64_t>(bottom, clip.bottom);
        if (x0 >= x1 || y0 >= y1) continue;
        if (target.monochrome) {
            // A brush on a monochrome bitmap is dithered, as PatBlt paints it: the
            // pattern's cell (0, 0) lies on the brush origin.
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = x0; x < x1; ++x)
                    surface.Row(static_cast<int>(y))[x] =
                        gdi::MonochromeDither(pixel, x - target.brush_origin.x, y - target.brush_origin.y);
            continue;
        }
        // The first row by value, the others copied from it (a vectorised copy).
        uint32_t *first = surface.Row(static_cast<int>(y0)) + x0;
        std::fill_n(first, x1 - x0, pixel);
        for (int64_t y = y0 + 1; y < y1; ++y) std::copy_n(first, x1 - x0, surface.Row(static_cast<int>(y)) + x0);
    }
}

bool BrushOrSysColor(HBRUSH brush, COLORREF *color) {
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value == 0) return false;
    // A class background may name a system colour as COLOR_xxx + 1.
    if (value <= 31) {
        *color = GetSysColor(static_cast<int>(value) - 1);
        return true;
    }
    return gdi::BrushColor(brush, color);
}

HDC BeginPaintImpl(Window *w, PAINTSTRUCT *ps) {
    HWND hwnd = w->handle;
    if (w->ncpaint_pending) {
        SendNcPaint(w);
        if (!(w = Find(hwnd))) return nullptr;
    }
    *ps = PAINTSTRUCT{};
    POINT origin = ClientOrigin(w);
    std::vector<RECT> clip;
    if (w->has_update) {
        RECT update;
        if (Intersect(w->update, ClientSize(w), &update)) {
            ps->rcPaint = update;
            clip = ClipRegion(VisibleRegion(w, true), Offset(update, origin.x, origin.y));
        }
    }
    HDC dc = AcquireDC(w, true, clip);
    ps->hdc = dc;
    if (w->erase_pending) {
        w->erase_pending = false;
        LRESULT erased = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ps->fErase = erased == 0;
        if (!(w = Find(hwnd))) return dc;
    } else {
        ps->fErase = w->erase_failed;
    }
    w->erase_failed = false;
    w->has_update = false;
    w->update = RECT{};
    return dc;
}

void EndPaintImpl(Window *w, const PAINTSTRUCT *ps) {
    if (w) {
        ReleaseWindowDC(w, ps->hdc);
    } else if (ps->hdc) {
        gdi::DeleteScreenDC(ps->hdc);  // the window went during its paint
    }
    host::Present();
}

LRESULT DefaultPaint(Window *w) {
    PAINTSTRUCT ps;
    HWND hwnd = w->handle;
    BeginPaintImpl(w, &ps);
    EndPaintImpl(Find(hwnd), &ps);
    return 0;
}

HWND FindPaintWindow(HWND filter) {
    for (Window *w : TreeOrder()) {
        if (filter && w->handle != filter) continue;
        if ((w->has_update || w->ncpaint_pending) && VisibleChain(w)) return w->handle;
    }
    return nullptr;
}

namespace {

// Invalidates a screen rectangle in a window and, unless it clips its children, in the
// children it covers.
void InvalidateTree(Window *w, const RECT &screen_rect, bool erase) {
    if (!VisibleChain(w)) return;
    POINT origin = ClientOrigin(w);
    AddUpdate(w, Offset(screen_rect, -origin.x, -origin.y), erase);
    if (w->style & WS_CLIPCHILDREN) return;
    for (HWND child : w->children) {
        Window *c = Find(child);
        RECT r;
        if (c && Intersect(screen_rect, ClientScreenRect(c), &r)) InvalidateTree(c, r, erase);
    }
}

void UpdateTree(HWND hwnd) {
    Window *w = Find(hwnd);
    if (!w || !VisibleChain(w)) return;
    if (w->has_update || w->ncpaint_pending) Send(hwnd, WM_PAINT, 0, 0);
    if (!(w = Find(hwnd))) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) UpdateTree(child);
}

}  // namespace

}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" {

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase) {
    return Entry("InvalidateRect", {hWnd, lpRect, bErase}, [&]() -> BOOL {
        if (!hWnd) {
            // The whole screen: every window is repainted.
            for (HWND top : std::vector<HWND>(State().top_level)) {
                if (Window *w = Find(top)) InvalidateTree(w, WindowScreenRect(w), bErase != 0);
            }
            return TRUE;
        }
        Window *w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        POINT origin = ClientOrigin(w);
        // A rectangle given with its corners swapped names the same area.
        RECT given = lpRect ? *lpRect : RECT{};
        if (given.left > given.right) std::swap(given.left, given.right);
        if (given.top > given.bottom) std::swap(given.top, given.bottom);
        RECT r = lpRect ? Offset(given, origin.x, origin.y) : ClientScreenRect(w);
        InvalidateTree(w, r, bErase != 0);
        return TRUE;
    });
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    return Entry("UpdateWindow", {hWnd}, [&]() -> BOOL {
        if (!Find(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        UpdateTree(hWnd);
        return TRUE;
    });
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    return Entry("BeginPaint", {hWnd, lpPaint}, [&]() -> HDC {
        Window *w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (!lpPaint) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return BeginPaintImpl(w, lpPaint);
    });
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
    return Entry("EndPaint", {hWnd, lpPaint}, [&]() -> BOOL {
        if (!lpPaint) return FALSE;
        EndPaintImpl(Find(hWnd), lpPaint);
        return TRUE;
    });
}

HDC WINAPI GetDC(HWND hWnd) {
    return Entry("GetDC", {hWnd}, [&]() -> HDC {
        UserState &state = State();
        if (!hWnd) {
            HDC dc = gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, ScreenWidth(), ScreenHeight()}});
            if (dc) state.common_dcs[dc] = nullptr;
            return dc;
        }
        Window *w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        HDC dc = AcquireDC(w, true, VisibleRegion(w, true));
        if (dc && dc != w->own_dc) state.common_dcs[dc] = hWnd;
        return dc;
    });
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    return Entry("ReleaseDC", {hWnd, hDC}, [&]() -> int {
        UserState &state = State();
        if (Window *w = Find(hWnd); w && hDC && w->own_dc == hDC) return 1;
        auto it = state.common_dcs.find(hDC);
        if (it == state.common_dcs.end()) return 0;
        state.common_dcs.erase(it);
        gdi::DeleteScreenDC(hDC);
        return 1;
    });
}

int WINAPI FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
    return Entry("FillRect", {hDC, lprc, hbr}, [&]() -> int {
        COLORREF color;
        // A hollow brush paints nothing, and that is success.
        const gdi::Brush *brush = gdi::LookupBrush(hbr);
        if (lprc && gdi::LookupDC(hDC) && brush && brush->hollow) return 1;
        if (!lprc || !gdi::LookupDC(hDC) || !BrushOrSysColor(hbr, &color)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        FillWithColor(hDC, *lprc, color);
        return 1;
    });
}

}  // extern "C"
