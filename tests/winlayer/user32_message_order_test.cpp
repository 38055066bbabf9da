// The messages a greeting-shaped pair of windows receives, in order and nesting, for the
// whole sequence from creation to the message loop, against the reference platform's
// record (Wine 8, tests/wine/greeting_messages.txt). Messages the reference sends for its own IME and taskbar
// (WM_IME_*, WM_GETICON) are not modelled and are left out of the comparison.
#include <gtest/gtest.h>
#include <windows.h>
#include <winlayer.h>

#include <string>
#include <vector>

namespace {

HWND g_backdrop;
HWND g_child;
std::vector<UINT> g_changed_flags;  // WM_WINDOWPOSCHANGED flags, both windows, in order

void RecordPosition(UINT msg, LPARAM lParam) {
    if (msg == WM_WINDOWPOSCHANGED) g_changed_flags.push_back(reinterpret_cast<const WINDOWPOS *>(lParam)->flags);
}

LRESULT CALLBACK BackdropProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RecordPosition(msg, lParam);
    switch (msg) {
        case WM_ACTIVATE:
            if (wParam != 0) break;
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            ShowWindow(g_child, SW_SHOW);
            InvalidateRect(g_child, nullptr, TRUE);
            UpdateWindow(g_child);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RecordPosition(msg, lParam);
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Expected {
    char window;  // 'B' backdrop, 'C' child
    UINT message;
    int depth;
};

// A list of messages as text, so that a mismatch shows both sequences whole.
std::string Describe(const std::vector<Expected> &list) {
    std::string text;
    for (const Expected &e : list)
        text += std::string(1, e.window) + ":" + std::to_string(e.message) + "@" + std::to_string(e.depth) + " ";
    return text;
}

class MessageOrder : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        winlayer::SetScreenSize(1024, 768);
        g_changed_flags.clear();
        WNDCLASSA wc{};
        wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = BackdropProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "ProbeBackdrop";
        ASSERT_NE(RegisterClassA(&wc), 0);
        wc.lpfnWndProc = ChildProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "ProbeChild";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override { winlayer::Reset(); }

    // The messages recorded since the last call, without the unmodelled ones.
    std::vector<Expected> Take() {
        std::vector<Expected> out;
        const auto &log = winlayer::MessageLog();
        for (; seen_ < log.size(); ++seen_) {
            const auto &r = log[seen_];
            char who = r.hwnd == g_backdrop ? 'B' : r.hwnd == g_child ? 'C' : '?';
            out.push_back({who, r.message, r.depth});
        }
        return out;
    }
    void ExpectStep(const char *step, const std::vector<Expected> &expected) {
        EXPECT_EQ(Describe(Take()), Describe(expected)) << step;
    }
    // The wParam of the first message of a kind since mark.
    std::vector<WPARAM> WParams(UINT message, HWND hwnd, size_t from) {
        std::vector<WPARAM> out;
        const auto &log = winlayer::MessageLog();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].message == message && log[i].hwnd == hwnd) out.push_back(log[i].wParam);
        return out;
    }
    size_t seen_ = 0;
};

