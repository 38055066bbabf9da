// The headless captures: the screen as it stood when the first sound call began (or at
// the end, when there was none) and everything played, with stale files cleared.
#include "host/host_private.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace winlayer {
namespace {

namespace fs = std::filesystem;

// The colour of the PNG's top-left pixel as 0x00RRGGBB, or -1 when it cannot be read.
long TopLeftOfPng(const fs::path &path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return -1;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return -1;
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

std::vector<uint8_t> TinyWave() {
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 40,  0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
                              16,  0,   0,   0,   1,   0,   1,   0,   0x40, 0x1F, 0,   0,   0x40, 0x1F, 0,   0,
                              1,   0,   8,   0,   'd', 'a', 't', 'a', 4,    0,    0,   0,   10,   20,   30,  40};
    return w;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        UseVirtualClock(true);
        dir_ = fs::path(::testing::TempDir()) / ("host_capture_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "screen.png") << "stale";
        std::ofstream(dir_ / "sound.wav") << "stale";
        SetScreenSize(32, 16);
    }
    void TearDown() override {
        host::StartCaptures("");
        fs::remove_all(dir_);
        Reset();
    }
    void Fill(uint32_t colour) {
        for (uint32_t &p : Screen().pixels) p = colour;
    }
    fs::path dir_;
};

TEST_F(CaptureTest, ScreenIsTakenWhenTheFirstSoundBegins) {
    host::StartCaptures(dir_.string());
    EXPECT_FALSE(fs::exists(dir_ / "screen.png"));
    EXPECT_FALSE(fs::exists(dir_ / "sound.wav"));

    std::vector<uint8_t> wave = TinyWave();
    Fill(0x123456);
    ASSERT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    Fill(0xABCDEF);
    ASSERT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    host::FinishCaptures();

    EXPECT_EQ(TopLeftOfPng(dir_ / "screen.png"), 0x123456);
    std::ifstream in(dir_ / "sound.wav", std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    SoundFormat format;
    std::vector<uint8_t> samples;
    ASSERT_TRUE(winmm::ParseWave(file.data(), &format, &samples));
    EXPECT_EQ(samples, (std::vector<uint8_t>{10, 20, 30, 40, 10, 20, 30, 40}));
}

TEST_F(CaptureTest, WithoutSoundTheScreenIsTakenAtTheEnd) {
    host::StartCaptures(dir_.string());
    Fill(0x00FF00);
    host::FinishCaptures();
    EXPECT_EQ(TopLeftOfPng(dir_ / "screen.png"), 0x00FF00);
    EXPECT_FALSE(fs::exists(dir_ / "sound.wav"));
}

TEST_F(CaptureTest, NothingIsWrittenWithoutACaptureFolder) {
    host::StartCaptures("");
    std::vector<uint8_t> wave = TinyWave();
    ASSERT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    host::FinishCaptures();
    EXPECT_EQ(fs::file_size(dir_ / "screen.png"), 5u);  // the stale files are untouched
    EXPECT_EQ(fs::file_size(dir_ / "sound.wav"), 5u);
}

}  // namespace
}  // namespace winlayer
