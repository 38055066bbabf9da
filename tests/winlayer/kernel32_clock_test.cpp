// The clock and the module: Sleep on the virtual clock, the tick count, the module
// handle, the command line and the thread's last error.
#include <windows.h>
#include <winlayer.h>

#include "common/internal.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class Kernel : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

TEST_F(Kernel, VirtualClockAdvancesBySleepsOnly) {
    winlayer::UseVirtualClock(true);
    uint64_t start = winlayer::NowMs();
    DWORD ticks = GetTickCount();
    for (int i = 0; i < 61; ++i) Sleep(1000);
    EXPECT_EQ(winlayer::NowMs() - start, 61000u);
    EXPECT_EQ(GetTickCount() - ticks, 61000u);
}

TEST_F(Kernel, VirtualClockStartsWhereTheRealOneStands) {
    uint64_t real = winlayer::NowMs();
    winlayer::UseVirtualClock(true);
    EXPECT_GE(winlayer::NowMs(), real);
    winlayer::Reset();  // back to the real clock, which keeps running
    EXPECT_GE(winlayer::NowMs(), real);
}

TEST_F(Kernel, SleepIsRecorded) {
    winlayer::UseVirtualClock(true);
    winlayer::ClearCallLog();
    Sleep(1000);
    ASSERT_EQ(winlayer::CallLog().size(), 1u);
    EXPECT_EQ(winlayer::CallLog()[0], "Sleep(1000)");
}

TEST_F(Kernel, ModuleHandleIsFixedAndOnlyForTheProgram) {
    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Kernel, CommandLineIsWhatTheStartUpSet) {
    winlayer::kernel32::SetCommandLine("splash.exe /quiet");
    EXPECT_STREQ(GetCommandLineA(), "splash.exe /quiet");
    winlayer::kernel32::SetCommandLine("");
    EXPECT_STREQ(GetCommandLineA(), "");
}

TEST_F(Kernel, LastErrorBelongsToTheThread) {
    SetLastError(1234);
    DWORD seen_there = 0;
    std::thread other([&] {
        seen_there = GetLastError();
        SetLastError(99);
    });
    other.join();
    EXPECT_EQ(seen_there, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
