// The native greeting run headless with captures: its exit code, the screen as it stood
// when the sound began (black backdrop, framed picture window, the stretched picture
// computed here from the picture file itself) and the sound it played. Then the greeting
// as a Linux program: ended by signals, without a sound device, with bad settings, and
// with a link planted among its captures.
#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../common/bytes_fixture.h"

extern char **environ;

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWindowFrame = 0x9E9E9E;  // COLOR_WINDOWFRAME, 158,158,158

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using testbytes::Le16;
using testbytes::Le32;

// Pixels as 0x00RRGGBB, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool ReadPng(const std::string &path, Image *out) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return false;
    out->width = static_cast<int>(png.width);
    out->height = static_cast<int>(png.height);
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return true;
}

// The picture file's BI_RLE8 stream decoded by the published rules, with its colour table.
Image DecodePicture(const std::vector<uint8_t> &bmp) {
    Image image;
    EXPECT_EQ(bmp.at(0), 'B');
    EXPECT_EQ(bmp.at(1), 'M');
    const uint32_t bits_offset = Le32(bmp, 10);
    const uint32_t header_size = Le32(bmp, 14);
    image.width = static_cast<int>(Le32(bmp, 18));
    image.height = static_cast<int>(Le32(bmp, 22));
    EXPECT_EQ(Le16(bmp, 28), 8);
    EXPECT_EQ(Le32(bmp, 30), 1u);  // BI_RLE8
    uint32_t colours = Le32(bmp, 46);
    if (colours == 0) colours = 256;
    std::vector<uint32_t> table(256, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        size_t at = 14 + header_size + 4 * i;
        table[i] = bmp.at(at + 2) << 16 | bmp.at(at + 1) << 8 | bmp.at(at);
    }
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    auto put = [&](int x, int row, uint8_t index) {  // row 0 is the bottom row
        if (x < image.width && row < image.height)
            image.pixels[static_cast<size_t>(image.height - 1 - row) * image.width + x] = table[index];
    };
    size_t p = bits_offset;
    int x = 0, row = 0;
    while (p + 1 < bmp.size()) {
        uint8_t count = bmp[p], value = bmp[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(x++, row, value);
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += bmp.at(p);
            row += bmp.at(p + 1);
            p += 2;
        } else {
            for (int i = 0; i < value; ++i) put(x++, row, bmp.at(p + i));
            p += value + (value & 1);
        }
    }
    return image;
}

// For each destination index, the source indices StretchBlt draws it from: enlarging
// takes the nearest source (exact ties go down), shrinking gathers every source that
// lands on it.
std::vector<std::vector<int>> SourceGroups(int source, int dest) {
    std::vector<std::vector<int>> groups(dest);
    const int64_t s = source, d = dest;
    if (dest >= source) {
        for (int64_t i = 0; i < d; ++i) {
            int64_t numerator = (2 * i + 1) * s, denominator = 2 * d;
            groups[i].push_back(static_cast<int>((numerator + denominator - 1) / denominator - 1));
        }
    } else {
        for (int64_t i = 0; i < s; ++i)
            groups[static_cast<size_t>((2 * i + 1) * d / (2 * s))].push_back(static_cast<int>(i));
    }
    return groups;
}

// The default BLACKONWHITE mode ANDs the sources that share one destination pixel.
Image StretchBlackOnWhite(const Image &src, int dest_width, int dest_height) {
    auto columns = SourceGroups(src.width, dest_width);
    auto rows = SourceGroups(src.height, dest_height);
    Image out;
    out.width = dest_width;
    out.height = dest_height;
    out.pixels.resize(static_cast<size_t>(dest_width) * dest_height);
    for (int y = 0; y < dest_height; ++y)
        for (int x = 0; x < dest_width; ++x) {
            uint32_t value = 0xFFFFFF;
            for (int sy : rows[y])
                for (int sx : columns[x]) value &= src.At(sx, sy);
            out.pixels[static_cast<size_t>(y) * dest_width + x] = value;
        }
    return out;
}

struct Wave {
    uint16_t format_tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<uint8_t> data;
};

