// Shared icons and cursors, screen metrics, system colours and the recorded beep.
#include <gtest/gtest.h>
#include <windows.h>
#include <winlayer.h>

namespace {

class Metrics : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
    static void UseIconGroup(const std::string &name) {
        winlayer::ResourceEntry group{"#14", name, 0, std::vector<uint8_t>(20, 0)};
        winlayer::ResourceEntry image{"#3", "#1", 0, std::vector<uint8_t>(744, 0)};
        std::vector<uint8_t> set = winlayer::BuildResourceImage({image, group});
        winlayer::SetResourceImage(set.data(), set.size());
    }
};

TEST_F(Metrics, IconGroupIsFoundWithoutRegardToCaseAndShared) {
    UseIconGroup("APPICON");
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HICON first = LoadIconA(instance, "APPIcon");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadIconA(instance, "appicon"), first);
    EXPECT_EQ(LoadIconA(instance, "Missing"), nullptr);
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCE(1)), nullptr) << "an icon image is not an icon group";
}

TEST_F(Metrics, SystemCursorIsShared) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(5)), nullptr);
}

TEST_F(Metrics, ScreenSizeBordersAndColours) {
    winlayer::SetScreenSize(800, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 1);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), RGB(158, 158, 158));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(166, 166, 166));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(106, 106, 106));
}

TEST_F(Metrics, BeepIsRecorded) {
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    ASSERT_EQ(winlayer::CallLog().size(), 1u);
    EXPECT_EQ(winlayer::CallLog()[0], "MessageBeep(48)");
}

}  // namespace
