// The greeting's normal run: the picture window's geometry for several screens, the
// order of painting, sound and teardown, and the message loop that ends on the quit
// message.
#include "shell_fixture.h"

#include <splash_pictures.h>

#include <cstdio>
#include <cstring>

namespace {

struct WindowArgs {
    long style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string parent;
};

// The arguments of the CreateWindowExA call for a class, as the call log recorded them.
bool CreationArgs(const std::string &class_name, WindowArgs *args) {
    for (const std::string &line : winlayer::CallLog()) {
        const winlayer::CallRecord call = winlayer::ParseCallRecord(line);
        if (call.name != "CreateWindowExA" || call.args.size() != 12) continue;
        const std::vector<std::string> &fields = call.args;
        if (fields[0] != "0" || fields[1] != "\"" + class_name + "\"") continue;
        args->style = std::stol(fields[3]);
        args->x = std::stoi(fields[4]);
        args->y = std::stoi(fields[5]);
        args->cx = std::stoi(fields[6]);
        args->cy = std::stoi(fields[7]);
        args->parent = fields[8];
        return true;
    }
    return false;
}

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kFrame = 0x9E9E9E;  // 158, 158, 158

TEST(WidthFactor, HasTheExactBits) {
    uint64_t bits;
    std::memcpy(&bits, &SPLASH_WIDTH_FACTOR, sizeof bits);
    EXPECT_EQ(bits, 0x3FD7390D2A65697Aull);
}

struct GeometryCase {
    int screen_w, screen_h;
    int cx, cy, x, y;
};

class Geometry : public ShellTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, PictureWindowIsSizedAndCentredOnTheScreen) {
    const GeometryCase &c = GetParam();
    winlayer::SetScreenSize(c.screen_w, c.screen_h);
    ASSERT_EQ(RunGreeting(), 0);
    EXPECT_EQ(g_cxPicture, c.cx);
    EXPECT_EQ(g_cyPicture, c.cy);

    WindowArgs backdrop, picture;
    ASSERT_TRUE(CreationArgs("ZORBack", &backdrop));
    ASSERT_TRUE(CreationArgs("ZORClass", &picture));
    EXPECT_EQ(backdrop.style, 0x86000000L);
    EXPECT_EQ((std::vector<int>{backdrop.x, backdrop.y, backdrop.cx, backdrop.cy}),
              (std::vector<int>{0, 0, c.screen_w, c.screen_h}));
    EXPECT_EQ(picture.style, 0x46800020L);
    EXPECT_EQ((std::vector<int>{picture.x, picture.y, picture.cx, picture.cy}),
              (std::vector<int>{c.x, c.y, c.cx, c.cy}));
    EXPECT_NE(picture.parent, "null");

    // What the layer made of it: the frame lies exactly on that rectangle, black outside.
    int right = c.x + c.cx - 1, bottom = c.y + c.cy - 1;
    EXPECT_EQ(winlayer::ScreenPixel(c.x, c.y), kFrame);
    EXPECT_EQ(winlayer::ScreenPixel(right, bottom), kFrame);
    EXPECT_EQ(winlayer::ScreenPixel(right, c.y + c.cy / 2), kFrame);
    EXPECT_EQ(winlayer::ScreenPixel(c.x - 1, c.y), kBlack);
    EXPECT_EQ(winlayer::ScreenPixel(right + 1, bottom), kBlack);
    EXPECT_EQ(winlayer::ScreenPixel(c.x, bottom + 1), kBlack);
    EXPECT_EQ(winlayer::ScreenPixel(c.x, c.y - 1), kBlack);
    EXPECT_NE(winlayer::ScreenPixel(c.x + 1, c.y + 1), kFrame);
}

INSTANTIATE_TEST_SUITE_P(Screens, Geometry,
                         ::testing::Values(GeometryCase{1024, 768, 251, 692, 386, 38},
                                           GeometryCase{800, 600, 195, 540, 302, 30},
                                           GeometryCase{640, 480, 156, 432, 242, 24},
                                           GeometryCase{1280, 1024, 334, 922, 473, 51},
                                           GeometryCase{1920, 1080, 352, 972, 784, 54},
                                           // The tenth is 77: 700 high, and 253 (not 254) wide.
                                           GeometryCase{1024, 777, 253, 700, 385, 38}),
                         [](const ::testing::TestParamInfo<GeometryCase> &info) {
                             return std::to_string(info.param.screen_w) + "x" + std::to_string(info.param.screen_h);
                         });

using Greeting = ShellTest;

