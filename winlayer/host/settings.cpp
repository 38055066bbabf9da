// The host's settings from the environment. A malformed value is ignored, as if unset,
// so that a typo never stops the greeting.
#include "common/internal.h"

#include <cstdlib>
#include <cstring>

namespace winlayer {
namespace {

constexpr long kMaxScreenSide = 16384;

// A positive decimal number of at most kMaxScreenSide; advances text past it.
bool ParseSide(const char *&text, int *side) {
    long value = 0;
    const char *p = text;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > kMaxScreenSide) return false;
        ++p;
    }
    if (p == text || value == 0) return false;
    *side = static_cast<int>(value);
    text = p;
    return true;
}

// "WxH", e.g. "1024x768".
bool ParseScreenSize(const char *text, int *width, int *height) {
    int w = 0, h = 0;
    if (!ParseSide(text, &w)) return false;
    if (*text != 'x' && *text != 'X') return false;
    ++text;
    if (!ParseSide(text, &h) || *text != '\0') return false;
    *width = w;
    *height = h;
    return true;
}

}  // namespace

HostSettings ReadHostSettings() {
    HostSettings settings;
    if (const char *screen = std::getenv("WINLAYER_SCREEN"))
        ParseScreenSize(screen, &settings.screen_width, &settings.screen_height);
    if (const char *dir = std::getenv("WINLAYER_CAPTURE")) settings.capture_dir = dir;
    if (const char *headless = std::getenv("WINLAYER_HEADLESS")) settings.headless = std::strcmp(headless, "1") == 0;
    return settings;
}

}  // namespace winlayer
