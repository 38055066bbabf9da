// Painting on the screen: the class brush erases the client area, WS_BORDER windows get
// a one-pixel frame in the window-frame colour, paint DCs are clipped to the invalid and
// visible part, and GetDC(NULL) draws anywhere on the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <winlayer.h>

#include <vector>

namespace {

COLORREF g_paint_color = RGB(0, 255, 0);
std::vector<PAINTSTRUCT> g_paints;

LRESULT CALLBACK FillingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        g_paints.push_back(ps);
        RECT all{0, 0, 10000, 10000};
        HBRUSH brush = CreateSolidBrush(g_paint_color);
        FillRect(ps.hdc, &all, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

constexpr uint32_t kBackground = 0x6CA8FF;  // 108, 168, 255
constexpr uint32_t kFrame = 0x9E9E9E;       // 158, 158, 158

class Painting : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        winlayer::SetScreenSize(1024, 768);
        g_paints.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefaultProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "Back";
        RegisterClassA(&wc);
        wc.style = CS_OWNDC;
        wc.hbrBackground = CreateSolidBrush(0x00FFA86C);
        wc.lpszClassName = "Picture";
        RegisterClassA(&wc);
        wc.lpfnWndProc = FillingProc;
        wc.lpszClassName = "Filling";
        RegisterClassA(&wc);
        // Paint the screen white first, so that every erase shows.
        HDC screen = GetDC(nullptr);
        RECT all{0, 0, 1024, 768};
        FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(nullptr, screen);
        back_ = CreateWindowExA(0, "Back", nullptr, 0x86000000, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { winlayer::Reset(); }
    HWND Child(const char *cls) {
        return CreateWindowExA(0, cls, nullptr, 0x46800020, 386, 38, 251, 692, back_, nullptr, nullptr, nullptr);
    }
    HWND back_ = nullptr;
};

TEST_F(Painting, ScreenDCReachesEveryPixel) {
    EXPECT_EQ(winlayer::ScreenPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(winlayer::ScreenPixel(1023, 767), 0xFFFFFFu);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    SetPixel(screen, 1023, 0, RGB(1, 2, 3));
    EXPECT_EQ(winlayer::ScreenPixel(1023, 0), 0x010203u);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
}

TEST_F(Painting, ShowingErasesWithTheClassBrushInsideTheFrame) {
    HWND picture = Child("Picture");
    ShowWindow(back_, SW_SHOW);
    EXPECT_EQ(winlayer::ScreenPixel(0, 0), 0x000000u);
    EXPECT_EQ(winlayer::ScreenPixel(400, 400), 0x000000u);
    ShowWindow(picture, SW_SHOW);
    // The frame: every pixel of the outer rectangle's edge.
    for (int x = 386; x < 637; ++x) {
        ASSERT_EQ(winlayer::ScreenPixel(x, 38), kFrame) << x;
        ASSERT_EQ(winlayer::ScreenPixel(x, 729), kFrame) << x;
    }
    for (int y = 38; y < 730; ++y) {
        ASSERT_EQ(winlayer::ScreenPixel(386, y), kFrame) << y;
        ASSERT_EQ(winlayer::ScreenPixel(636, y), kFrame) << y;
    }
    EXPECT_EQ(winlayer::ScreenPixel(387, 39), kBackground);
    EXPECT_EQ(winlayer::ScreenPixel(635, 728), kBackground);
    EXPECT_EQ(winlayer::ScreenPixel(385, 38), 0x000000u);
    EXPECT_EQ(winlayer::ScreenPixel(637, 729), 0x000000u);
    EXPECT_EQ(winlayer::ScreenPixel(386, 730), 0x000000u);

    // Hiding the child uncovers the backdrop, which erases the area black again.
    ShowWindow(picture, SW_HIDE);
    EXPECT_EQ(winlayer::ScreenPixel(386, 38), 0x000000u);
    EXPECT_EQ(winlayer::ScreenPixel(500, 500), 0x000000u);
}

TEST_F(Painting, PaintDCIsClippedToTheInvalidPartOfTheClientArea) {
    HWND child = Child("Filling");
    ShowWindow(back_, SW_SHOW);
    ShowWindow(child, SW_SHOW);
    UpdateWindow(child);
    ASSERT_EQ(g_paints.size(), 1u);
    // The fill covered the whole client area but not the frame.
    EXPECT_EQ(winlayer::ScreenPixel(387, 39), 0x00FF00u);
    EXPECT_EQ(winlayer::ScreenPixel(635, 728), 0x00FF00u);
    EXPECT_EQ(winlayer::ScreenPixel(386, 38), kFrame);
    EXPECT_EQ(winlayer::ScreenPixel(637, 100), 0x000000u);

    // Nothing invalid: no WM_PAINT.
    UpdateWindow(child);
    EXPECT_EQ(g_paints.size(), 1u);

    g_paint_color = RGB(255, 0, 0);
    RECT part{10, 20, 30, 40};  // client coordinates
    InvalidateRect(child, &part, FALSE);
    UpdateWindow(child);
    ASSERT_EQ(g_paints.size(), 2u);
    EXPECT_EQ(g_paints[1].rcPaint.left, 10);
    EXPECT_EQ(g_paints[1].rcPaint.bottom, 40);
    EXPECT_EQ(winlayer::ScreenPixel(387 + 10, 39 + 20), 0xFF0000u);
    EXPECT_EQ(winlayer::ScreenPixel(387 + 29, 39 + 39), 0xFF0000u);
    EXPECT_EQ(winlayer::ScreenPixel(387 + 30, 39 + 20), 0x00FF00u);
    EXPECT_EQ(winlayer::ScreenPixel(387 + 9, 39 + 20), 0x00FF00u);
    g_paint_color = RGB(0, 255, 0);
}

TEST_F(Painting, HiddenParentMeansNothingIsDrawn) {
    HWND child = Child("Filling");
    ShowWindow(child, SW_SHOW);  // visible flag set, but the parent is hidden
    EXPECT_FALSE(IsWindowVisible(child));
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    EXPECT_TRUE(g_paints.empty());
    EXPECT_EQ(winlayer::ScreenPixel(400, 400), 0xFFFFFFu);
}

TEST_F(Painting, BackgroundOfAClippingParentLeavesTheChildAlone) {
    HWND child = Child("Picture");
    ShowWindow(back_, SW_SHOW);
    ShowWindow(child, SW_SHOW);
    InvalidateRect(back_, nullptr, TRUE);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(winlayer::ScreenPixel(400, 400), kBackground);
    EXPECT_EQ(winlayer::ScreenPixel(386, 38), kFrame);
    EXPECT_EQ(winlayer::ScreenPixel(10, 10), 0x000000u);
}

}  // namespace
