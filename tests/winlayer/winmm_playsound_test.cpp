// PlaySoundA from memory on the headless host: what it plays is recorded byte for byte
// and takes its playing time on the virtual clock; what it cannot play it refuses.
#include "common/internal.h"
#include "wave_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace winlayer {
namespace {

LPCSTR AsSound(const std::vector<uint8_t> &image) { return reinterpret_cast<LPCSTR>(image.data()); }

class PlaySoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        UseVirtualClock(true);
    }
    void TearDown() override { Reset(); }
};

TEST_F(PlaySoundTest, NullSoundSucceedsAtOnce) {
    uint64_t start = NowMs();
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, SND_MEMORY));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    EXPECT_EQ(NowMs(), start);
    EXPECT_TRUE(PlayedSound().empty());
}

TEST_F(PlaySoundTest, ClipIsRecordedAndTakesItsPlayingTime) {
    std::vector<uint8_t> samples = Sawtooth(8000);
    std::vector<uint8_t> image = MakeWave(samples);
    uint64_t start = NowMs();
    ASSERT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY | SND_SYNC));
    EXPECT_EQ(NowMs() - start, 1000u);  // 8000 samples at 8000 per second
    EXPECT_EQ(PlayedSound(), samples);
    SoundFormat format = PlayedSoundFormat();
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samples_per_second, 8000u);
    EXPECT_EQ(format.bits_per_sample, 8);

    // A second clip is appended; SND_NODEFAULT is accepted.
    ASSERT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY | SND_NODEFAULT));
    EXPECT_EQ(PlayedSound().size(), 2 * samples.size());
    EXPECT_EQ(NowMs() - start, 2000u);
}

TEST_F(PlaySoundTest, StereoSixteenBitAndExtraChunksAreRead) {
    std::vector<uint8_t> samples = Sawtooth(4 * 4410);  // 4410 frames of 4 bytes
    WaveShape shape;
    shape.channels = 2;
    shape.bits = 16;
    shape.rate = 44100;
    shape.fmt_length = 18;  // a WAVEFORMATEX with cbSize
    shape.list_before_fmt = true;
    std::vector<uint8_t> image = MakeWave(samples, shape);
    uint64_t start = NowMs();
    ASSERT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
    EXPECT_EQ(NowMs() - start, 100u);
    EXPECT_EQ(PlayedSound(), samples);
    EXPECT_EQ(PlayedSoundFormat().channels, 2);
    EXPECT_EQ(PlayedSoundFormat().bits_per_sample, 16);
    EXPECT_EQ(PlayedSoundFormat().samples_per_second, 44100u);
}

TEST_F(PlaySoundTest, ImagesItCannotPlayAreRefused) {
    const std::vector<uint8_t> samples = Sawtooth(800);
    struct Case {
        const char *what;
        std::vector<uint8_t> image;
    };
    auto with = [&](auto change) {
        WaveShape shape;
        change(shape);
        return MakeWave(samples, shape);
    };
    std::vector<Case> cases = {
        {"ADPCM", with([](WaveShape &s) { s.format_tag = 2; })},
        {"A-law", with([](WaveShape &s) { s.format_tag = 6; })},  // well formed, but not PCM
        {"mu-law", with([](WaveShape &s) { s.format_tag = 7; })},
        {"IEEE float", with([](WaveShape &s) {
             s.format_tag = 3;
             s.bits = 32;
         })},
        {"24-bit PCM", with([](WaveShape &s) { s.bits = 24; })},
        {"no channels", with([](WaveShape &s) { s.channels = 0; })},
        {"short format chunk", with([](WaveShape &s) { s.fmt_length = 14; })},
        {"data past the RIFF end", with([](WaveShape &s) {
             s.data_length_adjust = 400;
             s.riff_length_adjust = 0;
         })},
        {"RIFF shorter than its chunks", with([](WaveShape &s) { s.riff_length_adjust = -300; })},
        {"zero RIFF length", with([](WaveShape &s) { s.riff_length_adjust = -static_cast<int32_t>(36 + 800); })},
    };
    std::vector<uint8_t> not_riff = MakeWave(samples);
    not_riff[0] = 'X';
    cases.push_back({"not RIFF", not_riff});
    std::vector<uint8_t> not_wave = MakeWave(samples);
    not_wave[8] = 'A';
    cases.push_back({"not WAVE", not_wave});
    std::vector<uint8_t> garbage(64, 0x5A);
    cases.push_back({"garbage", garbage});

    uint64_t start = NowMs();
    for (const Case &c : cases)
        EXPECT_FALSE(PlaySoundA(AsSound(c.image), nullptr, SND_MEMORY | SND_NODEFAULT)) << c.what;
    EXPECT_TRUE(PlayedSound().empty());
    EXPECT_EQ(NowMs(), start);
}

TEST_F(PlaySoundTest, UnsupportedFormsFail) {
    std::vector<uint8_t> image = MakeWave(Sawtooth(800));
    // The layer plays only from memory; Wine returns TRUE for SND_ASYNC without
    // SND_MEMORY, but a form the layer does not implement must not pretend to succeed.
    for (DWORD flags : {DWORD{0}, DWORD{SND_ASYNC}, DWORD{SND_MEMORY | SND_LOOP}, DWORD{SND_FILENAME},
                        DWORD{SND_RESOURCE}, DWORD{SND_MEMORY | SND_ALIAS}})
        EXPECT_FALSE(PlaySoundA(AsSound(image), nullptr, flags)) << "flags " << flags;
    EXPECT_TRUE(PlayedSound().empty());
}