TEST_F(MessageOrder, GreetingSequenceMatchesReference) {
    // Creation: handles are not known until the call returns, so the first records are
    // attributed afterwards.
    g_backdrop = CreateWindowExA(0, "ProbeBackdrop", "t", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 1024, 768,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_backdrop, nullptr);
    ExpectStep(
        "create backdrop",
        {{'B', WM_NCCREATE, 0}, {'B', WM_NCCALCSIZE, 0}, {'B', WM_CREATE, 0}, {'B', WM_SIZE, 0}, {'B', WM_MOVE, 0}});
    size_t child_start = winlayer::MessageLog().size();
    g_child =
        CreateWindowExA(0, "ProbeChild", nullptr, 0x46800020, 386, 38, 251, 692, g_backdrop, nullptr, nullptr, nullptr);
    ASSERT_NE(g_child, nullptr);
    ExpectStep("create child", {{'C', WM_NCCREATE, 0},
                                {'C', WM_NCCALCSIZE, 0},
                                {'C', WM_CREATE, 0},
                                {'C', WM_SIZE, 0},
                                {'C', WM_MOVE, 0},
                                {'B', WM_PARENTNOTIFY, 0}});
    const auto &log = winlayer::MessageLog();
    EXPECT_EQ(log[child_start + 3].lParam, MAKELPARAM(249, 690));  // WM_SIZE: the client size
    EXPECT_EQ(log[child_start + 4].lParam, MAKELPARAM(387, 39));   // WM_MOVE: the client origin
    EXPECT_EQ(log[child_start + 5].wParam, static_cast<WPARAM>(WM_CREATE));
    EXPECT_EQ(log[child_start + 5].lParam, reinterpret_cast<LPARAM>(g_child));
    EXPECT_FALSE(IsWindowVisible(g_backdrop));
    EXPECT_EQ(GetActiveWindow(), nullptr);

    RECT r;
    GetClientRect(g_child, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 249, 690}));
    GetWindowRect(g_child, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{386, 38, 637, 730}));

    size_t mark = log.size();
    EXPECT_TRUE(SetWindowPos(g_backdrop, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    ExpectStep("topmost", {{'B', WM_WINDOWPOSCHANGING, 0},
                           {'B', WM_QUERYNEWPALETTE, 0},
                           {'B', WM_ACTIVATEAPP, 0},
                           {'B', WM_NCACTIVATE, 0},
                           {'B', WM_ACTIVATE, 0},
                           {'B', WM_SETFOCUS, 1},
                           {'B', WM_WINDOWPOSCHANGED, 0}});
    EXPECT_EQ(WParams(WM_ACTIVATE, g_backdrop, mark), std::vector<WPARAM>{1});
    EXPECT_EQ(GetActiveWindow(), g_backdrop);
    EXPECT_EQ(GetForegroundWindow(), g_backdrop);
    EXPECT_EQ(GetFocus(), g_backdrop);
    EXPECT_EQ(GetWindowLongA(g_backdrop, GWL_EXSTYLE), WS_EX_TOPMOST);
    EXPECT_FALSE(IsWindowVisible(g_backdrop));

    EXPECT_FALSE(ShowWindow(g_backdrop, SW_SHOWDEFAULT));
    ExpectStep("show backdrop", {{'B', WM_SHOWWINDOW, 0},
                                 {'B', WM_WINDOWPOSCHANGING, 0},
                                 {'B', WM_NCPAINT, 0},
                                 {'B', WM_ERASEBKGND, 0},
                                 {'B', WM_WINDOWPOSCHANGED, 0}});
    EXPECT_FALSE(ShowWindow(g_child, SW_SHOW));
    ExpectStep("show child", {{'C', WM_SHOWWINDOW, 0},
                              {'C', WM_WINDOWPOSCHANGING, 0},
                              {'C', WM_NCPAINT, 0},
                              {'C', WM_ERASEBKGND, 0},
                              {'C', WM_WINDOWPOSCHANGED, 0}});
    EXPECT_TRUE(InvalidateRect(g_child, nullptr, TRUE));
    ExpectStep("invalidate", {});
    EXPECT_TRUE(UpdateWindow(g_child));
    ExpectStep("update", {{'C', WM_PAINT, 0}, {'C', WM_ERASEBKGND, 1}});
    EXPECT_TRUE(UpdateWindow(g_child));
    ExpectStep("update with nothing invalid", {});

    EXPECT_TRUE(ShowWindow(g_child, SW_HIDE));
    ExpectStep("hide child", {{'C', WM_SHOWWINDOW, 0},
                              {'C', WM_WINDOWPOSCHANGING, 0},
                              {'B', WM_ERASEBKGND, 0},
                              {'C', WM_WINDOWPOSCHANGED, 0}});

    mark = log.size();
    EXPECT_TRUE(ShowWindow(g_backdrop, SW_HIDE));
    ExpectStep("hide backdrop", {{'B', WM_SHOWWINDOW, 0},
                                 {'B', WM_WINDOWPOSCHANGING, 0},
                                 {'B', WM_WINDOWPOSCHANGED, 0},
                                 {'B', WM_NCACTIVATE, 0},
                                 {'B', WM_ACTIVATE, 0},
                                 {'B', WM_WINDOWPOSCHANGING, 1},
                                 {'B', WM_NCPAINT, 1},
                                 {'B', WM_ERASEBKGND, 1},
                                 {'B', WM_WINDOWPOSCHANGED, 1},
                                 {'C', WM_SHOWWINDOW, 1},
                                 {'C', WM_WINDOWPOSCHANGING, 1},
                                 {'C', WM_NCPAINT, 1},
                                 {'C', WM_ERASEBKGND, 1},
                                 {'C', WM_WINDOWPOSCHANGED, 1},
                                 {'C', WM_PAINT, 1},
                                 {'C', WM_ERASEBKGND, 2},
                                 {'B', WM_ACTIVATEAPP, 0},
                                 {'B', WM_KILLFOCUS, 0}});
    EXPECT_EQ(WParams(WM_ACTIVATE, g_backdrop, mark), std::vector<WPARAM>{0});
    EXPECT_EQ(WParams(WM_NCACTIVATE, g_backdrop, mark), std::vector<WPARAM>{0});
    // Shown again by the handler, but no longer active.
    EXPECT_TRUE(IsWindowVisible(g_backdrop));
    EXPECT_TRUE(IsWindowVisible(g_child));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);

    EXPECT_TRUE(DestroyWindow(g_backdrop));
    ExpectStep("destroy", {{'B', WM_WINDOWPOSCHANGING, 0},
                           {'B', WM_WINDOWPOSCHANGED, 0},
                           {'B', WM_DESTROY, 0},
                           {'C', WM_DESTROY, 0},
                           {'C', WM_NCDESTROY, 0},
                           {'B', WM_NCDESTROY, 0}});
    EXPECT_FALSE(IsWindow(g_backdrop));
    EXPECT_FALSE(IsWindow(g_child));
    // The flags each change reported, with the reference's 0x0800/0x1000 (client area
    // kept its size and place): topmost, show B, show C, hide C, hide B, B and C shown
    // again by the handler, the hide inside DestroyWindow.
    EXPECT_EQ(g_changed_flags, (std::vector<UINT>{0x180b, 0x1847, 0x1857, 0x1897, 0x1887, 0x1847, 0x1857, 0x1897}));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Window), 0u);

    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageOrder, QueueYieldsPostedThenQuitThenPaint) {
    g_backdrop = CreateWindowExA(0, "ProbeBackdrop", "t", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(g_backdrop, SW_SHOW);  // leaves a WM_PAINT owed
    PostMessageA(g_backdrop, WM_USER, 7, 8);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.wParam, 7u);
    size_t before = winlayer::MessageLog().size();
    DispatchMessageA(&msg);
    ASSERT_EQ(winlayer::MessageLog().size(), before + 1);
    EXPECT_TRUE(winlayer::MessageLog().back().posted);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(msg.hwnd, g_backdrop);
    DispatchMessageA(&msg);  // BeginPaint validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageOrder, PostToDestroyedWindowFailsAndItsMessagesGo) {
    g_backdrop = CreateWindowExA(0, "ProbeBackdrop", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(PostMessageA(g_backdrop, WM_USER, 0, 0));
    DestroyWindow(g_backdrop);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "the window's posted message should have gone with it";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessageA(g_backdrop, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
