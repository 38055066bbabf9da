// The host's settings from the environment. A value that cannot be used is taken as
// unset, so that a typo never stops the greeting, and leaves one line saying so: the
// setting, the value and what is used instead.
#include "host/host_private.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace winlayer {
namespace {

// Also bounds the far edges of placed monitors. With ParseSide's cap of one more than this, a
// position plus a size is at most 32770, so the sums below cannot overflow.
constexpr long kMaxScreenSide = 16384;  // no display is wider or taller

// A decimal number of at most kMaxScreenSide + 1 (larger ones stop there); advances
// text past its digits. False when there are none.
bool ParseSide(const char *&text, long *side) {
    // Works on a copy of the pointer, so a failed parse leaves both text and side as they were.
    const char *p = text;
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Capping at each digit keeps a long run of digits from overflowing, while the result
        // still shows as too large: "99999" runs 9, 99, 999, 9999, 16385, which the size checks
        // refuse.
        value = std::min(value * 10 + (*p - '0'), kMaxScreenSide + 1);
        ++p;
    }
    if (p == text) return false;
    *side = value;
    text = p;
    return true;
}

// "WxH", e.g. "1024x768"; the problem with it otherwise.
std::string ParseScreenSize(const char *text, int *width, int *height) {
    long w = 0, h = 0;
    // ParseSide has moved text to the separator by the time the right-hand side looks at it, so
    // the order of these tests matters.
    if (!ParseSide(text, &w) || (*text != 'x' && *text != 'X')) return "is not WIDTHxHEIGHT";
    ++text;
    // Requiring the end of the string here refuses trailing characters, as in "1024x768x32".
    if (!ParseSide(text, &h) || *text != '\0') return "is not WIDTHxHEIGHT";
    if (w == 0 || h == 0) return "has no pixels";
    if (w > kMaxScreenSide || h > kMaxScreenSide)
        return std::string("is larger than any display (at most ").append(std::to_string(kMaxScreenSide)) + " a side)";
    // Two sides that pass on their own can still make too many pixels. This is the last check
    // before the outputs are written, so a refused value leaves the caller's width and height
    // alone.
    if (int64_t{w} * h > kMaxSurfacePixels)
        return std::string("is larger than the largest screen the layer makes (")
            .append(std::to_string(kMaxSurfacePixels))
            .append(" pixels)");
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return "";
}

// "WxH[+X+Y],WxH[+X+Y],...": the monitors, each without a place right of the one before
// with its top edge level; the problem with it otherwise.
std::string ParseMonitors(const char *text, std::vector<RECT> *monitors) {
    // Collected aside and moved out only when the whole string has passed, so an error in a later
    // monitor does not leave half a list behind.
    std::vector<RECT> list;
    // The far edges of the box around the monitors so far. It starts at 0,0, since ParseSide takes
    // no sign and no position can be negative.
    int64_t right = 0, bottom = 0;
    long next_x = 0, next_y = 0;
    for (;;) {
        // The default place is used unless "+X+Y" follows. For "1024x768,800x600" the second
        // monitor gets x = 1024, y = 0 and so the rectangle 1024,0 to 1824,600.
        long w = 0, h = 0, x = next_x, y = next_y;
        if (!ParseSide(text, &w) || (*text != 'x' && *text != 'X')) return "is not WIDTHxHEIGHT[+X+Y],...";
        ++text;
        if (!ParseSide(text, &h)) return "is not WIDTHxHEIGHT[+X+Y],...";
        // A position is both parts or neither: "+X" without "+Y" is refused.
        if (*text == '+') {
            ++text;
            if (!ParseSide(text, &x) || *text != '+') return "is not WIDTHxHEIGHT[+X+Y],...";
            ++text;
            if (!ParseSide(text, &y)) return "is not WIDTHxHEIGHT[+X+Y],...";
        }
        if (w == 0 || h == 0) return "has a monitor of no pixels";
        if (x + w > kMaxScreenSide || y + h > kMaxScreenSide)
            return std::string("reaches past any display (at most ").append(std::to_string(kMaxScreenSide)) +
                   " a side)";
        // Tested for the first entry alone, while the list is still empty.
        if (list.empty() && (x != 0 || y != 0)) return "puts the first monitor, the primary, away from 0,0";
        list.push_back(
            RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)});
        right = std::max<int64_t>(right, x + w);
        bottom = std::max<int64_t>(bottom, y + h);
        // Follows the monitor just read, placed or not, so an explicit position also shifts the
        // unplaced ones after it.
        next_x = x + w;
        next_y = y;
        if (*text == '\0') break;
        if (*text != ',') return "is not WIDTHxHEIGHT[+X+Y],...";
        ++text;
    }
    // The area is that of the enclosing box, gaps included: 1024x768 beside 800x600 counts as 1824
    // * 768 = 1400832 pixels.
    if (right * bottom > kMaxSurfacePixels)
        return std::string("is larger than the largest screen the layer makes (")
            .append(std::to_string(kMaxSurfacePixels))
            .append(" pixels)");
    *monitors = std::move(list);
    return "";
}

