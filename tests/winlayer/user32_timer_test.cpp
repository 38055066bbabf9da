// Timers and the input hooks on the virtual clock: WM_TIMER comes once a timer is due,
// one at a time, after painting; a killed timer or a destroyed window's owes none; and
// the modules a program looks its optional calls up in.
#include <gtest/gtest.h>
#include <windows.h>
#include <winlayer.h>

#include <string>
#include <vector>

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        winlayer::UseVirtualClock(true);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "TimerTest";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "TimerTest", nullptr, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { winlayer::Reset(); }

    // The messages GetMessageA hands out, with the clock at each, until a timer of its
    // own (id 99) ends the run ms from now; that one is not listed.
    std::vector<std::pair<MSG, uint64_t>> Run(UINT ms) {
        std::vector<std::pair<MSG, uint64_t>> got;
        SetTimer(hwnd, 99, ms, nullptr);
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            if (msg.message == WM_TIMER && msg.wParam == 99) break;
            got.push_back({msg, winlayer::NowMs()});
            DispatchMessageA(&msg);
        }
        KillTimer(hwnd, 99);
        return got;
    }
    HWND hwnd = nullptr;
};

TEST_F(Timers, DueTimersComeOneAtATimeAfterPainting) {
    const uint64_t start = winlayer::NowMs();
    ASSERT_EQ(SetTimer(hwnd, 7, 100, nullptr), 7u);  // its id (probes/window_answers.txt)
    ShowWindow(hwnd, SW_SHOW);
    InvalidateRect(hwnd, nullptr, TRUE);
    auto got = Run(350);
    std::vector<uint64_t> ticks;
    bool painted_first = !got.empty() && got[0].first.message == WM_PAINT;
    for (auto &[msg, at] : got) {
        if (msg.message == WM_TIMER && msg.wParam == 7) ticks.push_back(at - start);
    }
    EXPECT_TRUE(painted_first);
    // One each 100 ms however many turns the loop made in between.
    ASSERT_EQ(ticks.size(), 3u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i], 100 * (i + 1));
        EXPECT_LT(ticks[i], 100 * (i + 1) + 10);
    }
}

TEST_F(Timers, KilledTimersAndDestroyedWindowsOweNone) {
    const struct {
        UINT elapse;
        bool kill, destroy;
        size_t ticks;
    } cases[] = {{50, false, false, 4}, {50, true, false, 0}, {50, false, true, 0}, {0, false, false, 20}};
    for (const auto &c : cases) {
        SetUp();
        ASSERT_NE(SetTimer(hwnd, 3, c.elapse, nullptr), 0u);
        if (c.kill) {
            EXPECT_TRUE(KillTimer(hwnd, 3));
        }
        HWND other = CreateWindowExA(0, "TimerTest", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (c.destroy) {
            DestroyWindow(hwnd);
            hwnd = other;
        }
        size_t ticks = 0;
        for (auto &[msg, at] : Run(205)) {
            if (msg.message == WM_TIMER) ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << c.elapse << c.kill << c.destroy;  // 0 is taken as the 10 ms minimum
    }
    EXPECT_FALSE(KillTimer(hwnd, 99));
}

TEST(Modules, OptionalCallsAreFoundByName) {
    winlayer::Reset();
    const struct {
        const char *module;
        bool load;  // loaded with LoadLibraryA first
        const char *name;
        bool found;
    } cases[] = {
        {"user32.dll", false, "MonitorFromPoint", true}, {"USER32", false, "EnumDisplayMonitors", true},
        {"user32.dll", false, "GetMonitorInfoA", true},  {"user32.dll", false, "GetMonitorInfoW", false},
        {"user32.dll", false, "AlphaBlend", false},      {"msimg32.dll", false, "AlphaBlend", false},
        {"msimg32.dll", true, "AlphaBlend", true},       {"gdi32.dll", true, "AlphaBlend", false},
    };
    for (const auto &c : cases) {
        HMODULE module = c.load ? LoadLibraryA(c.module) : GetModuleHandleA(c.module);
        FARPROC address = module ? GetProcAddress(module, c.name) : nullptr;
        EXPECT_EQ(address != nullptr, c.found) << c.module << " " << c.name;
    }
    HMODULE user32 = GetModuleHandleA("user32.dll");
    EXPECT_EQ(reinterpret_cast<void *>(GetProcAddress(user32, "GetCursorPos")),
              reinterpret_cast<void *>(&GetCursorPos));
    winlayer::FailCall("GetProcAddress", 1);
    EXPECT_EQ(GetProcAddress(user32, "GetCursorPos"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    winlayer::Reset();
}

}  // namespace
