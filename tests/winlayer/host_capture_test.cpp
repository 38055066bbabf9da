// The headless captures: the screen as it stood when the first sound call began (or at
// the end, when there was none) and everything played, with stale files cleared; each
// written whole through a temporary file, never through a link planted in the folder.
#include "host/host_private.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <fstream>
#include <sys/resource.h>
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

// Everything in the folder, by name.
std::vector<std::string> Entries(const fs::path &dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CaptureTest, LinksPlantedInTheFolderAreReplacedNotFollowed) {
    const fs::path victim = dir_.string() + "-victim";
    std::ofstream(victim) << "keep";
    host::StartCaptures(dir_.string());
    // Planted during the run, after the stale files went.
    fs::create_symlink(victim, dir_ / "screen.png");
    fs::create_symlink(victim, dir_ / "sound.wav");
    std::vector<uint8_t> wave = TinyWave();
    Fill(0x00FF00);
    ASSERT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    host::FinishCaptures();

    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    fs::remove(victim);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "screen.png")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "sound.wav")));
    EXPECT_EQ(TopLeftOfPng(dir_ / "screen.png"), 0x00FF00);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"screen.png", "sound.wav"}));  // no temporary left
}

// Files of generated lengths come out whole; a write that fails leaves nothing, not
// even its temporary, and the file it would have replaced stays.
TEST_F(CaptureTest, AFileIsWrittenWholeOrNotAtAll) {
    std::mt19937 random(23);
    const fs::path path = dir_ / "out.bin";
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> bytes(random() % 200000);
        for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
        const bool fail = i % 3 == 2;
        bool written = host::WriteFileAtomically(path.string(), [&](FILE *file) {
            if (std::fwrite(bytes.data(), 1, bytes.size() / 2, file) != bytes.size() / 2) return false;
            if (fail) return false;
            return std::fwrite(bytes.data() + bytes.size() / 2, 1, bytes.size() - bytes.size() / 2, file) ==
                   bytes.size() - bytes.size() / 2;
        });
        EXPECT_EQ(written, !fail);
        if (written) {
            std::ifstream in(path, std::ios::binary);
            EXPECT_TRUE(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) == bytes);
        }
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"out.bin", "screen.png", "sound.wav"})) << i;
    }
}

TEST_F(CaptureTest, AFolderThatCannotBeOneIsSaidAndNothingIsWritten) {
    const fs::path file = dir_ / "sound.wav";  // a file where the folder should be
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(host::StartCaptures(file.string()));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("winlayer: WINLAYER_CAPTURE=\"" + file.string() + "\" cannot be used as a folder (", 0), 0u)
        << said;
    EXPECT_NE(said.find("; no captures are written\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    std::vector<uint8_t> wave = TinyWave();
    ASSERT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    host::FinishCaptures();
    EXPECT_EQ(fs::file_size(file), 5u);  // the stale file is untouched
}

// A temporary name taken already, by a link to a file elsewhere or by a stale file, is
// passed over: the capture goes to the next name, and what the link names stays as it was.
TEST_F(CaptureTest, TemporaryNamesTakenAlreadyArePassedOverNotFollowed) {
    const fs::path victim = dir_.string() + "-victim";
    std::ofstream(victim) << "keep";
    host::StartCaptures(dir_.string());
    const std::string pid = std::to_string(getpid());
    const std::vector<std::string> taken = {".screen.png." + pid + ".0.tmp", ".screen.png." + pid + ".1.tmp",
                                            ".sound.wav." + pid + ".0.tmp"};
    fs::create_symlink(victim, dir_ / taken[0]);
    fs::create_symlink(victim, dir_ / taken[1]);
    std::ofstream(dir_ / taken[2]) << "stale";
    std::vector<uint8_t> wave = TinyWave();
    Fill(0x0000FF);
    ASSERT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    host::FinishCaptures();

    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    fs::remove(victim);
    EXPECT_EQ(TopLeftOfPng(dir_ / "screen.png"), 0x0000FF);
    EXPECT_EQ(fs::file_size(dir_ / "sound.wav"), TinyWave().size());
    std::vector<std::string> expected = taken;
    expected.insert(expected.end(), {"screen.png", "sound.wav"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir_), expected);
}

// The folder is opened once: swapped for a link to another folder during the run, the
// captures still go where the run began, and nothing reaches the link's folder.
TEST_F(CaptureTest, AFolderSwappedForALinkIsNotFollowed) {
    host::StartCaptures(dir_.string());
    const fs::path moved = dir_.string() + "-moved", elsewhere = dir_.string() + "-elsewhere";
    fs::create_directories(elsewhere);
    fs::rename(dir_, moved);
    fs::create_directory_symlink(elsewhere, dir_);
    std::vector<uint8_t> wave = TinyWave();
    Fill(0xFF0000);
    ASSERT_TRUE(PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), nullptr, SND_MEMORY));
    host::FinishCaptures();

    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(TopLeftOfPng(moved / "screen.png"), 0xFF0000);
    EXPECT_EQ(Entries(moved), (std::vector<std::string>{"screen.png", "sound.wav"}));
    fs::remove(dir_);
    fs::remove_all(moved);
    fs::remove_all(elsewhere);
}

// Under a file-size limit the capture fails and is removed, and the process lives on
// (SIGXFSZ would end it in the middle of the write).
TEST_F(CaptureTest, AFileSizeLimitFailsTheCaptureWithoutEndingTheProcess) {
    EXPECT_EXIT(
        {
            host::CatchStopSignals();
            SetScreenSize(256, 256);
            std::mt19937 random(5);
            for (uint32_t &p : Screen().pixels) p = random() & 0xFFFFFF;  // no PNG makes that small
            host::StartCaptures(dir_.string());
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            host::FinishCaptures();
            std::_Exit(Entries(dir_).empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "winlayer: cannot write .*screen.png \\(File too large\\)");
}

}  // namespace
}  // namespace winlayer
