// What the files of the user32 room share: classes, the window tree with its z-order,
// activation and focus, the message queue, update regions and the delivery of messages
// to window procedures (every delivery is recorded in the message log).
#pragma once

#include "common/internal.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace winlayer::user32 {

// Wine's private WM_WINDOWPOSCHANGED flags: the client area kept its size / position.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

struct WindowClass {
    ATOM atom = 0;
    std::string name;  // as registered; compared without regard to case
    WNDCLASSA record{};
    int windows = 0;  // live windows of the class; such a class cannot be unregistered
};

struct Window {
    HWND handle = nullptr;
    WindowClass *window_class = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::string text;
    HWND parent = nullptr;  // child windows only
    HWND owner = nullptr;   // popups created with a parent argument
    HMENU id = nullptr;
    HINSTANCE instance = nullptr;
    RECT window{};               // outer rectangle, in the parent's client coordinates (screen for top-level)
    RECT client{};               // client rectangle, same coordinates
    std::vector<HWND> children;  // z-order, topmost first

    bool has_update = false;
    RECT update{};               // bounding rectangle of the update region, client coordinates
    bool erase_pending = false;  // WM_ERASEBKGND still owed for the update region
    bool erase_failed = false;   // the last erase returned 0: BeginPaint reports fErase
    bool ncpaint_pending = false;
    bool destroying = false;
    HDC own_dc = nullptr;  // CS_OWNDC windows keep one device context
};

// A timer of SetTimer: WM_TIMER comes once it is due, one at a time.
struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;  // NowMs() at which the next WM_TIMER is owed
};

struct UserState {
    std::map<std::string, std::unique_ptr<WindowClass>> classes;  // key: upper-case name
    std::map<std::string, ATOM> atoms;                            // the atom table outlives unregistration
    ATOM next_atom = 0xC000;

    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> top_level;  // z-order, topmost first; the topmost group leads
    uintptr_t next_handle = 0x10020;

    HWND active = nullptr;
    HWND focus = nullptr;
    bool activation_in_progress = false;

    std::deque<MSG> queue;
    bool quit_posted = false;
    int quit_code = 0;
    int depth = 0;  // nesting of window procedures

    std::map<HDC, HWND> common_dcs;  // device contexts handed out by GetDC, until ReleaseDC

    std::map<std::string, HICON> icons;  // shared icons and cursors by their lookup key
    uintptr_t next_icon = 0x30010;

    std::vector<Timer> timers;
    UINT_PTR next_timer_id = 0x7FF0;  // ids of timers without a window
};

UserState &State();

// The class named by a string (any case) or by its atom; null when not registered.
WindowClass *FindClass(LPCSTR name);

// Lookup; null for a handle that is not a live window.
Window *Find(HWND hwnd);
// Calls the window procedure and records the delivery.
LRESULT Deliver(Window *w, UINT message, WPARAM wParam, LPARAM lParam, bool posted);
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Geometry in screen coordinates.
POINT ClientOrigin(const Window *w);  // screen position of the client area's (0, 0)
RECT WindowScreenRect(const Window *w);
RECT ClientScreenRect(const Window *w);
bool VisibleChain(const Window *w);  // the window and all its ancestors are visible
// The parts of the window (client area only, or the whole window) that can be seen.
std::vector<RECT> VisibleRegion(const Window *w, bool client_only);

// Region helpers over lists of disjoint rectangles.
bool Intersect(const RECT &a, const RECT &b, RECT *out);
std::vector<RECT> Subtract(const std::vector<RECT> &region, const RECT &cut);
std::vector<RECT> ClipRegion(const std::vector<RECT> &region, const RECT &clip);
RECT Offset(RECT r, int dx, int dy);
bool IsEmpty(const RECT &r);
bool EqualRectangles(const RECT &a, const RECT &b);
RECT Union(const RECT &a, const RECT &b);

// Activation and focus.
void ActivateWindow(HWND hwnd);
void SetFocusTo(HWND hwnd);
// The first visible, enabled top-level window other than except, in z-order.
HWND NextActivatable(HWND except);
// When w is active, activation passes to the next window that can take it.
void DeactivateIfActive(Window *w);

// Painting: the set of visible regions before a change, compared afterwards to find
// what became exposed; exposed parts join update regions and are erased at once.
using RegionSnapshot = std::map<HWND, std::vector<RECT>>;
RegionSnapshot SnapshotRegions();
void InvalidateExposed(const RegionSnapshot &before);
void AddUpdate(Window *w, const RECT &client_rect, bool erase);
void EraseNow();  // sends the owed WM_NCPAINT and WM_ERASEBKGND, windows in tree order
void SendNcPaint(Window *w);
bool SendEraseBackground(Window *w);
HDC AcquireDC(Window *w, bool client_only, const std::vector<RECT> &clip);
void ReleaseWindowDC(Window *w, HDC dc);
// Fills a rectangle (logical coordinates) of a device context with a colour.
void FillWithColor(HDC dc, const RECT &r, COLORREF color);
bool BrushOrSysColor(HBRUSH brush, COLORREF *color);
LRESULT DefaultPaint(Window *w);
HDC BeginPaintImpl(Window *w, PAINTSTRUCT *ps);
void EndPaintImpl(Window *w, const PAINTSTRUCT *ps);
HWND FindPaintWindow(HWND filter);
// WM_TIMER of the first due timer of a live window that filter allows (timer.cpp);
// removing it makes the timer due again one interval from now.
bool TakeDueTimer(HWND filter, MSG *msg, bool remove);
// Milliseconds until the next timer is due, at most cap.
DWORD MsUntilNextTimer(DWORD cap);

// Window management shared between files.
BOOL SetWindowPosInternal(Window *w, HWND after, int x, int y, int cx, int cy, UINT flags);
void DestroyTree(Window *w);
std::vector<HWND> &SiblingList(const Window *w);
// Places a window in its sibling list; returns true when its place or group changed.
bool Reorder(Window *w, HWND after);
// The window, or null with ERROR_INVALID_WINDOW_HANDLE.
Window *CheckWindow(HWND hwnd);

}  // namespace winlayer::user32