bool ReadWave(const std::vector<uint8_t> &file, Wave *wave) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t end = std::min<size_t>(file.size(), static_cast<size_t>(Le32(file, 4)) + 8);
    bool have_format = false, have_data = false;
    for (size_t p = 12; p + 8 <= end;) {
        uint32_t length = Le32(file, p + 4);
        if (length > end - p - 8) return false;
        if (std::memcmp(&file[p], "fmt ", 4) == 0 && length >= 16) {
            wave->format_tag = Le16(file, p + 8);
            wave->channels = Le16(file, p + 10);
            wave->rate = Le32(file, p + 12);
            wave->bits = Le16(file, p + 22);
            have_format = true;
        } else if (std::memcmp(&file[p], "data", 4) == 0) {
            wave->data.assign(file.begin() + p + 8, file.begin() + p + 8 + length);
            have_data = true;
        }
        p += 8 + length + (length & 1);
    }
    return have_format && have_data;
}

struct SplashRun {
    int exit_status = -1;  // as a shell reports it: 128 + the signal for a signalled end
    int signal = 0;        // the signal that ended it, 0 for an exit
    double seconds = 0;
    std::string capture_dir;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point start;
};

// Starts the greeting with captures into a fresh folder (unless settings name one of
// their own). settings replace every WINLAYER_ variable of the environment; extra ones
// join the environment; standard error goes to stderr_path when given.
SplashRun StartSplash(std::vector<std::string> settings, std::vector<std::string> extra = {},
                      const std::string &stderr_path = "", std::vector<std::string> args = {},
                      const std::string &stdout_path = "") {
    SplashRun run;
    std::string pattern = (std::filesystem::temp_directory_path() / "splash-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return run;
    run.capture_dir = pattern;
    if (std::none_of(settings.begin(), settings.end(),
                     [](const std::string &s) { return s.rfind("WINLAYER_CAPTURE=", 0) == 0; }))
        settings.push_back("WINLAYER_CAPTURE=" + run.capture_dir);
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "WINLAYER_", 9) != 0) env.push_back(*e);
    for (std::string &s : settings) env.push_back(s.data());
    for (std::string &s : extra) env.push_back(s.data());
    env.push_back(nullptr);
    // The build's own greeting, or an installed copy of it named by SPLASH_E2E_BINARY.
    const char *installed = std::getenv("SPLASH_E2E_BINARY");
    std::string program = installed && *installed ? installed : SPLASH_BINARY;
    std::vector<char *> argv = {program.data()};
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    run.start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stderr_path.empty())
        posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!stdout_path.empty())
        posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int spawned = posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) run.pid = -1;
    return run;
}

