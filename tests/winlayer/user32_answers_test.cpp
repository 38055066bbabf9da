// Answers of the window calls that the layer takes from the platform: the style of a
// top-level window, the update rectangle of InvalidateRect with swapped corners, what
// SetTimer answers and TranslateMessage posts. Each line Wine recorded in
// tests/wine/probes/window_answers.txt is asked again here.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Holds the layer to recorded answers: each test picks the lines with its prefix from the probe
// file, parses the arguments and the expected result out of each, makes the same call and
// compares. The number of lines is asserted before each loop, since a file that did not open would
// otherwise pass as a loop with no rounds. PaintProc hands what BeginPaint reported to the
// invalidation test through the globals here.
RECT g_painted;
// The test zeroes g_paints before each InvalidateRect. Without a WM_PAINT, g_erase and g_painted
// keep the values of an earlier paint, so they mean something only once the count has been
// checked.
int g_paints, g_erase;

LRESULT CALLBACK PaintProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        g_painted = ps.rcPaint, g_erase = ps.fErase;
        EndPaint(hwnd, &ps);
        ++g_paints;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wp, lp);
}

class WindowAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaintProc;
        wc.lpszClassName = "AnswersTest";
        RegisterClassA(&wc);
    }
    void TearDown() override { winlayer::Reset(); }
    static HWND Make(DWORD style, int w, int h, HWND parent = nullptr) {
        return CreateWindowExA(0, "AnswersTest", nullptr, style, 10, 10, w, h, parent, nullptr, nullptr, nullptr);
    }
    // Keeps file order and matches the prefix at the start of a line only. A file that cannot be
    // opened gives an empty vector, not an error.
    static std::vector<std::string> Recorded(const char *prefix) {
        std::ifstream in(SPLASH_PROBE_DIR "/window_answers.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(WindowAnswers, TopLevelWindowsClipTheirSiblings) {
    const auto lines = Recorded("style ");
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string &line : lines) {
        unsigned style, top, child;
        ASSERT_EQ(std::sscanf(line.c_str(), "style %x -> top %x child %x", &style, &top, &child), 3) << line;
        HWND t = Make(style, 40, 30);
        HWND c = Make(WS_CHILD, 10, 10, t);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(t, GWL_STYLE)), top) << line;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE)), child) << line;
        // Destroying the parent takes the child c with it, so each line starts without windows
        // from the one before.
        DestroyWindow(t);
    }
}

// Swapped corners name the same area; a rectangle outside the client area paints nothing.
TEST_F(WindowAnswers, InvalidatedRectanglesAreOrderedAndClipped) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 63, 58);
    // Delivers the paint that showing the window left due; otherwise the first recorded rectangle
    // would be merged with the whole client area.
    UpdateWindow(top);
    const auto lines = Recorded("invalidate ");
    ASSERT_EQ(lines.size(), 12u);
    for (const std::string &line : lines) {
        int v[8] = {}, erase, paints, want_erase = 0;
        // A line that paints nothing ends after the paint count and gives 6 fields; one that
        // paints adds four corners and fErase, which makes 11. Any other count is a line the
        // format did not fit.
        const int n =
            std::sscanf(line.c_str(), "invalidate %d,%d,%d,%d erase %d -> paints %d rcPaint %d,%d,%d,%d fErase %d",
                        &v[0], &v[1], &v[2], &v[3], &erase, &paints, &v[4], &v[5], &v[6], &v[7], &want_erase);
        const RECT r{v[0], v[1], v[2], v[3]}, want{v[4], v[5], v[6], v[7]};
        ASSERT_TRUE(n == 6 || n == 11) << line;
        g_paints = 0;
        InvalidateRect(top, &r, erase);
        UpdateWindow(top);
        ASSERT_EQ(g_paints, paints) << line;
        if (!paints) continue;
        EXPECT_EQ((std::vector<LONG>{g_painted.left, g_painted.top, g_painted.right, g_painted.bottom}),
                  (std::vector<LONG>{want.left, want.top, want.right, want.bottom}))
            << line;
        EXPECT_EQ(g_erase, want_erase) << line;
    }
}

TEST_F(WindowAnswers, AWindowTimerAnswersItsId) {
    HWND top = Make(WS_POPUP, 20, 20);
    const auto lines = Recorded("SetTimer ");
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string &line : lines) {
        unsigned long id, answer;
        int killed;
        ASSERT_EQ(std::sscanf(line.c_str(), "SetTimer window id %lu -> %lu KillTimer %d", &id, &answer, &killed), 3)
            << line;
        EXPECT_EQ(SetTimer(top, id, 50, nullptr), answer) << line;
        EXPECT_EQ(KillTimer(top, id), killed) << line;
        // Without a window the id passed in is not kept: the system picks one. So the answer is
        // only checked for being non-zero, and KillTimer has to be given that answer, not id.
        const UINT_PTR thread = SetTimer(nullptr, id, 50, nullptr);
        EXPECT_NE(thread, 0u) << line;
        EXPECT_TRUE(KillTimer(nullptr, thread)) << line;
    }
}

// Key messages answer TRUE; a press of a key that types posts its WM_CHAR behind what
// is already queued.
TEST_F(WindowAnswers, TranslateMessagePostsTheCharacterOfAKeyPress) {
    HWND top = Make(WS_POPUP, 20, 20);
    const auto lines = Recorded("TranslateMessage WM_KEY");
    ASSERT_EQ(lines.size(), 28u);
    for (const std::string &line : lines) {
        char kind[16];
        unsigned vk, answer, ch = 0;
        // Gives 4 fields when the line records a character and 3 when it records none, which later
        // decides whether one WM_CHAR or an empty list is expected.
        const int n = std::sscanf(line.c_str(), "TranslateMessage %15s %x -> %u WM_CHAR %x", kind, &vk, &answer, &ch);
        ASSERT_GE(n, 3) << line;
        const bool down = std::string(kind) == "WM_KEYDOWN";
        MSG key{top, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP),
                vk,  down ? 1 : static_cast<LPARAM>(0xC0000001u),
                0,   {0, 0}};
        EXPECT_EQ(TranslateMessage(&key) != 0, answer != 0) << line;
        MSG m;
        std::vector<WPARAM> chars;
        while (PeekMessageA(&m, top, WM_CHAR, WM_CHAR, PM_REMOVE)) chars.push_back(m.wParam);
        EXPECT_EQ(chars, n == 4 ? std::vector<WPARAM>{ch} : std::vector<WPARAM>{}) << line;
    }
    MSG plain{top, WM_USER, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&plain));
    PostMessageA(top, WM_KEYUP, 'Q', static_cast<LPARAM>(0xC0000001u));
    // The press is never queued itself, only translated, so the queue holds the release posted
    // above and then the WM_CHAR. The filter from WM_KEYDOWN to WM_CHAR spans WM_KEYUP as well, so
    // both come out in posting order.
    MSG press{top, WM_KEYDOWN, 'Q', 1, 0, {0, 0}};
    TranslateMessage(&press);
    std::vector<UINT> order;
    MSG m;
    while (PeekMessageA(&m, top, WM_KEYDOWN, WM_CHAR, PM_REMOVE)) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_KEYUP, WM_CHAR}));  // "0101 0102" as recorded
}

}  // namespace
