// The parts of a greeting of one's own that do not depend on its build's settings: the
// sound's length read from its WAVE image, the fade's brightness over time, and the
// primary screen where the system has no monitor calls.
#include "shell_fixture.h"
#include "splash_version.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

void Put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t> &out, const char *tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

void PutBytes(std::vector<uint8_t> &out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out.push_back(b);
}

// A WAVE image: RIFF header, an odd-sized chunk of its own, fmt (byte rate as given),
// then data of data_bytes declared and actual bytes present.
std::vector<uint8_t> Wave(uint32_t byte_rate, uint32_t data_bytes, uint32_t actual) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 0);
    PutTag(out, "WAVE");
    PutTag(out, "LIST");
    Put32(out, 3);
    PutBytes(out, {1, 2, 3, 0});  // padded to even
    PutTag(out, "fmt ");
    Put32(out, 16);
    PutBytes(out, {1, 0, 1, 0});
    Put32(out, byte_rate);  // sample rate: unread
    Put32(out, byte_rate);
    PutBytes(out, {1, 0, 8, 0});
    PutTag(out, "data");
    Put32(out, data_bytes);
    out.resize(out.size() + actual, 0x80);
    return out;
}

TEST(WaveLength, ReadFromTheFormatAndTheData) {
    const struct {
        uint32_t rate, declared, actual;
        DWORD ms;
    } cases[] = {
        {8000, 8000, 8000, 1000}, {8000, 8001, 8001, 1001},  // rounded up
        {44100, 0, 0, 0},         {22050, 44100, 100, 5},    // data cut short: what is there
        {0, 100, 100, 0},                                    // no byte rate: no length
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> image = Wave(c.rate, c.declared, c.actual);
        EXPECT_EQ(WaveLengthMs(image.data(), static_cast<DWORD>(image.size())), c.ms) << c.rate << " " << c.declared;
    }
    std::vector<uint8_t> image = Wave(8000, 8000, 8000);
    EXPECT_EQ(WaveLengthMs(nullptr, 100), 0u);
    EXPECT_EQ(WaveLengthMs(image.data(), 11), 0u);
    // Every shorter prefix: a length no longer than the whole image's, never a fault.
    for (size_t n = 0; n < image.size(); ++n) EXPECT_LE(WaveLengthMs(image.data(), static_cast<DWORD>(n)), 1000u);
    image[8] = 'X';
    EXPECT_EQ(WaveLengthMs(image.data(), static_cast<DWORD>(image.size())), 0u);
}

TEST(Fade, RisesAfterTheStartAndFallsBeforeTheEnd) {
    const DWORD saved = g_dwFadeMs;
    const struct {
        DWORD fade, elapsed, length;
        BYTE alpha;
    } cases[] = {
        {500, 0, 4151, 0},      {500, 250, 4151, 127},  {500, 499, 4151, 254},  {500, 500, 4151, 255},
        {500, 2000, 4151, 255}, {500, 3651, 4151, 255}, {500, 3901, 4151, 127}, {500, 4150, 4151, 0},
        {500, 4151, 4151, 0},   {500, 9000, 4151, 0},   {500, 300, 600, 153},  // a short sound: the nearer end
        {0, 0, 4151, 255},      {0, 9000, 4151, 255},                          // no fade: always whole
    };
    for (const auto &c : cases) {
        g_dwFadeMs = c.fade;
        EXPECT_EQ(FadeAlpha(c.elapsed, c.length), c.alpha) << c.fade << " " << c.elapsed << " " << c.length;
    }
    g_dwFadeMs = saved;
}

class Area : public ShellTest {};

// Without the monitor calls (a system before them) the greeting covers the primary screen.
TEST_F(Area, PrimaryScreenWhereTheMonitorCallsAreMissing) {
    ASSERT_TRUE(winlayer::SetScreenMonitors({{0, 0, 1280, 800}, {1280, 0, 3200, 1080}}));
    winlayer::SetCursorPosition(2000, 500);
    for (bool missing : {true, false}) {
        if (missing) winlayer::FailCall("GetProcAddress", 1, true);
        RECT monitor{}, backdrop{};
        ChooseSplashArea(&monitor, &backdrop);
        // This build's SPLASH_MONITOR is the primary, so both answers are the primary's.
        EXPECT_EQ(monitor.left, 0);
        EXPECT_EQ(monitor.right, 1280);
        EXPECT_EQ(monitor.bottom, 800);
        EXPECT_EQ(backdrop.right, 1280);
        EXPECT_EQ(Calls("GetProcAddress").size(), missing ? 3u : 6u);
        winlayer::ClearCallFailures();
    }
}

}  // namespace

namespace {

class Await : public ShellTest {
protected:
    HWND Backdrop() {
        g_hInstance = Instance();
        EXPECT_TRUE(RegisterSplashClasses(Instance()));
        return CreateWindowExA(0, BACKDROP_CLASS, nullptr, WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, Instance(),
                               nullptr);
    }
};

// The loop lasts as long as the sound, which plays to its end, on the clock; a quit
// message that comes first ends it at once and is passed on.
TEST_F(Await, LastsAsLongAsTheSoundOrUntilTheQuitMessage) {
    for (bool quit_first : {false, true}) {
        SetUp();
        HWND hwnd = Backdrop();
        ASSERT_NE(hwnd, nullptr);
        if (quit_first) PostQuitMessage(3);
        const uint64_t start = winlayer::NowMs();
        AwaitSplashSound(hwnd, nullptr);
        const uint64_t took = winlayer::NowMs() - start;
        if (quit_first) {
            EXPECT_LT(took, 20u);
            EXPECT_TRUE(winlayer::PlayedSound().empty());
            MSG msg;
            ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
            EXPECT_EQ(msg.wParam, 3u);
        } else {
            // The shipped sound: 33208 samples at 8000 a second.
            EXPECT_GE(took, 4151u);
            EXPECT_LT(took, 4151u + 30);
            EXPECT_EQ(winlayer::PlayedSound().size(), 33208u);
        }
        EXPECT_EQ(Calls("KillTimer").size(), 1u);
        EXPECT_EQ(Calls("PlaySoundA(null").size(), 1u);  // the sound stopped at the end
    }
}

}  // namespace
