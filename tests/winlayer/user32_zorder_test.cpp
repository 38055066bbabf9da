// Z-order: the topmost group stays above the other top-level windows whatever they do;
// hit testing and clipping follow the order; SWP_NOACTIVATE leaves activation alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <winlayer.h>

#include "common/internal.h"

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ZOrder : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        winlayer::SetScreenSize(200, 100);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "Red";
        red_brush_ = CreateSolidBrush(RGB(255, 0, 0));
        wc.hbrBackground = red_brush_;
        RegisterClassA(&wc);
        wc.lpszClassName = "White";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
    }
    void TearDown() override { winlayer::Reset(); }
    static HWND Popup(const char *cls, int x) {
        HWND hwnd = CreateWindowExA(0, cls, nullptr, WS_POPUP, x, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        return hwnd;
    }
    HBRUSH red_brush_ = nullptr;
};

TEST_F(ZOrder, TopmostWindowStaysAboveAWindowBroughtToTheTop) {
    HWND red = Popup("Red", 0);       // 0..100
    HWND white = Popup("White", 50);  // 50..150, above red
    EXPECT_EQ(winlayer::user32::WindowFromScreenPoint(75, 50), white);
    EXPECT_EQ(winlayer::ScreenPixel(75, 50), 0xFFFFFFu);

    EXPECT_TRUE(SetWindowPos(red, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindowLongA(red, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    EXPECT_EQ(winlayer::user32::WindowFromScreenPoint(75, 50), red);
    EXPECT_EQ(winlayer::ScreenPixel(75, 50), 0xFF0000u) << "the uncovered part is erased at once";
    EXPECT_EQ(GetActiveWindow(), red);

    // HWND_TOP keeps a plain window below the topmost group.
    EXPECT_TRUE(SetWindowPos(white, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(winlayer::user32::WindowFromScreenPoint(75, 50), red);
    EXPECT_EQ(GetActiveWindow(), red);

    EXPECT_TRUE(SetWindowPos(red, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(GetWindowLongA(red, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_TRUE(SetWindowPos(white, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(winlayer::user32::WindowFromScreenPoint(75, 50), white);
    EXPECT_EQ(winlayer::ScreenPixel(75, 50), 0xFFFFFFu);
}

TEST_F(ZOrder, HidingTheActiveWindowActivatesTheNextOne) {
    HWND red = Popup("Red", 0);
    HWND white = Popup("White", 50);
    EXPECT_EQ(GetActiveWindow(), white);
    ShowWindow(white, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), red);
    EXPECT_EQ(winlayer::ScreenPixel(75, 50), 0xFF0000u);
    EXPECT_EQ(winlayer::user32::WindowFromScreenPoint(120, 50), nullptr);
}

TEST_F(ZOrder, UnsupportedRequestsFail) {
    HWND red = Popup("Red", 0);
    EXPECT_FALSE(SetWindowPos(red, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | 0x0100));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetWindowPos(red, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_HIDEWINDOW));
    EXPECT_FALSE(ShowWindow(red, SW_MINIMIZE));
    EXPECT_TRUE(IsWindowVisible(red));
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(0x1234), nullptr, 0, 0, 0, 0, SWP_NOZORDER));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(ZOrder, MoveAndSizeReportTheNewClientArea) {
    HWND red = Popup("Red", 0);
    size_t mark = winlayer::MessageLog().size();
    EXPECT_TRUE(SetWindowPos(red, nullptr, 10, 20, 30, 40, SWP_NOZORDER | SWP_NOACTIVATE));
    RECT r;
    GetWindowRect(red, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 20, 40, 60}));
    std::vector<UINT> seen;
    for (size_t i = mark; i < winlayer::MessageLog().size(); ++i) {
        const auto &m = winlayer::MessageLog()[i];
        if (m.message == WM_MOVE) {
            EXPECT_EQ(m.lParam, MAKELPARAM(10, 20));
        }
        if (m.message == WM_SIZE) {
            EXPECT_EQ(m.lParam, MAKELPARAM(30, 40));
        }
        if (m.message == WM_MOVE || m.message == WM_SIZE) seen.push_back(m.message);
    }
    EXPECT_EQ(seen, (std::vector<UINT>{WM_MOVE, WM_SIZE}));
}

}  // namespace
