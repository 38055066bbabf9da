// The greeting sound, res/sound.wav: a RIFF WAVE image of 8 kHz 8-bit mono PCM with
// 33,208 samples and an informational LIST chunk, 33,334 bytes in all, starting and
// ending at the silence level.
#include <gtest/gtest.h>

#include <cstdlib>

#include "asset_bytes.h"

namespace {

using assets::Bytes;
using assets::Tag;
using assets::U16;
using assets::U32;

constexpr uint32_t kSamples = 33208;

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { wav = assets::ReadWholeFile(assets::ResPath("sound.wav")); }
    Bytes wav;
};

TEST_F(SoundTest, RiffChunkSpansTheFile) {
    ASSERT_EQ(wav.size(), 33334u);
    EXPECT_EQ(Tag(wav, 0), "RIFF");
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
    EXPECT_EQ(Tag(wav, 8), "WAVE");
}

TEST_F(SoundTest, FormatIsPcmMono8kHz8Bit) {
    EXPECT_EQ(Tag(wav, 12), "fmt ");
    EXPECT_EQ(U32(wav, 16), 16u);
    EXPECT_EQ(U16(wav, 20), 1);      // WAVE_FORMAT_PCM
    EXPECT_EQ(U16(wav, 22), 1);      // channels
    EXPECT_EQ(U32(wav, 24), 8000u);  // samples per second
    EXPECT_EQ(U32(wav, 28), 8000u);  // bytes per second
    EXPECT_EQ(U16(wav, 32), 1);      // block alignment
    EXPECT_EQ(U16(wav, 34), 8);      // bits per sample
}

TEST_F(SoundTest, DataHolds33208SamplesThenTheInfoList) {
    EXPECT_EQ(Tag(wav, 36), "data");
    ASSERT_EQ(U32(wav, 40), kSamples);  // 4.151 s at 8,000 samples per second
    const size_t list = 44 + kSamples;
    EXPECT_EQ(Tag(wav, list), "LIST");
    EXPECT_EQ(U32(wav, list + 4), 74u);
    EXPECT_EQ(list + 8 + 74, wav.size());
    EXPECT_EQ(Tag(wav, list + 8), "INFO");
    EXPECT_EQ(Tag(wav, list + 12), "ISFT");
    EXPECT_EQ(U32(wav, list + 16), 62u);
    const std::string text = Tag(wav, list + 20, 62);
    const size_t zero = text.find('\0');
    ASSERT_NE(zero, std::string::npos) << "the tool's name is not zero-terminated";
    EXPECT_GT(zero, 0u);
    EXPECT_EQ(text.find_first_not_of('\0', zero), std::string::npos) << "padding is not zeros";
}

TEST_F(SoundTest, StartsAndEndsAtTheSilenceLevel) {
    const uint8_t *samples = &wav.at(44);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(samples[i], 128, 2) << "sample " << i;
        EXPECT_NEAR(samples[kSamples - 1 - i], 128, 2) << "sample from the end " << i;
    }
    int loudest = 0;
    for (uint32_t i = 0; i < kSamples; ++i) loudest = std::max(loudest, std::abs(samples[i] - 128));
    EXPECT_GT(loudest, 40) << "the clip is nearly silent";
    EXPECT_LT(loudest, 127) << "the clip clips";
}

}  // namespace
