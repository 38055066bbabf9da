// The backdrop's window procedure on its own: the WM_ACTIVATE rule (only a whole wParam
// of 0 puts both windows back on top), the beep on a dispatched click, and the picture
// window's default processing of a click.
#include "shell_fixture.h"

#include <cstdio>

namespace {

std::string Hex(const void *p) { return winlayer::FormatHandle(p); }

class Backdrop : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_NE(RegisterSplashClasses(Instance()), 0);
        backdrop_ =
            CreateWindowExA(0, "ZORBack", "t", 0x86000000, 0, 0, 1024, 768, nullptr, nullptr, Instance(), nullptr);
        g_hwndPicture = CreateWindowExA(0, "ZORClass", nullptr, 0x46800020, 386, 38, 251, 692, backdrop_, nullptr,
                                        Instance(), nullptr);
        ASSERT_NE(g_hwndPicture, nullptr);
        winlayer::ClearCallLog();
        winlayer::ClearMessageLog();
    }
    HWND backdrop_ = nullptr;
};

TEST_F(Backdrop, ActivationOtherThanPlainDeactivationDoesNothing) {
    for (WPARAM wParam : {WPARAM{0x00010000}, WPARAM{WA_ACTIVE}, WPARAM{WA_CLICKACTIVE}}) {
        EXPECT_EQ(BgWindowProc(backdrop_, WM_ACTIVATE, wParam, 0), 0) << wParam;
        EXPECT_TRUE(winlayer::CallLog().empty()) << wParam << ": " << winlayer::CallLog().front();
        EXPECT_TRUE(winlayer::MessageLog().empty()) << wParam;
    }
    EXPECT_FALSE(IsWindowVisible(backdrop_));
}

TEST_F(Backdrop, PlainDeactivationPutsBothBackOnTopAndRepaints) {
    EXPECT_EQ(BgWindowProc(backdrop_, WM_ACTIVATE, 0, 0), 0);
    auto positions = Calls("SetWindowPos(");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], "SetWindowPos(" + Hex(backdrop_) + ", " + Hex(HWND_TOPMOST) + ", 0, 0, 0, 0, 67)");
    EXPECT_TRUE(IsWindowVisible(backdrop_));
    EXPECT_TRUE(IsWindowVisible(g_hwndPicture));
    EXPECT_EQ(GetWindowLongA(backdrop_, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    EXPECT_EQ(GetActiveWindow(), backdrop_);
    EXPECT_EQ(Messages(g_hwndPicture, WM_PAINT).size(), 1u);
    EXPECT_TRUE(Calls("DefWindowProcA(" + Hex(backdrop_) + ", 6,").empty());
    // The picture window shows its background (no bitmap was loaded here) in its frame.
    EXPECT_EQ(winlayer::ScreenPixel(386, 38), 0x9E9E9Eu);
    EXPECT_EQ(winlayer::ScreenPixel(400, 400), 0x6CA8FFu);
}

TEST_F(Backdrop, DispatchedClickOnTheBackdropBeepsOnce) {
    ShowWindow(backdrop_, SW_SHOW);
    ShowWindow(g_hwndPicture, SW_SHOW);
    winlayer::PostMouseClick(10, 10);
    winlayer::PostMouseClick(400, 400);  // on the picture window: default processing only
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT) {
            DispatchMessageA(&msg);
            continue;
        }
        TranslateMessage(&msg);
        EXPECT_EQ(DispatchMessageA(&msg), 0);
    }
    EXPECT_EQ(Calls("MessageBeep("), std::vector<std::string>{"MessageBeep(48)"});
    auto downs = Messages(backdrop_, WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_TRUE(downs[0].posted);
    EXPECT_EQ(downs[0].lParam, MAKELPARAM(10, 10));
    auto picture_downs = Messages(g_hwndPicture, WM_LBUTTONDOWN);
    ASSERT_EQ(picture_downs.size(), 1u);
    EXPECT_EQ(picture_downs[0].lParam, MAKELPARAM(400 - 387, 400 - 39));  // client coordinates
    EXPECT_EQ(Calls("DefWindowProcA(" + Hex(g_hwndPicture) + ", 513,").size(), 1u);
}

}  // namespace