TEST_F(Greeting, RegistersBothClassesInOrder) {
    ASSERT_EQ(RunGreeting(), 0);
    std::vector<std::string> order;
    for (const std::string &line : winlayer::CallLog()) {
        for (const char *name :
             {"CreateSolidBrush(", "LoadIconA(", "LoadCursorA(", "GetStockObject(", "RegisterClassA("}) {
            if (line.rfind(name, 0) == 0) order.push_back(name);
        }
        if (line.rfind("GetSystemMetrics(", 0) == 0) break;
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"CreateSolidBrush(", "LoadIconA(", "LoadCursorA(", "LoadIconA(", "LoadCursorA(",
                                        "GetStockObject(", "RegisterClassA(", "RegisterClassA("}));
    EXPECT_EQ(Calls("RegisterClassA(\"ZORClass\")").size(), 1u);
    EXPECT_EQ(Calls("RegisterClassA(\"ZORBack\")").size(), 1u);
    // Both classes carry the same shared icon, found although stored as "APPICON".
    WNDCLASSA picture{}, backdrop{};
    ASSERT_NE(GetClassInfoA(Instance(), "ZORClass", &picture), 0);
    ASSERT_NE(GetClassInfoA(Instance(), "ZORBack", &backdrop), 0);
    EXPECT_NE(picture.hIcon, nullptr);
    EXPECT_EQ(picture.hIcon, backdrop.hIcon);
    EXPECT_EQ(picture.hCursor, backdrop.hCursor);
    EXPECT_EQ(picture.style, 0x002Bu);
    EXPECT_EQ(backdrop.style, 0x2003u);
    EXPECT_EQ(backdrop.hbrBackground, GetStockObject(BLACK_BRUSH));
}

TEST_F(Greeting, PaintsBeforeTheSoundAndTearsDownInOrder) {
    ASSERT_EQ(RunGreeting(), 0);
    HWND backdrop = NthCreated(0);
    HWND picture = NthCreated(1);
    ASSERT_EQ(picture, g_hwndPicture);

    long stretch = FirstCall("StretchBlt(");
    long sound = FirstCall("PlaySoundA(");
    ASSERT_GE(stretch, 0);
    ASSERT_GE(sound, 0);
    EXPECT_LT(stretch, sound);

    // The screen is measured before the picture is loaded, and the backdrop carries its text.
    auto handle = [](const void *p) { return winlayer::FormatHandle(p); };
    // The picture's resource (name 101 in the shipped build, type 500), not the icon's.
    const std::string picture_name = ", " + std::to_string(g_pictures[g_iPicture].id) + ", 500)";
    long find = -1;
    for (size_t i = 0; i < winlayer::CallLog().size() && find < 0; ++i)
        if (winlayer::CallLog()[i].rfind("FindResourceA(", 0) == 0 &&
            winlayer::CallLog()[i].find(picture_name) != std::string::npos)
            find = static_cast<long>(i);
    ASSERT_GE(find, 0);
    EXPECT_LT(FirstCall("GetSystemMetrics(0)"), find);
    EXPECT_LT(FirstCall("GetSystemMetrics(1)"), find);
    EXPECT_GE(FirstCall("GetSystemMetrics(0)"), 0);
    EXPECT_GE(FirstCall("GetSystemMetrics(1)"), 0);
    EXPECT_EQ(Calls("CreateWindowExA(0, \"ZORBack\", \"ZOR 5100 32-Bit Runtime-Modul V 1.0\"").size(), 1u);

    // Topmost before it is shown with the caller's nCmdShow, then the picture shown and
    // invalidated with its background erased, all before the sound.
    long topmost = FirstCall("SetWindowPos(" + handle(backdrop) + ", " + handle(HWND_TOPMOST) + ", ");
    long shown = FirstCall("ShowWindow(" + handle(backdrop) + ", " + std::to_string(SW_SHOWDEFAULT) + ")");
    long picture_shown = FirstCall("ShowWindow(" + handle(picture) + ", " + std::to_string(SW_SHOW) + ")");
    long invalidated = FirstCall("InvalidateRect(" + handle(picture) + ", null, 1)");
    ASSERT_GE(topmost, 0);
    EXPECT_LT(topmost, shown);
    EXPECT_LT(shown, picture_shown);
    EXPECT_LT(picture_shown, invalidated);
    EXPECT_LT(invalidated, sound);

    // The teardown hides the picture before the backdrop, after the sound.
    long picture_hidden = FirstCall("ShowWindow(" + handle(picture) + ", " + std::to_string(SW_HIDE) + ")", sound);
    long backdrop_hidden = FirstCall("ShowWindow(" + handle(backdrop) + ", " + std::to_string(SW_HIDE) + ")", sound);
    ASSERT_GT(picture_hidden, sound);
    EXPECT_LT(picture_hidden, backdrop_hidden);
    auto paints = Messages(picture, WM_PAINT);
    ASSERT_FALSE(paints.empty());
    EXPECT_LE(paints.front().call_index, static_cast<uint64_t>(sound));
    EXPECT_FALSE(paints.front().posted);

    long destroy = FirstCall("DestroyWindow(");
    ASSERT_GT(destroy, sound);
    long quit = FirstCall("PostQuitMessage(0)");
    ASSERT_GT(quit, destroy);
    // Brush and bitmap go after the quit message is posted.
    std::vector<long> deletes;
    for (size_t i = 0; i < winlayer::CallLog().size(); ++i)
        if (winlayer::CallLog()[i].rfind("DeleteObject(", 0) == 0) deletes.push_back(static_cast<long>(i));
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_GT(deletes.front(), quit);

    auto back_destroy = Messages(backdrop, WM_DESTROY);
    auto pict_destroy = Messages(picture, WM_DESTROY);
    ASSERT_EQ(back_destroy.size(), 1u);
    ASSERT_EQ(pict_destroy.size(), 1u);
    EXPECT_LT(back_destroy[0].call_index, pict_destroy[0].call_index);

    // Nothing was retrieved before the loop, and the loop saw only the quit message.
    EXPECT_GT(FirstCall("GetMessageA("), destroy);
    EXPECT_EQ(Calls("GetMessageA(").size(), 1u);
    EXPECT_EQ(Calls("DispatchMessageA(").size(), 0u);
    for (const auto &r : winlayer::MessageLog()) EXPECT_FALSE(r.posted);

    EXPECT_FALSE(IsWindow(backdrop));
    EXPECT_FALSE(IsWindow(picture));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Window), 0u);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Brush), 0u);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u);
    // The packed DIB stays allocated until the process ends.
    EXPECT_NE(g_hdibPicture, nullptr);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::GlobalBlock), 1u);
}