void WaitForSplash(SplashRun &run) {
    int status = 0;
    if (run.pid < 0 || waitpid(run.pid, &status, 0) != run.pid) return;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> HeadlessSettings(int width, int height) {
    return {"WINLAYER_HEADLESS=1", "WINLAYER_SCREEN=" + std::to_string(width) + "x" + std::to_string(height)};
}

// Runs the greeting headless with the given screen size to its end.
SplashRun RunSplash(int width, int height, std::vector<std::string> extra = {}, const std::string &stderr_path = "") {
    SplashRun run = StartSplash(HeadlessSettings(width, height), std::move(extra), stderr_path);
    WaitForSplash(run);
    return run;
}

std::string ReadText(const std::string &path) {
    std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

size_t CountLines(const std::string &text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

struct ScreenCase {
    int screen_width, screen_height;
    int x, y, width, height;  // the picture window, frame included
};

void PrintTo(const ScreenCase &c, std::ostream *out) { *out << c.screen_width << "x" << c.screen_height; }

class SplashHeadless : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SplashHeadless, ShowsTheFramedPictureAndPlaysTheSound) {
    const ScreenCase c = GetParam();
    SplashRun run = RunSplash(c.screen_width, c.screen_height);
    ASSERT_FALSE(run.capture_dir.empty());
    std::cout << "splash on " << c.screen_width << "x" << c.screen_height << " ran for " << run.seconds
              << " s (the sound lasts 4.151 s)\n";
    EXPECT_EQ(run.exit_status, 0);

    Image screen;
    ASSERT_TRUE(ReadPng(run.capture_dir + "/screen.png", &screen));
    ASSERT_EQ(screen.width, c.screen_width);
    ASSERT_EQ(screen.height, c.screen_height);

    // The picture is drawn from the client origin with the window's outer size and
    // clipped to the client area, one pixel inside the frame.
    Image picture = DecodePicture(ReadFile(SPLASH_RES_DIR "/picture.bmp"));
    ASSERT_EQ(picture.width, 192);
    ASSERT_EQ(picture.height, 560);
    Image stretched = StretchBlackOnWhite(picture, c.width, c.height);

    size_t wrong = 0;
    std::string first_wrong;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const int wx = x - c.x, wy = y - c.y;
            uint32_t expected = kBlack;
            if (wx >= 0 && wy >= 0 && wx < c.width && wy < c.height) {
                bool frame = wx == 0 || wy == 0 || wx == c.width - 1 || wy == c.height - 1;
                expected = frame ? kWindowFrame : stretched.At(wx - 1, wy - 1);
            }
            if (screen.At(x, y) != expected && wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is %06X, expected %06X", x, y, screen.At(x, y), expected);
                first_wrong = text;
            }
        }
    EXPECT_EQ(wrong, 0u) << "first: " << first_wrong;

    Wave played, original;
    ASSERT_TRUE(ReadWave(ReadFile(run.capture_dir + "/sound.wav"), &played));
    ASSERT_TRUE(ReadWave(ReadFile(SPLASH_RES_DIR "/sound.wav"), &original));
    EXPECT_EQ(played.format_tag, 1);
    EXPECT_EQ(played.channels, original.channels);
    EXPECT_EQ(played.rate, original.rate);
    EXPECT_EQ(played.bits, original.bits);
    EXPECT_EQ(played.data.size(), original.data.size());
    EXPECT_TRUE(played.data == original.data);

    std::filesystem::remove_all(run.capture_dir);
}

// Nine tenths of the screen high, 0.3628571428322612 of that wide, centred.
INSTANTIATE_TEST_SUITE_P(Screens, SplashHeadless,
                         ::testing::Values(ScreenCase{1024, 768, 386, 38, 251, 692},   // the picture grows
                                           ScreenCase{1920, 1080, 784, 54, 352, 972},  // a full-HD screen
                                           ScreenCase{640, 480, 242, 24, 156, 432}),   // the picture shrinks
                         [](const auto &info) {
                             return std::to_string(info.param.screen_width) + "x" +
                                    std::to_string(info.param.screen_height);
                         });

// Headless, SDL is never needed: the dynamic loader's own record of the run names every
// library it maps, and none of them may be SDL's.
TEST(SplashHeadlessLibraries, MapsNoSdlLibrary) {
    std::string log =
        (std::filesystem::temp_directory_path() / ("splash-e2e-libs-" + std::to_string(getpid()))).string();
    SplashRun run = RunSplash(640, 480, {"LD_DEBUG=libs"}, log);
    ASSERT_FALSE(run.capture_dir.empty());
    EXPECT_EQ(run.exit_status, 0);
    std::vector<uint8_t> bytes = ReadFile(log);
    std::string text(bytes.begin(), bytes.end());
    std::filesystem::remove(log);
    std::filesystem::remove_all(run.capture_dir);
    ASSERT_NE(text.find("calling init:"), std::string::npos) << "no loader record: " << text.substr(0, 400);
    EXPECT_EQ(text.find("libSDL2"), std::string::npos) << "SDL was mapped";
}

// Everything in a folder, by name.
std::vector<std::string> Entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Greetings started from now on leave no core file when a signal's default action dumps.
void NoCoreDumps() {
    struct rlimit none;
    none.rlim_cur = none.rlim_max = 0;
    setrlimit(RLIMIT_CORE, &none);
}

// The sound as the greeting's resource holds it.
Wave OriginalSound() {
    Wave original;
    EXPECT_TRUE(ReadWave(ReadFile(SPLASH_RES_DIR "/sound.wav"), &original));
    return original;
}

// Sent a second into the sound, a stop signal ends the greeting within moments: its
// windows torn down, its captures whole (the sound as far as it was played), and then
// the signal's own end, so that a shell reports 128 + the signal.
struct SignalCase {
    const char *name;
    int signal;
    std::vector<std::string> settings;  // the WINLAYER_ ones besides the screen's
    std::vector<std::string> extra;
};

void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.name; }

class SplashSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SplashSignals, EndTheGreetingEarlyWithWholeCapturesAndTheSignalsStatus) {
    const int signal = GetParam().signal;
    const std::string errors = std::filesystem::temp_directory_path() / ("splash-e2e-err-" + std::to_string(getpid()));
    std::vector<std::string> settings = GetParam().settings;
    settings.push_back("WINLAYER_SCREEN=1024x768");
    NoCoreDumps();  // SIGQUIT's default action dumps
    SplashRun run = StartSplash(settings, GetParam().extra, errors);
    ASSERT_GT(run.pid, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(run.pid, signal), 0);
    WaitForSplash(run);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    std::cout << "signal " << signal << " at 1 s: the greeting ended " << ms << " ms after it\n";
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(run.exit_status, 128 + signal);
    EXPECT_EQ(ReadText(errors), "");
    std::filesystem::remove(errors);

    Image screen;
    ASSERT_TRUE(ReadPng(run.capture_dir + "/screen.png", &screen));
    EXPECT_EQ(screen.width, 1024);
    EXPECT_EQ(screen.height, 768);
    EXPECT_EQ(screen.At(386 + 1, 38), kWindowFrame);  // the picture window was up
    Wave played;
    ASSERT_TRUE(ReadWave(ReadFile(run.capture_dir + "/sound.wav"), &played));
    Wave original = OriginalSound();
    EXPECT_GT(played.data.size(), 0u);
    EXPECT_LT(played.data.size(), original.data.size());  // cut short
    EXPECT_TRUE(std::equal(played.data.begin(), played.data.end(), original.data.begin()));
    EXPECT_EQ(Entries(run.capture_dir), (std::vector<std::string>{"screen.png", "sound.wav"}));  // no temporary
    std::filesystem::remove_all(run.capture_dir);
}

