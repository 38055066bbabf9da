// Window creation and destruction: parents and owners, creation refused by the window
// procedure or by an injected failure, WS_VISIBLE at creation, destroying a child alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <winlayer.h>

namespace {

LRESULT g_create_result = 0;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return g_create_result;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        g_create_result = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "W";
        RegisterClassA(&wc);
    }
    void TearDown() override { winlayer::Reset(); }
    static HWND Make(DWORD style, HWND parent, int x = 0, int y = 0) {
        return CreateWindowExA(0, "W", "text", style, x, y, 50, 40, parent, nullptr, nullptr, nullptr);
    }
    static size_t Count(HWND hwnd, UINT message) {
        size_t n = 0;
        for (const auto &r : winlayer::MessageLog()) n += r.hwnd == hwnd && r.message == message;
        return n;
    }
};

TEST_F(Windows, ParentsOwnersAndStyles) {
    HWND top = Make(WS_POPUP, nullptr, 100, 100);
    HWND child = Make(WS_CHILD | WS_BORDER, top, 10, 20);
    HWND owned = Make(WS_POPUP, top);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetParent(owned), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), static_cast<DWORD>(WS_CHILD | WS_BORDER));
    RECT r;
    GetWindowRect(child, &r);  // screen coordinates: the parent's client origin plus (10, 20)
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{110, 120, 160, 160}));
    GetClientRect(child, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 48, 38}));
    EXPECT_EQ(GetWindowLongA(child, 12345), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(Windows, CreationFailures) {
    EXPECT_EQ(Make(WS_CHILD, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    EXPECT_EQ(Make(WS_CHILD, reinterpret_cast<HWND>(0x4242)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    winlayer::FailCall("CreateWindowExA", 1);
    EXPECT_EQ(Make(WS_POPUP, nullptr), nullptr);
    EXPECT_TRUE(winlayer::MessageLog().empty()) << "an injected failure comes before any message";
    EXPECT_NE(Make(WS_POPUP, nullptr), nullptr);

    g_create_result = -1;
    winlayer::ClearMessageLog();
    EXPECT_EQ(Make(WS_POPUP, nullptr), nullptr);
    ASSERT_FALSE(winlayer::MessageLog().empty());
    HWND refused = winlayer::MessageLog().front().hwnd;
    EXPECT_EQ(Count(refused, WM_DESTROY), 1u);
    EXPECT_EQ(Count(refused, WM_NCDESTROY), 1u);
    EXPECT_FALSE(IsWindow(refused));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Window), 1u);
}

TEST_F(Windows, VisibleAtCreationIsShown) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, nullptr);
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_EQ(Count(top, WM_SHOWWINDOW), 1u);
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(Windows, DestroyingAChildNotifiesTheParentAndLeavesIt) {
    HWND top = Make(WS_POPUP, nullptr);
    HWND child = Make(WS_CHILD, top);
    HWND grandchild = Make(WS_CHILD, child);
    EXPECT_TRUE(DestroyWindow(child));
    EXPECT_TRUE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_EQ(Count(top, WM_PARENTNOTIFY), 2u);    // the child's creation and its destruction
    EXPECT_EQ(Count(child, WM_PARENTNOTIFY), 1u);  // only the grandchild's creation
    EXPECT_FALSE(DestroyWindow(child));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Window), 1u);
}

}  // namespace
