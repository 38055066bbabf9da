// A stop, as SIGINT, SIGTERM, SIGHUP or SIGQUIT asks for it: the sound is cut where it stands and
// counts as ended, waits end early and a waiting message loop gets its quit message.
// RequestStop stands in for the signal, which the end-to-end tests send for real.
#include "host/host_private.h"
#include "wave_images.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace winlayer {
namespace {

class HostStopTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        host::ClearStopRequest();
        host::StopHost();
        Reset();
    }
};

TEST_F(HostStopTest, AStopCutsTheSoundAtAWholeFrameAndItCountsAsPlayed) {
    const struct { WORD channels, bits; } shapes[] = {{1, 8}, {2, 16}, {1, 16}};
    for (const auto &shape : shapes) {
        Reset();
        host::ClearStopRequest();
        host::StopHost();
        WaveShape wave_shape;
        wave_shape.channels = shape.channels;
        wave_shape.bits = shape.bits;
        wave_shape.rate = 8000;
        const size_t frame = shape.channels * (shape.bits / 8u);
        std::vector<uint8_t> samples = Sawtooth(frame * 8000 * 30);  // thirty seconds
        std::vector<uint8_t> image = MakeWave(samples, wave_shape);
        std::thread stopper([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            host::RequestStop(SIGTERM);
        });
        BOOL played = PlaySoundA(reinterpret_cast<LPCSTR>(image.data()), nullptr, SND_MEMORY);
        stopper.join();
        EXPECT_TRUE(played);
        const std::vector<uint8_t> &record = PlayedSound();
        EXPECT_LT(record.size(), samples.size());
        EXPECT_EQ(record.size() % frame, 0u);
        EXPECT_TRUE(std::equal(record.begin(), record.end(), samples.begin()));
    }
}

TEST_F(HostStopTest, SleepEndsOnceAStopIsAsked) {
    host::RequestStop(SIGINT);
    const uint64_t start = NowMs();
    Sleep(60000);
    EXPECT_LT(NowMs() - start, 60000u);
}

TEST_F(HostStopTest, AWaitingMessageLoopGetsItsQuitMessage) {
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host::RequestStop(SIGHUP);
    });
    MSG msg{};
    BOOL result = GetMessageA(&msg, nullptr, 0, 0);
    stopper.join();
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

// Two stop signals: the first decides how the process ends, and SIGQUIT is one of them.
TEST(HostStopSignals, TheFirstStopSignalDecidesHowTheProcessEnds) {
    const int pairs[][2] = {{SIGTERM, SIGINT}, {SIGINT, SIGTERM}, {SIGHUP, SIGQUIT}, {SIGQUIT, SIGHUP}};
    for (const auto &pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + " then " + std::to_string(pair[1]));
        EXPECT_EXIT(
            {
                struct rlimit no_core;
                no_core.rlim_cur = no_core.rlim_max = 0;
                setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's dump
                host::CatchStopSignals();
                std::raise(pair[0]);
                std::raise(pair[1]);
                if (!host::StopRequested()) std::_Exit(1);
                host::EndAsSignalled();
                std::_Exit(2);
            },
            ::testing::KilledBySignal(pair[0]), "");
    }
}

}  // namespace
}  // namespace winlayer
