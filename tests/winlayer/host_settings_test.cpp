// The host's settings from the environment; a malformed value counts as unset.
#include <winlayer.h>

#include <gtest/gtest.h>

#include <cstdlib>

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
};

const ScreenCase kScreenCases[] = {
    {"1024x768", 1024, 768},
    {"640X480", 640, 480},
    {"1x1", 1, 1},
    {"16384x16384", 16384, 16384},
    {"16385x768", 0, 0},  // beyond any display
    {"0x768", 0, 0},
    {"1024x0", 0, 0},
    {"-1024x768", 0, 0},
    {"1024", 0, 0},
    {"1024x", 0, 0},
    {"x768", 0, 0},
    {"1024x768x", 0, 0},
    {"1024 x 768", 0, 0},
    {" 1024x768", 0, 0},
    {"1024x768 ", 0, 0},
    {"99999999999999999999x768", 0, 0},
    {"", 0, 0},
    {"big", 0, 0},
};

TEST_F(HostSettingsTest, ScreenSizeIsWidthByHeight) {
    for (const ScreenCase &c : kScreenCases) {
        setenv("WINLAYER_SCREEN", c.value, 1);
        HostSettings s = ReadHostSettings();
        EXPECT_EQ(s.screen_width, c.width) << "[" << c.value << "]";
        EXPECT_EQ(s.screen_height, c.height) << "[" << c.value << "]";
    }
}

TEST_F(HostSettingsTest, HeadlessOnlyForOne) {
    const struct {
        const char *value;
        bool headless;
    } cases[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}, {"11", false}};
    for (const auto &c : cases) {
        setenv("WINLAYER_HEADLESS", c.value, 1);
        EXPECT_EQ(ReadHostSettings().headless, c.headless) << "[" << c.value << "]";
    }
}

TEST_F(HostSettingsTest, CaptureDirectoryIsTakenAsGiven) {
    setenv("WINLAYER_CAPTURE", "/tmp/some dir/captures", 1);
    EXPECT_EQ(ReadHostSettings().capture_dir, "/tmp/some dir/captures");
}

}  // namespace
}  // namespace winlayer