// The build's table: the shipped one entry, or a crisp build's pictures by height.
TEST(PictureTable, ChoosesTheShortestPictureAtLeastAsTallAsTheWindow) {
    ASSERT_GE(SPLASH_PICTURE_COUNT, 1);
    for (int i = 1; i < SPLASH_PICTURE_COUNT; ++i) EXPECT_LT(g_pictures[i - 1].cy, g_pictures[i].cy);
    for (int cy = 1; cy <= 3000; ++cy) {
        const int chosen = ChoosePicture(cy);
        ASSERT_GE(chosen, 0);
        ASSERT_LT(chosen, SPLASH_PICTURE_COUNT);
        if (g_pictures[chosen].cy >= cy) {
            if (chosen > 0) {
                EXPECT_LT(g_pictures[chosen - 1].cy, cy) << cy;
            }
        } else {
            EXPECT_EQ(chosen, SPLASH_PICTURE_COUNT - 1) << cy;  // none is tall enough: the tallest
        }
    }
}

// The picture as it should look in the window: the loaded picture, whole, drawn at the
// window's size by the layer's own StretchBlt into a memory bitmap with the build's mode
// (the device context's default in the shipped build; HALFTONE where a crisp build
// resizes), read back as 0x00RRGGBB rows, top row first. Empty on failure.
std::vector<uint32_t> ExpectedPicture(const SplashPicture &picture, int cx, int cy) {
    std::vector<uint32_t> pixels;
    HBITMAP source = DdbFromDib(g_hdibPicture, nullptr, DIB_RGB_COLORS);
    HDC screen = GetDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(screen, cx, cy);
    HDC source_dc = CreateCompatibleDC(screen);
    HDC target_dc = CreateCompatibleDC(screen);
    if (source && target && source_dc && target_dc) {
        HGDIOBJ old_source = SelectObject(source_dc, source);
        HGDIOBJ old_target = SelectObject(target_dc, target);
        if (SPLASH_PICTURE_CRISP && (picture.cx != cx || picture.cy != cy)) {
            SetStretchBltMode(target_dc, HALFTONE);
            SetBrushOrgEx(target_dc, 0, 0, nullptr);
        }
        BOOL drawn = StretchBlt(target_dc, 0, 0, cx, cy, source_dc, 0, 0, picture.cx, picture.cy, SRCCOPY);
        SelectObject(source_dc, old_source);
        SelectObject(target_dc, old_target);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = cx;
        info.bmiHeader.biHeight = -cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        pixels.resize(static_cast<size_t>(cx) * cy);
        if (!drawn || GetDIBits(target_dc, target, 0, cy, pixels.data(), &info, DIB_RGB_COLORS) != cy) pixels.clear();
        for (uint32_t &p : pixels) p &= 0xFFFFFF;
    }
    if (target_dc) DeleteDC(target_dc);
    if (source_dc) DeleteDC(source_dc);
    if (target) DeleteObject(target);
    if (source) DeleteObject(source);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// What the picture window shows, on screens that match a picture and screens that do
// not: the chosen picture at the window's size inside the one-pixel frame. The screen
// keeps the picture window's last paint after the run.
TEST_F(Greeting, PaintsTheChosenPictureWithItsOwnSize) {
    for (const int screen_h : {480, 600, 768, 777, 1000, 1080, 1600, 2160, 2880, 3000}) {
        SetUp();
        const int screen_w = screen_h * 16 / 9;
        winlayer::SetScreenSize(screen_w, screen_h);
        ASSERT_EQ(RunGreeting(), 0);
        const SplashPicture &picture = g_pictures[g_iPicture];
        EXPECT_EQ(g_iPicture, ChoosePicture(g_cyPicture));
        bool loaded = false;
        for (const std::string &line : Calls("FindResourceA("))
            loaded |= line.find(", " + std::to_string(picture.id) + ", 500)") != std::string::npos;
        EXPECT_TRUE(loaded) << "picture " << picture.id << " was not looked up";

        const int cx = g_cxPicture, cy = g_cyPicture;
        const std::vector<uint32_t> want = ExpectedPicture(picture, cx, cy);
        ASSERT_EQ(want.size(), static_cast<size_t>(cx) * cy) << screen_h;
        // The paint starts at the client origin with the window's outer size; the frame
        // clips it to the client area.
        const int left = (screen_w - cx) / 2 + 1, top = (screen_h - cy) / 2 + 1;
        size_t wrong = 0;
        std::string first_wrong;
        for (int y = 0; y < cy - 2; ++y)
            for (int x = 0; x < cx - 2; ++x) {
                const uint32_t got = winlayer::ScreenPixel(left + x, top + y);
                if (got == want[static_cast<size_t>(y) * cx + x]) continue;
                if (wrong++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): %06X, not %06X", x, y, got,
                                  want[static_cast<size_t>(y) * cx + x]);
                    first_wrong = text;
                }
            }
        EXPECT_EQ(wrong, 0u) << screen_h << ": first at " << first_wrong;
        EXPECT_EQ(winlayer::ScreenPixel(left - 1, top - 1), kFrame) << screen_h;
        EXPECT_EQ(winlayer::ScreenPixel(left + cx - 2, top + cy - 2), kFrame) << screen_h;
        if (!SPLASH_PICTURE_CRISP) {
            EXPECT_EQ(std::vector<int>({picture.id, picture.cx, picture.cy}), std::vector<int>({101, 192, 560}));
        } else if (g_iPicture < SPLASH_PICTURE_COUNT - 1) {
            // A crisp build never enlarges a picture while a taller one exists.
            EXPECT_GE(picture.cy, g_cyPicture);
        }
        TearDown();
    }
}

