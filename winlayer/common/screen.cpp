// The session's one screen: a 32-bit surface that window device contexts draw into
// and the host presents or captures, the monitors that tile it (the first, the primary,
// at its origin) and the mouse pointer's place on it.
#include "common/internal.h"
#include "host/png_api.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace winlayer {

namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

// The screen is allocated on first use, so that a start-up that sizes it first
// allocates it once. black_untouched: all black, and not handed out for drawing since it
// was cleared, so that clearing it again at the same size can be skipped.
struct ScreenState {
    Surface surface;
    bool black_untouched = false;
    std::vector<RECT> monitors;  // empty: one monitor, the whole surface
    POINT cursor = {-1, -1};     // x < 0: at the primary monitor's centre
};

ScreenState &RawState() {
    static ScreenState state;
    return state;
}

void Clear(ScreenState &state, int width, int height) {
    state.surface.Resize(width, height);
    // One thread erases and paints the screen, most of it at once at start-up: small
    // pages, all backed in one call.
    void *pixels = state.surface.pixels.data();
    const size_t bytes = state.surface.pixels.size() * sizeof(uint32_t);
    PreferSmallPages(pixels, bytes);
    PopulatePixels(pixels, bytes);
    state.black_untouched = true;
}

// The screen, made at the default size if nothing sized it yet.
ScreenState &State() {
    ScreenState &state = RawState();
    if (state.surface.width == 0) Clear(state, kDefaultWidth, kDefaultHeight);
    return state;
}

bool WritePng(const host::PngApi &api, const Surface &s, FILE *file) {
    png_structp png = api.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? api.create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(*api.set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        api.destroy_write_struct(&png, &info);
        return false;
    }
    api.init_io(png, file);
    api.set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    api.write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
        const uint32_t *src = s.Row(y);
        for (int x = 0; x < s.width; ++x) {
            row[3 * x + 0] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        api.write_row(png, row.data());
    }
    api.write_end(png, nullptr);
    api.destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Surface &Screen() {
    ScreenState &state = State();
    state.black_untouched = false;  // the caller may draw
    return state.surface;
}

bool SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxSurfacePixels) return false;
    ScreenState &state = RawState();
    if (state.black_untouched && state.surface.width == width && state.surface.height == height) {
        state.monitors.clear();
        return true;
    }
    try {
        Clear(state, width, height);
    } catch (const std::bad_alloc &) {
        return false;  // the screen stays as it was
    }
    state.monitors.clear();
    return true;
}

bool SetScreenMonitors(const std::vector<RECT> &monitors) {
    if (monitors.empty() || monitors[0].left != 0 || monitors[0].top != 0) return false;
    int64_t right = 0, bottom = 0;
    for (const RECT &m : monitors) {
        if (m.left < 0 || m.top < 0 || m.right <= m.left || m.bottom <= m.top) return false;
        right = std::max<int64_t>(right, m.right);
        bottom = std::max<int64_t>(bottom, m.bottom);
    }
    if (right * bottom > kMaxSurfacePixels) return false;
    std::vector<RECT> kept;
    try {
        kept = monitors;
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!SetScreenSize(static_cast<int>(right), static_cast<int>(bottom))) return false;
    if (kept.size() > 1) RawState().monitors = std::move(kept);
    return true;
}

// The size, the monitors and the pointer ask for no pixels: a program that only makes
// bitmaps compatible with the screen never pays for the screen's memory.
int ScreenWidth() {
    const Surface &s = RawState().surface;
    return s.width != 0 ? s.width : kDefaultWidth;
}
int ScreenHeight() {
    const Surface &s = RawState().surface;
    return s.width != 0 ? s.height : kDefaultHeight;
}

std::vector<RECT> ScreenMonitors() {
    const ScreenState &state = RawState();
    if (!state.monitors.empty()) return state.monitors;
    return {RECT{0, 0, ScreenWidth(), ScreenHeight()}};
}

void SetCursorPosition(int x, int y) { RawState().cursor = POINT{x, y}; }

POINT CursorPosition() {
    const ScreenState &state = RawState();
    if (state.cursor.x >= 0) return state.cursor;
    const RECT primary = state.monitors.empty() ? RECT{0, 0, ScreenWidth(), ScreenHeight()} : state.monitors[0];
    return POINT{(primary.left + primary.right) / 2, (primary.top + primary.bottom) / 2};
}

uint32_t ScreenPixel(int x, int y) {
    const Surface &s = State().surface;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.Row(y)[x];
}

bool WriteScreenPngAt(int folder, const std::string &name) {
    std::string why;
    const host::PngApi *api = host::LoadPng(&why);
    if (!api) {
        std::fprintf(stderr, "winlayer: no screen capture: %s\n", why.c_str());
        errno = ELIBACC;
        return false;
    }
    return host::WriteFileAtomically(folder, name, [api](FILE *file) { return WritePng(*api, State().surface, file); });
}

bool WriteScreenPng(const std::string &path) { return WriteScreenPngAt(AT_FDCWD, path); }

}  // namespace winlayer