// An asynchronous clip returns at once and plays on the clock: stopped, stopped by the
// next sound, or left to its end, the record holds what the clock says was played.
TEST_F(PlaySoundTest, AsynchronousClipPlaysUntilStoppedOrOver) {
    std::vector<uint8_t> samples = Sawtooth(8000);  // one second
    std::vector<uint8_t> image = MakeWave(samples);
    const struct {
        DWORD wait;
        bool stop_by_next;  // stopped by a synchronous clip, not by the null sound
        size_t recorded;    // of the asynchronous clip
    } cases[] = {{0, false, 0}, {250, false, 2000}, {999, true, 7992}, {1000, false, 8000}, {5000, false, 8000}};
    for (const auto &c : cases) {
        Reset();
        UseVirtualClock(true);
        const uint64_t start = NowMs();
        ASSERT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT));
        EXPECT_EQ(NowMs(), start) << c.wait;
        EXPECT_TRUE(PlayedSound().empty());
        Sleep(c.wait);
        if (c.stop_by_next) {
            ASSERT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
            EXPECT_EQ(PlayedSound().size(), c.recorded + samples.size()) << c.wait;
        } else {
            ASSERT_TRUE(PlaySoundA(nullptr, nullptr, 0));
            EXPECT_EQ(PlayedSound().size(), c.recorded) << c.wait;
            EXPECT_TRUE(std::equal(PlayedSound().begin(), PlayedSound().end(), samples.begin()));
        }
    }
    // Refused as a synchronous clip is.
    Reset();
    RefuseSounds(1);
    EXPECT_FALSE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY | SND_ASYNC));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    EXPECT_TRUE(PlayedSound().empty());
}

TEST_F(PlaySoundTest, RefuseSoundsRefusesTheNextCalls) {
    std::vector<uint8_t> image = MakeWave(Sawtooth(800));
    RefuseSounds(2);
    uint64_t start = NowMs();
    EXPECT_FALSE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
    EXPECT_FALSE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
    EXPECT_EQ(NowMs(), start);  // a refused sound does not block
    EXPECT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
    EXPECT_EQ(PlayedSound().size(), 800u);

    RefuseSounds(-1);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, SND_MEMORY));  // stopping is never refused

    Reset();
    UseVirtualClock(true);
    EXPECT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
}

TEST_F(PlaySoundTest, FailCallRuleAndCallLog) {
    std::vector<uint8_t> image = MakeWave(Sawtooth(800));
    FailCall("PlaySoundA", 1);
    EXPECT_FALSE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
    EXPECT_TRUE(PlaySoundA(AsSound(image), nullptr, SND_MEMORY));
    std::vector<std::string> lines;
    for (const std::string &line : CallLog())
        if (line.rfind("PlaySoundA(", 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(", null, 4) = 0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(", null, 4) = 1"), std::string::npos) << lines[1];
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TempPath(const char *name) {
    return ::testing::TempDir() + "winmm_" + std::to_string(getpid()) + "_" + name;
}

TEST_F(PlaySoundTest, PlayedSoundWavRoundTrip) {
    std::string path = TempPath("played.wav");
    EXPECT_FALSE(WritePlayedSoundWav(path));  // nothing played yet

    // An odd number of bytes: the data chunk is padded, its length is not.
    std::vector<uint8_t> first = Sawtooth(801), second = Sawtooth(400);
    ASSERT_TRUE(PlaySoundA(AsSound(MakeWave(first)), nullptr, SND_MEMORY));
    ASSERT_TRUE(PlaySoundA(AsSound(MakeWave(second)), nullptr, SND_MEMORY));
    ASSERT_TRUE(WritePlayedSoundWav(path));

    std::vector<uint8_t> file = ReadFile(path);
    std::remove(path.c_str());
    ASSERT_EQ(file.size(), 44u + 1201u + 1u);
    EXPECT_EQ(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24, static_cast<int>(file.size() - 8));
    SoundFormat format;
    std::vector<uint8_t> samples;
    ASSERT_TRUE(winmm::ParseWave(file.data(), &format, &samples));
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samples_per_second, 8000u);
    EXPECT_EQ(format.bits_per_sample, 8);

    EXPECT_FALSE(WritePlayedSoundWav("/nonexistent-dir/played.wav"));
}

TEST(SilentSink, RefusesFormatsNoDeviceCouldPlay) {
    Reset();
    uint8_t data[12] = {};
    const SoundFormat unplayable[] = {{3, 8000, 8}, {0, 8000, 8}, {1, 8000, 24}, {1, 0, 8}, {1, 8000, 0}};
    size_t played = 1;
    for (const SoundFormat &f : unplayable) {
        EXPECT_FALSE(host::PlayPcm(f, data, sizeof data, &played));
        EXPECT_EQ(played, 0u);
    }
    EXPECT_TRUE(host::PlayPcm({2, 8000, 16}, data, sizeof data, &played));
    EXPECT_EQ(played, 12u);
    EXPECT_TRUE(host::PlayPcm({2, 8000, 16}, data, 11, &played));
    EXPECT_EQ(played, 11u);  // played to its end: the partial frame, not played, still counts
}

}  // namespace
}  // namespace winlayer