TEST_F(Greeting, DeactivationDuringTheTeardownShowsBothAgainBeforeTheyGo) {
    ASSERT_EQ(RunGreeting(), 0);
    HWND backdrop = NthCreated(0);
    long hide = FirstCall("ShowWindow(", static_cast<size_t>(FirstCall("PlaySoundA(")) + 1);
    ASSERT_GE(hide, 0);
    long hide_backdrop = FirstCall("ShowWindow(", static_cast<size_t>(hide) + 1);
    long destroy = FirstCall("DestroyWindow(");
    auto activations = Messages(backdrop, WM_ACTIVATE);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].wParam, static_cast<WPARAM>(WA_ACTIVE));
    EXPECT_EQ(activations[1].wParam, 0u);
    EXPECT_GT(activations[1].call_index, static_cast<uint64_t>(hide_backdrop));
    EXPECT_LT(activations[1].call_index, static_cast<uint64_t>(destroy));
    // The handler put the backdrop back on top (flags 0x43) and repainted the picture.
    long reshow = FirstCall("SetWindowPos(", static_cast<size_t>(hide_backdrop));
    EXPECT_GT(reshow, hide_backdrop);
    EXPECT_LT(reshow, destroy);
    EXPECT_NE(winlayer::CallLog()[reshow].find(", 67)"), std::string::npos) << winlayer::CallLog()[reshow];
    long repaint = FirstCall("StretchBlt(", static_cast<size_t>(reshow));
    EXPECT_GT(repaint, reshow);
    EXPECT_LT(repaint, destroy);
    // WM_ACTIVATE never reached default processing.
    EXPECT_TRUE(Calls("DefWindowProcA(" + winlayer::FormatHandle(backdrop) + ", 6,").empty());
}

}  // namespace