// "X,Y", each a decimal number.
bool ParseCursor(const char *text, POINT *point) {
    // Values past the cap arrive as 16385 rather than failing; no check against the screen is made
    // here.
    long x = 0, y = 0;
    if (!ParseSide(text, &x) || *text != ',') return false;
    ++text;
    if (!ParseSide(text, &y) || *text != '\0') return false;
    *point = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    return true;
}

std::string Quoted(const char *name, const char *value) { return std::string(name) + "=\"" + value + "\""; }

// "NAME" for both parts, or "display=NAME" and "audio=NAME", comma-separated.
std::string ParseHost(const char *text, HostSettings *settings) {
    // Both names are gathered locally and stored after the loop, so an unknown name anywhere in
    // the list leaves settings unchanged.
    std::string display, audio;
    std::string value = text;
    size_t start = 0;
    for (;;) {
        size_t end = value.find(',', start);
        // The last item has no comma after it, so it runs to the end of the string.
        std::string item = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string *part = nullptr;
        std::string name = item;
        if (item.rfind("display=", 0) == 0) {
            part = &display;
            name = item.substr(8);
        } else if (item.rfind("audio=", 0) == 0) {
            part = &audio;
            name = item.substr(6);
        }
        if (!host::FindBackend(name)) return std::string("names no backend (").append(host::BackendNames()) + ")";
        if (part) {
            *part = name;
        } else {
            // Later items replace earlier ones: "A,audio=B" gives display A and audio B, while
            // "audio=B,A" gives A for both.
            display = name;
            audio = name;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // A part that no item named is stored as an empty string.
    settings->display_backend = display;
    settings->audio_backend = audio;
    return "";
}

}  // namespace

HostSettings ReadHostSettings() {
    HostSettings settings;
    if (const char *screen = std::getenv("WINLAYER_SCREEN")) {
        std::string problem;
        // A comma or a plus sign selects the monitor grammar, so "1024x768+0+0" goes there and
        // "1024x768" to the plain size.
        if (std::strpbrk(screen, ",+")) {
            problem = ParseMonitors(screen, &settings.monitors);
            // One monitor is a screen of its size.
            if (settings.monitors.size() == 1) {
                if (settings.monitors[0].right > 0) settings.screen_width = settings.monitors[0].right;
                settings.screen_height = settings.monitors[0].bottom;
                // An empty list then means the same for a lone monitor as for a plain size: the
                // width and height describe the screen.
                settings.monitors.clear();
            }
        } else {
            problem = ParseScreenSize(screen, &settings.screen_width, &settings.screen_height);
        }
        if (!problem.empty()) settings.screen_problem = Quoted("WINLAYER_SCREEN", screen) + " " + problem;
    }
    if (const char *cursor = std::getenv("WINLAYER_CURSOR"); cursor && *cursor) {
        // The point is written only on success, so cursor_set tells whether it holds a value from
        // the environment.
        settings.cursor_set = ParseCursor(cursor, &settings.cursor);
        if (!settings.cursor_set)
            settings.problems.push_back(Quoted("WINLAYER_CURSOR", cursor) +
                                        " is not X,Y; the pointer starts at the primary monitor's centre");
    }
    if (const char *dir = std::getenv("WINLAYER_CAPTURE")) settings.capture_dir = dir;
    if (const char *headless = std::getenv("WINLAYER_HEADLESS")) {
        // Exactly "1" turns this on. "0" and an empty value turn it off silently; anything else
        // turns it off with a problem noted.
        settings.headless = std::strcmp(headless, "1") == 0;
        if (!settings.headless && std::strcmp(headless, "0") != 0 && *headless != '\0')
            settings.problems.push_back(Quoted("WINLAYER_HEADLESS", headless) +
                                        " is neither 1 nor 0; a display is used where one is reachable");
    }
    if (const char *host = std::getenv("WINLAYER_HOST"); host && *host) {
        std::string problem = ParseHost(host, &settings);
        if (!problem.empty())
            settings.problems.push_back(Quoted("WINLAYER_HOST", host) + " " + problem +
                                        "; the backends are chosen as when it is unset");
    }
    return settings;
}

}  // namespace winlayer
