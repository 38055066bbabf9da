// Default message processing: the client area from the WS_BORDER frame, the frame in
// the window-frame colour, the background with the class brush, default painting,
// WM_MOVE/WM_SIZE after a change of position, focus on activation.
#include "user32/user_private.h"

namespace winlayer::user32 {
namespace {

// Only the one-pixel WS_BORDER frame is modelled; captions and sizing frames are not.
int FrameWidth(const Window *w) { return (w->style & WS_BORDER) ? 1 : 0; }

void Deflate(RECT *r, int by) {
    r->left += by;
    r->top += by;
    r->right -= by;
    r->bottom -= by;
    if (r->right < r->left) r->right = r->left;
    if (r->bottom < r->top) r->bottom = r->top;
}

void PaintFrame(Window *w) {
    int frame = FrameWidth(w);
    if (frame == 0) return;
    HDC dc = AcquireDC(w, false, VisibleRegion(w, false));
    int width = w->window.right - w->window.left;
    int height = w->window.bottom - w->window.top;
    COLORREF color = GetSysColor(COLOR_WINDOWFRAME);
    FillWithColor(dc, RECT{0, 0, width, frame}, color);
    FillWithColor(dc, RECT{0, height - frame, width, height}, color);
    FillWithColor(dc, RECT{0, frame, frame, height - frame}, color);
    FillWithColor(dc, RECT{width - frame, frame, width, height - frame}, color);
    ReleaseWindowDC(w, dc);
}

LRESULT EraseBackground(Window *w, HDC dc) {
    COLORREF color;
    if (!BrushOrSysColor(w->window_class->record.hbrBackground, &color)) return 0;
    FillWithColor(dc, RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}, color);
    return 1;
}

LRESULT HitTest(const Window *w, LPARAM lParam) {
    int x = static_cast<SHORT>(LOWORD(lParam));
    int y = static_cast<SHORT>(HIWORD(lParam));
    RECT outer = WindowScreenRect(w);
    if (x < outer.left || x >= outer.right || y < outer.top || y >= outer.bottom) return 0;  // HTNOWHERE
    RECT client = ClientScreenRect(w);
    if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) return HTCLIENT;
    return 18;  // HTBORDER
}

}  // namespace
}  // namespace winlayer::user32

using namespace winlayer;
using namespace winlayer::user32;

extern "C" LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return Entry("DefWindowProcA", {hWnd, Msg, wParam, lParam}, [&]() -> LRESULT {
        Window *w = Find(hWnd);
        if (!w) return 0;
        switch (Msg) {
            case WM_NCCREATE: return TRUE;
            case WM_NCCALCSIZE:
                if (wParam) {
                    Deflate(&reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0], FrameWidth(w));
                } else if (lParam) {
                    Deflate(reinterpret_cast<RECT *>(lParam), FrameWidth(w));
                }
                return 0;
            case WM_NCPAINT: PaintFrame(w); return 0;
            case WM_ERASEBKGND: return EraseBackground(w, reinterpret_cast<HDC>(wParam));
            case WM_PAINT: return DefaultPaint(w);
            case WM_WINDOWPOSCHANGED: {
                const WINDOWPOS *pos = reinterpret_cast<const WINDOWPOS *>(lParam);
                if (pos && !(pos->flags & kSwpNoClientMove))
                    Send(hWnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
                if ((w = Find(hWnd)) && pos && !(pos->flags & kSwpNoClientSize))
                    Send(hWnd, WM_SIZE, 0,
                         MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
                return 0;
            }
            case WM_ACTIVATE:
                if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocusTo(hWnd);
                return 0;
            case WM_NCACTIVATE: return TRUE;
            case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
            case WM_NCHITTEST: return HitTest(w, lParam);
            case WM_CLOSE: DestroyWindow(hWnd); return 0;
            default: return 0;
        }
    });
}
