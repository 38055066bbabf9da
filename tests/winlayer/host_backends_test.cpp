// The host's choice of backends from the table, display and sound apart, and what it
// says when a setting or the sound device fails it: one line each, never the sound
// library's own.
#include "host/host_private.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace winlayer {
namespace {

std::vector<uint8_t> TinyWave() {
    return {'R', 'I', 'F', 'F', 40,  0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
            16,  0,   0,   0,   1,   0,   1,   0,   0x40, 0x1F, 0,   0,   0x40, 0x1F, 0,   0,
            1,   0,   8,   0,   'd', 'a', 't', 'a', 4,    0,    0,   0,   10,   20,   30,  40};
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class HostBackendsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        UseVirtualClock(true);
        // No display is reachable, whatever the machine running the tests has.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        host::ClearStopRequest();
        host::StopHost();
        unsetenv("SDL_AUDIODRIVER");
        Reset();
    }
    // Starts the host with settings and returns what it wrote on standard error.
    std::string Start(const HostSettings &settings) {
        ::testing::internal::CaptureStderr();
        host::StartHost(settings);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(HostBackendsTest, WithoutADisplayBothPartsAreHeadless) {
    EXPECT_EQ(Start(HostSettings{}), "");
    EXPECT_STREQ(host::DisplayBackendName(), "headless");
    EXPECT_STREQ(host::SoundBackendName(), "headless");
    EXPECT_EQ(ScreenWidth(), 1024);
    EXPECT_EQ(ScreenHeight(), 768);
}

TEST_F(HostBackendsTest, TheScreenSettingSizesTheHeadlessScreen) {
    HostSettings settings;
    settings.screen_width = 640;
    settings.screen_height = 480;
    EXPECT_EQ(Start(settings), "");
    EXPECT_EQ(ScreenWidth(), 640);
    EXPECT_EQ(ScreenHeight(), 480);
}

TEST_F(HostBackendsTest, EveryProblemOfTheSettingsIsOneLine) {
    HostSettings settings;
    settings.screen_problem = "WINLAYER_SCREEN=\"16384x16384\" is too large";
    settings.problems = {"WINLAYER_HOST=\"x\" names no backend", "WINLAYER_HEADLESS=\"yes\" is neither"};
    EXPECT_EQ(Lines(Start(settings)), (std::vector<std::string>{
                                          "winlayer: WINLAYER_HOST=\"x\" names no backend",
                                          "winlayer: WINLAYER_HEADLESS=\"yes\" is neither",
                                          "winlayer: WINLAYER_SCREEN=\"16384x16384\" is too large; using 1024x768",
                                      }));
}

// SDL's sound without a display, on a machine whose sound library has no driver of the
// name: every sound is refused, and one line of ours says so, whatever the attempts.
TEST_F(HostBackendsTest, AMissingSoundDeviceIsSaidOnceInOneLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    HostSettings settings;
    settings.audio_backend = "sdl";
    EXPECT_EQ(Start(settings), "");
    EXPECT_STREQ(host::DisplayBackendName(), "headless");
    EXPECT_STREQ(host::SoundBackendName(), "sdl");
    std::vector<uint8_t> wave = TinyWave();
    ::testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_FALSE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("winlayer: no sound device (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("no-such-driver"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("up to 61 s"), std::string::npos) << lines[0];
    EXPECT_TRUE(PlayedSound().empty());
}

// ALSA itself, where it finds no card, writes lines of its own for every open; the host
// silences them in the library SDL uses. Skipped where a device plays.
TEST_F(HostBackendsTest, TheSoundLibrarysOwnLinesAreSilenced) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    HostSettings settings;
    settings.audio_backend = "sdl";
    ::testing::internal::CaptureStderr();
    host::StartHost(settings);
    std::vector<uint8_t> wave = TinyWave();
    bool played = false;
    for (int attempt = 0; attempt < 3; ++attempt)
        played = PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY) || played;
    std::string text = ::testing::internal::GetCapturedStderr();
    if (played) GTEST_SKIP() << "this machine has a sound device";
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_EQ(lines[0].rfind("winlayer: no sound device (", 0), 0u) << text;
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

// A program asked to stop has heard its sound: PlaySoundA succeeds at once, without a
// word, even with no device to play on.
TEST_F(HostBackendsTest, AfterAStopASoundEndsAtOnceEvenWithoutADevice) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    HostSettings settings;
    settings.audio_backend = "sdl";
    Start(settings);
    host::RequestStop(15);
    std::vector<uint8_t> wave = TinyWave();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(PlayedSound().empty());
}

}  // namespace
}  // namespace winlayer
