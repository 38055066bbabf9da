// The SDL backend's display: one borderless window (full screen on the primary display,
// across every display when there are several, or of the WINLAYER_SCREEN size) showing
// the screen surface through a streaming texture, and the event pump that keeps it alive
// and turns left clicks and the pointer's moves into input.
#include "host/sdl_backend.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace winlayer::host::sdl {
namespace {

struct Display {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    std::string title;     // as last given to the window
    bool desktop = false;  // no window left on the screen: black, until the next present
};

Display g_display;  // the one display window

// The texture follows the screen's size, which a test or the start-up may change.
bool EnsureTexture(const Surface &screen) {
    if (g_display.texture && g_display.texture_width == screen.width && g_display.texture_height == screen.height)
        return true;
    if (g_display.texture) Sdl().DestroyTexture(g_display.texture);
    g_display.texture = Sdl().CreateTexture(g_display.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                            screen.width, screen.height);
    if (!g_display.texture) return false;
    g_display.texture_width = screen.width;
    g_display.texture_height = screen.height;
    Sdl().RenderSetLogicalSize(g_display.renderer, screen.width, screen.height);
    return true;
}

// Shows the texture as last uploaded: a blocked thread repaints nothing.
void Redraw() {
    Sdl().SetRenderDrawColor(g_display.renderer, 0, 0, 0, 255);
    Sdl().RenderClear(g_display.renderer);
    if (g_display.texture && !g_display.desktop)
        Sdl().RenderCopy(g_display.renderer, g_display.texture, nullptr, nullptr);
    Sdl().RenderPresent(g_display.renderer);
}

// Several displays, none left of or above the first (the primary, at the screen's
// origin, as on the platform): their bounds relative to it, and the rectangle holding
// them all in desktop points. Fewer than two such displays: false, one display is used.
bool FindDisplays(std::vector<RECT> *monitors, SDL_Rect *desktop) {
    std::vector<SDL_Rect> bounds;
    const int count = Sdl().GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect b;
        if (Sdl().GetDisplayBounds(i, &b) != 0) return false;
        bounds.push_back(b);
    }
    // An X server may show its monitors only as Xinerama heads of one display.
    if (bounds.size() < 2 && std::string(Sdl().GetCurrentVideoDriver() ? Sdl().GetCurrentVideoDriver() : "") == "x11")
        bounds = XineramaHeads();
    if (bounds.size() < 2) return false;
    const SDL_Rect first = bounds[0];
    int right = 0, bottom = 0;
    for (const SDL_Rect &b : bounds) {
        if (b.w <= 0 || b.h <= 0 || b.x < first.x || b.y < first.y) return false;
        RECT r{b.x - first.x, b.y - first.y, b.x - first.x + b.w, b.y - first.y + b.h};
        monitors->push_back(r);
        right = std::max<int>(right, r.right);
        bottom = std::max<int>(bottom, r.bottom);
    }
    *desktop = SDL_Rect{first.x, first.y, right, bottom};
    return true;
}

// The virtual-key code of an SDL key: letters, digits and the keys of the table as the
// platform numbers them, any other as 0xFF (no key of its own); a key is a key to the
// greeting, whichever it is.
UINT VirtualKey(SDL_Keycode key) {
    static const struct {
        SDL_Keycode sdl;
        UINT vk;
    } kKeys[] = {{SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_RETURN, 0x0D}, {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20},
                 {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},  {SDLK_RIGHT, 0x27},  {SDLK_DOWN, 0x28}};
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
    for (const auto &k : kKeys)
        if (k.sdl == key) return k.vk;
    return 0xFF;
}

// The pointer's place on the screen, from the desktop's.
void TakeGlobalPointer(const SDL_Rect &desktop) {
    int x = 0, y = 0;
    Sdl().GetGlobalMouseState(&x, &y);
    if (x >= desktop.x && y >= desktop.y && x < desktop.x + desktop.w && y < desktop.y + desktop.h)
        SetCursorPosition(x - desktop.x, y - desktop.y);
}

