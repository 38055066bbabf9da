// The host's settings from the environment; a value that cannot be used counts as unset
// and leaves one problem line naming the setting and the value.
#include <winlayer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace winlayer {
namespace {

class HostSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        unsetenv("WINLAYER_SCREEN");
        unsetenv("WINLAYER_CAPTURE");
        unsetenv("WINLAYER_HEADLESS");
        unsetenv("WINLAYER_HOST");
        unsetenv("WINLAYER_CURSOR");
    }
};

TEST_F(HostSettingsTest, NothingSetMeansDefaults) {
    HostSettings s = ReadHostSettings();
    EXPECT_EQ(s.screen_width, 0);
    EXPECT_EQ(s.screen_height, 0);
    EXPECT_TRUE(s.capture_dir.empty());
    EXPECT_FALSE(s.headless);
}

struct ScreenCase {
    const char *value;
    int width;
    int height;
    const char *problem;  // the part of the line after the value; null: none
};

const ScreenCase kScreenCases[] = {
    {"1024x768", 1024, 768, nullptr},
    {"640X480", 640, 480, nullptr},
    {"1x1", 1, 1, nullptr},
    {"8192x8192", 8192, 8192, nullptr},    // the largest screen, 2^26 pixels
    {"16384x4096", 16384, 4096, nullptr},  // the same pixels, the widest side
    {"8193x8192", 0, 0, "is larger than the largest screen the layer makes (67108864 pixels)"},
    {"16384x16384", 0, 0, "is larger than the largest screen the layer makes (67108864 pixels)"},
    {"16385x768", 0, 0, "is larger than any display (at most 16384 a side)"},
    {"100000x100000", 0, 0, "is larger than any display (at most 16384 a side)"},
    {"99999999999999999999x768", 0, 0, "is larger than any display (at most 16384 a side)"},
    {"0x768", 0, 0, "has no pixels"},
    {"1024x0", 0, 0, "has no pixels"},
    {"0x0", 0, 0, "has no pixels"},
    {"-1024x768", 0, 0, "is not WIDTHxHEIGHT"},
    {"1024", 0, 0, "is not WIDTHxHEIGHT"},
    {"1920x", 0, 0, "is not WIDTHxHEIGHT"},
    {"x768", 0, 0, "is not WIDTHxHEIGHT"},
    {"1024x768x", 0, 0, "is not WIDTHxHEIGHT"},
    {"1024 x 768", 0, 0, "is not WIDTHxHEIGHT"},
    {" 1024x768", 0, 0, "is not WIDTHxHEIGHT"},
    {"1024x768 ", 0, 0, "is not WIDTHxHEIGHT"},
    {"", 0, 0, "is not WIDTHxHEIGHT"},
    {"abc", 0, 0, "is not WIDTHxHEIGHT"},
};

TEST_F(HostSettingsTest, ScreenSizeIsWidthByHeight) {
    for (const ScreenCase &c : kScreenCases) {
        setenv("WINLAYER_SCREEN", c.value, 1);
        HostSettings s = ReadHostSettings();
        EXPECT_EQ(s.screen_width, c.width) << "[" << c.value << "]";
        EXPECT_EQ(s.screen_height, c.height) << "[" << c.value << "]";
        std::string expected = c.problem ? "WINLAYER_SCREEN=\"" + std::string(c.value) + "\" " + c.problem : "";
        EXPECT_EQ(s.screen_problem, expected);
        EXPECT_TRUE(s.problems.empty());
    }
}

// Any bytes at all: a size comes back only when it is one the screen can take, and
// otherwise a problem line always does.
TEST_F(HostSettingsTest, GeneratedScreenValuesGiveASizeOrAProblem) {
    std::mt19937 random(23);
    const char alphabet[] = "0123456789xX -+";
    for (int i = 0; i < 5000; ++i) {
        std::string value;
        for (int n = random() % 12; n > 0; --n) value += alphabet[random() % (sizeof alphabet - 1)];
        setenv("WINLAYER_SCREEN", value.c_str(), 1);
        HostSettings s = ReadHostSettings();
        const bool sized = s.screen_width > 0 && s.screen_height > 0;
        EXPECT_NE(sized, !s.screen_problem.empty()) << "[" << value << "]";
        if (sized) {
            EXPECT_LE(int64_t{s.screen_width} * s.screen_height, int64_t{1} << 26) << "[" << value << "]";
        }
    }
}

struct MonitorsCase {
    const char *value;
    std::vector<RECT> monitors;  // two or more; one monitor is a screen size, checked apart
    const char *problem;
};

const MonitorsCase kMonitorsCases[] = {
    {"1280x800,1920x1080", {{0, 0, 1280, 800}, {1280, 0, 3200, 1080}}, nullptr},
    {"1280x800+0+0,1920x1080+1280+0", {{0, 0, 1280, 800}, {1280, 0, 3200, 1080}}, nullptr},
    {"800x600,800x600+0+600,640x480", {{0, 0, 800, 600}, {0, 600, 800, 1200}, {800, 600, 1440, 1080}}, nullptr},
    {"8192x4096,8192x4096+0+4096", {{0, 0, 8192, 4096}, {0, 4096, 8192, 8192}}, nullptr},
    {"8192x4096,8192x4097+0+4096", {}, "is larger than the largest screen the layer makes (67108864 pixels)"},
    {"10000x10,10000x10", {}, "reaches past any display (at most 16384 a side)"},
    {"1280x800+1+0,640x480", {}, "puts the first monitor, the primary, away from 0,0"},
    {"1280x800,0x480", {}, "has a monitor of no pixels"},
    {"1280x800,", {}, "is not WIDTHxHEIGHT[+X+Y],..."},
    {",1280x800", {}, "is not WIDTHxHEIGHT[+X+Y],..."},
    {"1280x800,640x480+5", {}, "is not WIDTHxHEIGHT[+X+Y],..."},
    {"1280x800,640x480+-5+0", {}, "is not WIDTHxHEIGHT[+X+Y],..."},
    {"1280x800;640x480", {}, "is not WIDTHxHEIGHT"},
};

