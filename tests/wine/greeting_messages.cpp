// Runs the greeting as WinMain does, with both window classes' procedures wrapped by
// recorders, and prints the messages the two procedures received. A Win32 program:
// run under Wine (or Windows) its output is the reference for the message order.
//
// Output, one line per message, in delivery order:
//   <depth> <window> <how> <message>[ wParam=0x<8 hex digits>]
// depth: how many window-procedure calls were already running when it arrived (0 for
// one delivered straight from the greeting's own calls); window: backdrop or picture;
// how: sent, or dispatched (retrieved by the message loop); message: its WM_ name;
// wParam only for WM_ACTIVATE. Only the messages the greeting's procedures handle
// themselves are printed (WM_ACTIVATE, WM_PAINT, WM_DESTROY, WM_LBUTTONDOWN), while
// depth counts every message; with the argument "all" every message is printed, names
// known to this program or 0x<4 hex digits>.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "splash.h"

namespace {

struct Delivery {
    const char *window;
    UINT message;
    WPARAM wParam;
    int depth;
    bool dispatched;
};

struct MessageName {
    UINT message;
    const char *name;
    bool kept;
};

const MessageName kMessageNames[] = {
    {WM_CREATE, "WM_CREATE", false},
    {WM_DESTROY, "WM_DESTROY", true},
    {WM_MOVE, "WM_MOVE", false},
    {WM_SIZE, "WM_SIZE", false},
    {WM_ACTIVATE, "WM_ACTIVATE", true},
    {WM_SETFOCUS, "WM_SETFOCUS", false},
    {WM_KILLFOCUS, "WM_KILLFOCUS", false},
    {WM_PAINT, "WM_PAINT", true},
    {WM_ERASEBKGND, "WM_ERASEBKGND", false},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW", false},
    {WM_ACTIVATEAPP, "WM_ACTIVATEAPP", false},
    {WM_SETCURSOR, "WM_SETCURSOR", false},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO", false},
    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING", false},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED", false},
    {WM_GETICON, "WM_GETICON", false},
    {WM_NCCREATE, "WM_NCCREATE", false},
    {WM_NCDESTROY, "WM_NCDESTROY", false},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE", false},
    {WM_NCHITTEST, "WM_NCHITTEST", false},
    {WM_NCPAINT, "WM_NCPAINT", false},
    {WM_NCACTIVATE, "WM_NCACTIVATE", false},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE", false},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN", true},
    {WM_LBUTTONUP, "WM_LBUTTONUP", false},
    {WM_PARENTNOTIFY, "WM_PARENTNOTIFY", false},
    {WM_IME_SETCONTEXT, "WM_IME_SETCONTEXT", false},
    {WM_IME_NOTIFY, "WM_IME_NOTIFY", false},
    {WM_IME_SELECT, "WM_IME_SELECT", false},
    {WM_QUERYNEWPALETTE, "WM_QUERYNEWPALETTE", false},
    {WM_PALETTECHANGED, "WM_PALETTECHANGED", false},
};

std::vector<Delivery> g_deliveries;
int g_depth;
const MSG *g_dispatching;  // the message the loop is dispatching, if any
WNDPROC g_backdropProc;
WNDPROC g_pictureProc;

LRESULT Record(const char *window, WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool dispatched =
        g_depth == 0 && g_dispatching != nullptr && g_dispatching->hwnd == hwnd && g_dispatching->message == message;
    g_deliveries.push_back({window, message, wParam, g_depth, dispatched});
    ++g_depth;
    LRESULT result = CallWindowProcA(proc, hwnd, message, wParam, lParam);
    --g_depth;
    return result;
}

LRESULT CALLBACK RecordBackdrop(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Record("backdrop", g_backdropProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK RecordPicture(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Record("picture", g_pictureProc, hwnd, message, wParam, lParam);
}

// A class's procedure can only be replaced through a window of it: a message-only
// window, which takes no part in activation or the screen, and which is destroyed
// behind DefWindowProcA so that the greeting's WM_DESTROY handlers never run for it.
WNDPROC ReplaceClassProc(const char *className, WNDPROC recorder) {
    HWND probe = CreateWindowExA(0, className, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, g_hInstance, nullptr);
    if (probe == nullptr) return nullptr;
    WNDPROC previous =
        reinterpret_cast<WNDPROC>(SetClassLongPtrA(probe, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(recorder)));
    SetWindowLongPtrA(probe, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(probe);
    return previous;
}

// The show command the platform's start-up hands to WinMain.
int StartupShowCommand() {
    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

void Print(const Delivery &d, bool all) {
    const MessageName *known = nullptr;
    for (const MessageName &entry : kMessageNames) {
        if (entry.message == d.message) known = &entry;
    }
    if (!all && (known == nullptr || !known->kept)) return;
    char name[16];
    if (known == nullptr) std::snprintf(name, sizeof name, "0x%04X", d.message);
    std::printf("%d %s %s %s", d.depth, d.window, d.dispatched ? "dispatched" : "sent", known ? known->name : name);
    if (d.message == WM_ACTIVATE) std::printf(" wParam=0x%08lX", static_cast<unsigned long>(d.wParam));
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    const bool all = argc > 1 && std::strcmp(argv[1], "all") == 0;
    HINSTANCE instance = GetModuleHandleA(nullptr);

    g_hInstance = instance;
    if (!RegisterSplashClasses(instance)) {
        std::fprintf(stderr, "RegisterSplashClasses failed\n");
        return 2;
    }
    g_pictureProc = ReplaceClassProc("ZORClass", RecordPicture);
    g_backdropProc = ReplaceClassProc("ZORBack", RecordBackdrop);
    if (g_pictureProc == nullptr || g_backdropProc == nullptr) {
        std::fprintf(stderr, "could not replace the classes' window procedures\n");
        return 2;
    }

    if (!CreateSplash(instance, StartupShowCommand())) {
        std::fprintf(stderr, "CreateSplash failed\n");
        return 2;
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        g_dispatching = &msg;
        DispatchMessageA(&msg);
        g_dispatching = nullptr;
    }

    for (const Delivery &d : g_deliveries) Print(d, all);
    std::fflush(stdout);
    return static_cast<int>(msg.wParam);
}