// Opens the display's window and its renderer (a software one where no other is had),
// untitled until the program's window gives it a title (Present); false with *why and
// the display closed when either cannot be had.
bool OpenWindow(int x, int y, int width, int height, Uint32 flags, std::string *why) {
    g_display.window = Sdl().CreateWindow("", x, y, width, height, flags);
    if (g_display.window) {
        g_display.renderer = Sdl().CreateRenderer(g_display.window, -1, 0);
        if (!g_display.renderer) g_display.renderer = Sdl().CreateRenderer(g_display.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (g_display.renderer) return true;
    *why = std::string("cannot open a window: ") + Sdl().GetError();
    CloseDisplay();
    return false;
}

// The refusal of a screen the layer cannot make: the display is closed again.
bool RefuseScreen(int width, int height, std::string *why) {
    *why = std::string("no memory for a screen of ").append(std::to_string(width)).append(1, 'x');
    why->append(std::to_string(height));
    CloseDisplay();
    return false;
}

}  // namespace

bool OpenDisplay(const HostSettings &settings, std::string *why) {
    // X11 gives the window the class SDL reads from this variable, or else the file name
    // of the executable: the program's own name keeps a window of the build tree's binary
    // the product's, as the desktop entry's StartupWMClass names it. One the user set wins.
    const std::string program = ProgramFileName();
    if (!program.empty()) setenv("SDL_VIDEO_X11_WMCLASS", program.c_str(), 0);
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = Sdl().GetError();
        return false;
    }
    int width = settings.screen_width;
    int height = settings.screen_height;
    int screen_width = width, screen_height = height;
    // A scaled desktop (Wayland, macOS-style) gives the window its real pixels.
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    const bool whole_display = width <= 0 || height <= 0;
    std::vector<RECT> monitors;
    SDL_Rect desktop{0, 0, 0, 0};
    if (whole_display && FindDisplays(&monitors, &desktop)) return OpenAcross(monitors, desktop, why);
    if (whole_display) {
        SDL_DisplayMode mode;
        if (Sdl().GetDesktopDisplayMode(0, &mode) != 0) {
            *why = Sdl().GetError();
            Sdl().QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        width = mode.w;
        height = mode.h;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    if (!OpenWindow(SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height, flags, why))
        return false;
    if (whole_display) {
        // The screen is the display in pixels, which a scaled desktop reports apart from
        // its size in points; a display beyond the largest screen the layer makes shows a
        // screen a whole fraction of its size, scaled up to fill it.
        int pixels_w = 0, pixels_h = 0;
        if (Sdl().GetRendererOutputSize(g_display.renderer, &pixels_w, &pixels_h) == 0 && pixels_w > 0 &&
            pixels_h > 0) {
            width = pixels_w;
            height = pixels_h;
        }
        int divisor = 1;
        while (int64_t{width / divisor} * (height / divisor) > kMaxSurfacePixels) ++divisor;
        screen_width = width / divisor;
        screen_height = height / divisor;
    }
    if (!SetScreenSize(screen_width, screen_height)) return RefuseScreen(screen_width, screen_height, why);
    Present(Screen());
    return true;
}

bool OpenAcross(const std::vector<RECT> &monitors, const SDL_Rect &desktop, std::string *why) {
    if (!OpenWindow(desktop.x, desktop.y, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN, why))
        return false;
    if (!SetScreenMonitors(monitors)) return RefuseScreen(desktop.w, desktop.h, why);
    TakeGlobalPointer(desktop);
    Present(Screen());
    return true;
}

void CloseDisplay() {
    if (g_display.texture) Sdl().DestroyTexture(g_display.texture);
    if (g_display.renderer) Sdl().DestroyRenderer(g_display.renderer);
    if (g_display.window) Sdl().DestroyWindow(g_display.window);
    g_display = Display{};
    Sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

void Present(const Surface &screen) {
    // The window takes the title of the program's own window once it has one.
    if (g_display.window && DisplayTitle() != g_display.title) {
        g_display.title = DisplayTitle();
        Sdl().SetWindowTitle(g_display.window, g_display.title.c_str());
    }
    if (EnsureTexture(screen))
        Sdl().UpdateTexture(g_display.texture, nullptr, screen.pixels.data(),
                            screen.width * static_cast<int>(sizeof(uint32_t)));
    g_display.desktop = false;
    Redraw();
    PumpEvents();
}

void ShowDesktop() {
    if (!g_display.renderer) return;
    g_display.desktop = true;
    Redraw();
}

void PumpEvents() {
    SDL_Event event;
    while (Sdl().PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (!event.key.repeat) PostKeyPress(VirtualKey(event.key.keysym.sym));
                break;
            case SDL_MOUSEMOTION: SetCursorPosition(event.motion.x, event.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
                // With the logical size set, SDL reports the point in screen coordinates.
                if (event.button.button == SDL_BUTTON_LEFT) PostMouseClick(event.button.x, event.button.y);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED)
                    Redraw();
                break;
            default:
                // Closing the window is not the greeting's to grant: it ends with its
                // sound (a signal ends it sooner).
                break;
        }
    }
}

}  // namespace winlayer::host::sdl