TEST_F(HostSettingsTest, ScreenOfSeveralMonitorsListsThemInOrder) {
    for (const MonitorsCase &c : kMonitorsCases) {
        setenv("WINLAYER_SCREEN", c.value, 1);
        HostSettings s = ReadHostSettings();
        ASSERT_EQ(s.monitors.size(), c.monitors.size()) << "[" << c.value << "]";
        for (size_t i = 0; i < c.monitors.size(); ++i) {
            EXPECT_EQ(s.monitors[i].left, c.monitors[i].left) << "[" << c.value << "] " << i;
            EXPECT_EQ(s.monitors[i].top, c.monitors[i].top) << "[" << c.value << "] " << i;
            EXPECT_EQ(s.monitors[i].right, c.monitors[i].right) << "[" << c.value << "] " << i;
            EXPECT_EQ(s.monitors[i].bottom, c.monitors[i].bottom) << "[" << c.value << "] " << i;
        }
        EXPECT_EQ(s.screen_width, 0) << "[" << c.value << "]";
        std::string expected = c.problem ? "WINLAYER_SCREEN=\"" + std::string(c.value) + "\" " + c.problem : "";
        EXPECT_EQ(s.screen_problem, expected);
    }
    // One monitor with its place at the origin is a plain screen size.
    setenv("WINLAYER_SCREEN", "1280x800+0+0", 1);
    HostSettings one = ReadHostSettings();
    EXPECT_TRUE(one.monitors.empty());
    EXPECT_EQ(one.screen_width, 1280);
    EXPECT_EQ(one.screen_height, 800);
}

TEST_F(HostSettingsTest, CursorIsXCommaY) {
    const struct {
        const char *value;
        bool set;
        LONG x, y;
    } cases[] = {{"1500,400", true, 1500, 400}, {"0,0", true, 0, 0},  {"15,", false, 0, 0},
                 {"-1,5", false, 0, 0},         {"1 2", false, 0, 0}, {"3,4,5", false, 0, 0}};
    for (const auto &c : cases) {
        setenv("WINLAYER_CURSOR", c.value, 1);
        HostSettings s = ReadHostSettings();
        EXPECT_EQ(s.cursor_set, c.set) << c.value;
        EXPECT_EQ(s.problems.size(), c.set ? 0u : 1u) << c.value;
        if (c.set) {
            EXPECT_EQ(s.cursor.x, c.x) << c.value;
            EXPECT_EQ(s.cursor.y, c.y) << c.value;
        }
    }
}

struct HostCase {
    const char *value;
    const char *display;
    const char *audio;
    bool problem;
};

const HostCase kHostCases[] = {
    {"sdl", "sdl", "sdl", false},
    {"headless", "headless", "headless", false},
    {"display=sdl", "sdl", "", false},
    {"audio=sdl", "", "sdl", false},
    {"display=headless,audio=sdl", "headless", "sdl", false},
    {"audio=headless,display=sdl", "sdl", "headless", false},
    {"sdl,audio=headless", "sdl", "headless", false},
    {"pulse", "", "", true},
    {"display=", "", "", true},
    {"sdl,", "", "", true},
    {"video=sdl", "", "", true},
    {"SDL", "", "", true},
};

TEST_F(HostSettingsTest, HostNamesTheBackendsOfEachPart) {
    for (const HostCase &c : kHostCases) {
        setenv("WINLAYER_HOST", c.value, 1);
        HostSettings s = ReadHostSettings();
        EXPECT_EQ(s.display_backend, c.display) << "[" << c.value << "]";
        EXPECT_EQ(s.audio_backend, c.audio) << "[" << c.value << "]";
        ASSERT_EQ(s.problems.size(), c.problem ? 1u : 0u) << "[" << c.value << "]";
        if (c.problem) {
            EXPECT_EQ(s.problems[0], "WINLAYER_HOST=\"" + std::string(c.value) +
                                         "\" names no backend (sdl, headless); the backends are chosen as when it "
                                         "is unset");
        }
    }
}

TEST_F(HostSettingsTest, HeadlessOnlyForOne) {
    const struct {
        const char *value;
        bool headless;
        bool problem;
    } cases[] = {
        {"1", true, false}, {"0", false, false}, {"", false, false}, {"yes", false, true}, {"11", false, true}};
    for (const auto &c : cases) {
        setenv("WINLAYER_HEADLESS", c.value, 1);
        HostSettings s = ReadHostSettings();
        EXPECT_EQ(s.headless, c.headless) << "[" << c.value << "]";
        EXPECT_EQ(s.problems.size(), c.problem ? 1u : 0u) << "[" << c.value << "]";
    }
}

TEST_F(HostSettingsTest, CaptureDirectoryIsTakenAsGiven) {
    setenv("WINLAYER_CAPTURE", "/tmp/some dir/captures", 1);
    EXPECT_EQ(ReadHostSettings().capture_dir, "/tmp/some dir/captures");
}

}  // namespace
}  // namespace winlayer