// Each stop signal at moments from the start to well into the sound: the greeting ends
// by it, and its folder holds whole captures or none, never a temporary file.
TEST(SplashSignalsAtAnyMoment, LeaveWholeCapturesOrNone) {
    NoCoreDumps();
    const Wave original = OriginalSound();
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (int ms : {0, 3, 15, 60, 250}) {
            SCOPED_TRACE(std::to_string(signal) + " at " + std::to_string(ms) + " ms");
            SplashRun run = StartSplash({"WINLAYER_HEADLESS=1", "WINLAYER_SCREEN=640x480"});
            ASSERT_GT(run.pid, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            ASSERT_EQ(kill(run.pid, signal), 0);
            WaitForSplash(run);
            EXPECT_EQ(run.signal, signal);
            for (const std::string &name : Entries(run.capture_dir)) {
                SCOPED_TRACE(name);
                if (name == "screen.png") {
                    Image screen;
                    EXPECT_TRUE(ReadPng(run.capture_dir + "/screen.png", &screen));
                    EXPECT_EQ(screen.width, 640);
                } else if (name == "sound.wav") {
                    Wave played;
                    ASSERT_TRUE(ReadWave(ReadFile(run.capture_dir + "/sound.wav"), &played));
                    EXPECT_LE(played.data.size(), original.data.size());
                    EXPECT_TRUE(std::equal(played.data.begin(), played.data.end(), original.data.begin()));
                } else {
                    ADD_FAILURE() << "left in the capture folder";
                }
            }
            std::filesystem::remove_all(run.capture_dir);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stop, SplashSignals,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM, {"WINLAYER_HEADLESS=1"}, {}},
                                           SignalCase{"SIGINT", SIGINT, {"WINLAYER_HEADLESS=1"}, {}},
                                           SignalCase{"SIGHUP", SIGHUP, {"WINLAYER_HEADLESS=1"}, {}},
                                           SignalCase{"SIGQUIT", SIGQUIT, {"WINLAYER_HEADLESS=1"}, {}},
                                           // SDL's display and sound (its dummy drivers: no X server, no card).
                                           SignalCase{"SdlSIGTERM",
                                                      SIGTERM,
                                                      {"WINLAYER_HOST=sdl"},
                                                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                                       "DISPLAY=", "WAYLAND_DISPLAY="}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Waits until the file holds a whole line or the greeting has ended; false when it ended.
bool WaitForLine(const std::string &path, pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        if (ReadText(path).find('\n') != std::string::npos) return true;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct NoDeviceCase {
    const char *name;
    std::vector<std::string> settings;  // the WINLAYER_ ones
    std::vector<std::string> extra;
};

void PrintTo(const NoDeviceCase &c, std::ostream *out) { *out << c.name; }

// No sound device at all: the greeting's rule retries for 61 s, and standard error holds
// one line of ours saying so, and none of the sound library's. A signal still ends it.
class SplashWithoutSoundDevice : public ::testing::TestWithParam<NoDeviceCase> {};

TEST_P(SplashWithoutSoundDevice, SaysSoInOneLineOfItsOwn) {
    const NoDeviceCase &c = GetParam();
    const std::string errors = std::filesystem::temp_directory_path() / ("splash-e2e-err-" + std::to_string(getpid()));
    SplashRun run = StartSplash(c.settings, c.extra, errors);
    ASSERT_GT(run.pid, 0);
    if (!WaitForLine(errors, run.pid)) {
        WaitForSplash(run);
        std::filesystem::remove_all(run.capture_dir);
        GTEST_SKIP() << "the greeting ended on its own: this machine has a sound device";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a refused attempt or two more
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    WaitForSplash(run);
    EXPECT_EQ(run.exit_status, 128 + SIGTERM);
    const std::string text = ReadText(errors);
    std::filesystem::remove(errors);
    EXPECT_EQ(CountLines(text), 1u) << text;
    EXPECT_EQ(text.rfind("winlayer: no sound device (", 0), 0u) << text;
    EXPECT_NE(text.find("up to 61 s"), std::string::npos) << text;
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;  // the library's own lines
    Image screen;
    EXPECT_TRUE(ReadPng(run.capture_dir + "/screen.png", &screen));
    EXPECT_FALSE(std::filesystem::exists(run.capture_dir + "/sound.wav"));  // nothing was played
    std::filesystem::remove_all(run.capture_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, SplashWithoutSoundDevice,
    ::testing::Values(
        // Headless, with SDL's sound on ALSA where there is no card.
        NoDeviceCase{"Headless", {"WINLAYER_HEADLESS=1", "WINLAYER_HOST=audio=sdl"}, {"SDL_AUDIODRIVER=alsa"}},
        // SDL's display (its dummy video driver, no X server needed) with no audio driver.
        NoDeviceCase{"SdlDisplay",
                     {"WINLAYER_HOST=sdl"},
                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=no-such-driver", "DISPLAY=", "WAYLAND_DISPLAY="}}),
    [](const auto &info) { return std::string(info.param.name); });

// A display that is not there: X display 999 (no server) or none named. SDL's invisible
// drivers are not taken in its place: one line of ours says the display could not be
// opened, and the greeting runs headless, its sound the silent sink's, played whole.
struct NoDisplayCase {
    const char *name;
    std::vector<std::string> settings;
    std::vector<std::string> extra;
    const char *said;  // how the line begins
};

void PrintTo(const NoDisplayCase &c, std::ostream *out) { *out << c.name; }

class SplashWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(SplashWithoutDisplay, SaysSoAndRunsHeadless) {
    const NoDisplayCase &c = GetParam();
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X999")) << "an X server answers on display 999 here";
    const std::string errors = std::filesystem::temp_directory_path() / ("splash-e2e-err-" + std::to_string(getpid()));
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR="});
    SplashRun run = StartSplash(c.settings, extra, errors);
    ASSERT_GT(run.pid, 0);
    WaitForSplash(run);
    EXPECT_EQ(run.exit_status, 0);
    const std::string text = ReadText(errors);
    std::filesystem::remove(errors);
    EXPECT_EQ(CountLines(text), 1u) << text;
    EXPECT_EQ(text.rfind(c.said, 0), 0u) << text;
    EXPECT_NE(text.find("; running headless\n"), std::string::npos) << text;
    Wave played;
    ASSERT_TRUE(ReadWave(ReadFile(run.capture_dir + "/sound.wav"), &played));
    EXPECT_EQ(played.data, OriginalSound().data);
    Image screen;
    EXPECT_TRUE(ReadPng(run.capture_dir + "/screen.png", &screen));
    std::filesystem::remove_all(run.capture_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, SplashWithoutDisplay,
    ::testing::Values(NoDisplayCase{"AskedForNoServer",
                                    {"WINLAYER_HOST=display=sdl"},
                                    {"DISPLAY=:999"},
                                    "winlayer: no sdl display (the display DISPLAY=:999 could not be opened: "},
                      NoDisplayCase{"ChosenNoServer",
                                    {},
                                    {"DISPLAY=:999"},
                                    "winlayer: no sdl display (the display DISPLAY=:999 could not be opened: "},
                      NoDisplayCase{"AskedForNoneNamed",
                                    {"WINLAYER_HOST=display=sdl"},
                                    {"DISPLAY="},
                                    "winlayer: no sdl display (the display could not be opened: neither DISPLAY nor "
                                    "WAYLAND_DISPLAY names one)"}),
    [](const auto &info) { return std::string(info.param.name); });

// The value of a #define of the version header the build embeds, unquoted.
std::string VersionDefine(const std::string &name) {
    std::ifstream header(SPLASH_RES_DIR "/splash_version.h");
    std::string line, prefix = "#define " + name + " \"";
    while (std::getline(header, line))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size(), line.rfind('"') - prefix.size());
    return {};
}

// --help and --version first on the command line are answered on standard output and
// nothing starts; any other command line is the greeting's, which ignores it.
TEST(SplashArguments, HelpAndVersionAreAnsweredEveryOtherArgumentIgnored) {
    const std::string out = std::filesystem::temp_directory_path() / ("splash-e2e-out-" + std::to_string(getpid()));
    const std::string errors = out + "-err";
    const std::string version = VersionDefine("SPLASH_PRODUCT_NAME") + " " + VersionDefine("SPLASH_PRODUCT_VERSION") +
                                " (file version " + VersionDefine("SPLASH_FILE_VERSION") + ")\n";
    ASSERT_NE(version.find("(file version 1"), std::string::npos) << version;
    const struct {
        std::vector<std::string> args;
        const char *answer;  // null: the greeting runs
    } cases[] = {
        {{"--version"}, version.c_str()},
        {{"--help"}, "Usage: splash [--help | --version]\n"},
        {{"--help", "--version"}, "Usage: splash [--help | --version]\n"},
        {{"-h"}, nullptr},
        {{"/?", "--help"}, nullptr},
        {{"--versions"}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        SplashRun run = StartSplash(HeadlessSettings(640, 480), {}, errors, c.args, out);
        ASSERT_GT(run.pid, 0);
        WaitForSplash(run);
        EXPECT_EQ(run.exit_status, 0);
        const std::string said = ReadText(out);
        EXPECT_EQ(ReadText(errors), "");
        Image screen;
        if (c.answer != nullptr) {
            EXPECT_EQ(said.rfind(c.answer, 0), 0u) << said;
            EXPECT_FALSE(ReadPng(run.capture_dir + "/screen.png", &screen));  // nothing started
        } else {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(ReadPng(run.capture_dir + "/screen.png", &screen));
        }
        if (std::string(c.answer ? c.answer : "").rfind("Usage", 0) == 0) {
            for (const char *setting : {"WINLAYER_SCREEN", "WINLAYER_CAPTURE", "WINLAYER_HEADLESS", "WINLAYER_HOST"})
                EXPECT_NE(said.find(setting), std::string::npos) << setting;
        }
        std::filesystem::remove_all(run.capture_dir);
    }
    std::filesystem::remove(out);
    std::filesystem::remove(errors);
}

struct BadSetting {
    const char *name;
    std::string setting;
    std::string line;  // what standard error holds, whole
};

void PrintTo(const BadSetting &c, std::ostream *out) { *out << c.setting; }

// A bad setting never stops the greeting: it runs to its end on the default screen and
// standard error holds one line naming the setting, the value and what is used instead.
class SplashBadSettings : public ::testing::TestWithParam<BadSetting> {};

TEST_P(SplashBadSettings, GiveTheirLineAndTheGreetingRuns) {
    const BadSetting &c = GetParam();
    const std::string errors = std::filesystem::temp_directory_path() / ("splash-e2e-err-" + std::to_string(getpid()));
    SplashRun run = StartSplash({"WINLAYER_HEADLESS=1", c.setting}, {}, errors);
    ASSERT_GT(run.pid, 0);
    WaitForSplash(run);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadText(errors), c.line);
    std::filesystem::remove(errors);
    Image screen;
    if (c.setting.rfind("WINLAYER_SCREEN", 0) == 0) {
        ASSERT_TRUE(ReadPng(run.capture_dir + "/screen.png", &screen));
        EXPECT_EQ(screen.width, 1024);
        EXPECT_EQ(screen.height, 768);
    }
    std::filesystem::remove_all(run.capture_dir);
}

const std::string kTooLarge = "is larger than the largest screen the layer makes (67108864 pixels); using 1024x768\n";
const std::string kNotASize = "is not WIDTHxHEIGHT; using 1024x768\n";

INSTANTIATE_TEST_SUITE_P(
    Settings, SplashBadSettings,
    ::testing::Values(
        BadSetting{"Screen16384", "WINLAYER_SCREEN=16384x16384",
                   "winlayer: WINLAYER_SCREEN=\"16384x16384\" " + kTooLarge},
        BadSetting{"Screen8193", "WINLAYER_SCREEN=8193x8192", "winlayer: WINLAYER_SCREEN=\"8193x8192\" " + kTooLarge},
        BadSetting{"Screen100000", "WINLAYER_SCREEN=100000x100000",
                   "winlayer: WINLAYER_SCREEN=\"100000x100000\" is larger than any display (at most 16384 a side); "
                   "using 1024x768\n"},
        BadSetting{"ScreenNoHeight", "WINLAYER_SCREEN=1920x", "winlayer: WINLAYER_SCREEN=\"1920x\" " + kNotASize},
        BadSetting{"ScreenZero", "WINLAYER_SCREEN=0x0",
                   "winlayer: WINLAYER_SCREEN=\"0x0\" has no pixels; using 1024x768\n"},
        BadSetting{"ScreenWord", "WINLAYER_SCREEN=abc", "winlayer: WINLAYER_SCREEN=\"abc\" " + kNotASize},
        BadSetting{"Host", "WINLAYER_HOST=pulse",
                   "winlayer: WINLAYER_HOST=\"pulse\" names no backend (sdl, headless); the backends are chosen as "
                   "when it is unset\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// A capture folder that cannot be one: the greeting runs, and one line says so.
TEST(SplashBadCaptureFolder, GivesItsLineAndTheGreetingRuns) {
    const std::string file = std::filesystem::temp_directory_path() / ("splash-e2e-file-" + std::to_string(getpid()));
    std::ofstream(file) << "a file";
    const std::string errors = file + "-err";
    SplashRun run = StartSplash({"WINLAYER_HEADLESS=1", "WINLAYER_CAPTURE=" + file + "/captures"}, {}, errors);
    ASSERT_GT(run.pid, 0);
    WaitForSplash(run);
    std::filesystem::remove_all(run.capture_dir);
    EXPECT_EQ(run.exit_status, 0);
    const std::string text = ReadText(errors);
    EXPECT_EQ(CountLines(text), 1u) << text;
    EXPECT_EQ(text.rfind("winlayer: WINLAYER_CAPTURE=\"" + file + "/captures\" cannot be used as a folder (", 0), 0u)
        << text;
    EXPECT_NE(text.find("; no captures are written"), std::string::npos) << text;
    std::filesystem::remove(file);
    std::filesystem::remove(errors);
}

// A link to another file planted in the capture folder during the run is replaced by
// the capture, and what it named is left as it was.
TEST(SplashCaptureLinks, ArePlacedOverNotFollowed) {
    const std::string victim =
        std::filesystem::temp_directory_path() / ("splash-e2e-victim-" + std::to_string(getpid()));
    std::ofstream(victim) << "keep";
    SplashRun run = StartSplash(HeadlessSettings(640, 480));
    ASSERT_GT(run.pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the stale captures are gone by now
    std::filesystem::create_symlink(victim, run.capture_dir + "/sound.wav");
    WaitForSplash(run);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadText(victim), "keep");
    std::filesystem::remove(victim);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(run.capture_dir + "/sound.wav")));
    Wave played;
    ASSERT_TRUE(ReadWave(ReadFile(run.capture_dir + "/sound.wav"), &played));
    EXPECT_TRUE(played.data == OriginalSound().data);
    std::filesystem::remove_all(run.capture_dir);
}

}  // namespace
