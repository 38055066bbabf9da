// Window geometry: rectangles as lists of disjoint parts, the screen rectangles of a
// window and its client area, the parts of a window that can be seen, and the window
// under a screen point.
#include "user32/user_private.h"

#include <algorithm>

namespace winlayer::user32 {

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
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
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

namespace {

POINT ParentOrigin(const Window *w) {
    if (const Window *parent = Find(w->parent)) return ClientOrigin(parent);
    return POINT{0, 0};
}

}  // namespace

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

bool EqualRectangles(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

HWND DeepestAt(const std::vector<HWND> &list, int x, int y) {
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
}  // namespace

HWND WindowFromScreenPoint(int x, int y) { return DeepestAt(State().top_level, x, y); }

}  // namespace winlayer::user32
