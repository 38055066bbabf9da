// The greeting's failure paths: registration and window creation failing, the picture
// or the sound missing, the sound refused. The exit code is 0 on every path.
#include "shell_fixture.h"

namespace {

using Failures = ShellTest;

// The pauses of the sound's retry loop: for each PlaySoundA attempt, the Sleep calls that
// follow it before the next attempt or the sound's release. Pauses elsewhere in the run
// (a paint's, a teardown's) are not the loop's and are not counted.
struct Attempt {
    bool played;
    std::vector<std::string> pauses;
};
std::vector<Attempt> SoundAttempts() {
    std::vector<Attempt> attempts;
    for (const std::string &line : winlayer::CallLog()) {
        if (line.rfind("PlaySoundA(", 0) == 0) {
            attempts.push_back({line.size() > 4 && line.compare(line.size() - 4, 4, " = 1") == 0, {}});
        } else if (!attempts.empty() && line.rfind("FreeResource(", 0) == 0) {
            break;
        } else if (!attempts.empty() && line.rfind("Sleep(", 0) == 0) {
            attempts.back().pauses.push_back(line);
        }
    }
    return attempts;
}

// Milliseconds the run spent in Sleep, wherever it came from.
uint64_t SleptMs() {
    uint64_t total = 0;
    for (const std::string &line : winlayer::CallLog())
        if (line.rfind("Sleep(", 0) == 0) total += std::stoull(line.substr(6));
    return total;
}

TEST_F(Failures, EitherRegistrationFailingEndsTheRunButBothAreMade) {
    for (unsigned nth : {1u, 2u}) {
        SetUp();
        winlayer::FailCall("RegisterClassA", nth);
        EXPECT_EQ(RunGreeting(), 0) << nth;
        EXPECT_EQ(Calls("RegisterClassA(").size(), 2u) << nth;
        EXPECT_TRUE(Calls("CreateWindowExA(").empty()) << nth;
        EXPECT_TRUE(Calls("PlaySoundA(").empty()) << nth;
        EXPECT_TRUE(Calls("GetMessageA(").empty()) << nth;
        // The brush is not deleted before the process ends.
        EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Brush), 1u) << nth;
    }
}

TEST_F(Failures, BackdropCreationFailingShowsAndPlaysNothing) {
    winlayer::FailCall("CreateWindowExA", 1);
    EXPECT_EQ(RunGreeting(), 0);
    EXPECT_EQ(Calls("CreateWindowExA(").size(), 1u);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Window), 0u);
    EXPECT_TRUE(Calls("ShowWindow(").empty());
    EXPECT_TRUE(Calls("PlaySoundA(").empty());
    EXPECT_TRUE(Calls("GetMessageA(").empty());
}

TEST_F(Failures, PictureWindowFailingLeavesTheBackdropHiddenAndSilent) {
    winlayer::FailCall("CreateWindowExA", 2);
    EXPECT_EQ(RunGreeting(), 0);
    EXPECT_EQ(Calls("CreateWindowExA(").size(), 2u);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Window), 1u);
    HWND backdrop = NthCreated(0);
    EXPECT_TRUE(IsWindow(backdrop));
    EXPECT_FALSE(IsWindowVisible(backdrop));
    EXPECT_EQ(g_hwndPicture, nullptr);
    EXPECT_TRUE(Calls("SetWindowPos(").empty());
    EXPECT_TRUE(Calls("ShowWindow(").empty());
    EXPECT_TRUE(Calls("PlaySoundA(").empty());
    EXPECT_TRUE(Calls("GetMessageA(").empty());
}

TEST_F(Failures, MissingPictureShowsTheBackgroundInsideTheFrame) {
    UseResourcesWithout("#500");
    EXPECT_EQ(RunGreeting(), 0);
    EXPECT_EQ(g_hdibPicture, nullptr);
    EXPECT_EQ(g_hbmPicture, nullptr);
    EXPECT_TRUE(Calls("StretchBlt(").empty());
    EXPECT_EQ(Calls("PlaySoundA(").size(), 1u);
    // 251 x 692 at (386, 38): frame 158,158,158, inside 108,168,255, black around.
    EXPECT_EQ(winlayer::ScreenPixel(386, 38), 0x9E9E9Eu);
    EXPECT_EQ(winlayer::ScreenPixel(636, 729), 0x9E9E9Eu);
    EXPECT_EQ(winlayer::ScreenPixel(387, 39), 0x6CA8FFu);
    EXPECT_EQ(winlayer::ScreenPixel(635, 728), 0x6CA8FFu);
    EXPECT_EQ(winlayer::ScreenPixel(511, 383), 0x6CA8FFu);
    EXPECT_EQ(winlayer::ScreenPixel(385, 383), 0x000000u);
    EXPECT_EQ(winlayer::ScreenPixel(637, 383), 0x000000u);
}

TEST_F(Failures, MissingSoundMeansNoPause) {
    UseResourcesWithout("#600");
    uint64_t start = winlayer::NowMs();
    EXPECT_EQ(RunGreeting(), 0);
    auto plays = Calls("PlaySoundA(");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].rfind("PlaySoundA(null", 0), 0u) << plays[0];
    const std::vector<Attempt> attempts = SoundAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_TRUE(attempts[0].played);
    EXPECT_TRUE(attempts[0].pauses.empty());
    // The null sound took no time: whatever passed was slept elsewhere in the run.
    EXPECT_EQ(winlayer::NowMs() - start, SleptMs());
    EXPECT_GT(FirstCall("DestroyWindow("), FirstCall("PlaySoundA("));
    EXPECT_EQ(Calls("FreeResource(").size(), 2u);  // the picture loader's and the sound's
}

struct RefusalCase {
    int refusals;
    size_t attempts;
    size_t pauses;
};

class Refusals : public ShellTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, EachRefusedAttemptIsFollowedByOnePause) {
    const RefusalCase &c = GetParam();
    winlayer::RefuseSounds(c.refusals);
    uint64_t start = winlayer::NowMs();
    EXPECT_EQ(RunGreeting(), 0);
    const std::vector<Attempt> attempts = SoundAttempts();
    ASSERT_EQ(attempts.size(), c.attempts);
    size_t pauses = 0;
    for (size_t i = 0; i < attempts.size(); ++i) {
        // Played ends the loop; refused is followed by one second's pause.
        const bool refused = c.refusals < 0 || static_cast<int>(i) < c.refusals;
        EXPECT_EQ(attempts[i].played, !refused) << i;
        EXPECT_EQ(attempts[i].pauses, refused ? std::vector<std::string>{"Sleep(1000)"} : std::vector<std::string>{})
            << i;
        pauses += attempts[i].pauses.size();
    }
    EXPECT_EQ(pauses, c.pauses);
    // The pauses ran on the virtual clock; the played clip adds its own length.
    EXPECT_GE(winlayer::NowMs() - start, 1000u * c.pauses);
    // The resource is freed once, after the last attempt, and the teardown follows.
    long last_attempt = LastCall("PlaySoundA(");
    long last_free = LastCall("FreeResource(");
    EXPECT_GT(last_free, last_attempt);
    EXPECT_GT(FirstCall("DestroyWindow("), last_free);
}

INSTANTIATE_TEST_SUITE_P(Sound, Refusals,
                         ::testing::Values(RefusalCase{-1, 61, 61}, RefusalCase{3, 4, 3}, RefusalCase{0, 1, 0},
                                           RefusalCase{60, 61, 60}),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) {
                             return info.param.refusals < 0 ? std::string("Always")
                                                            : "Refused" + std::to_string(info.param.refusals);
                         });

}  // namespace
