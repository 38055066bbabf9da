// The SDL2 presenter: one borderless window (full screen on the primary display, or of
// the WINLAYER_SCREEN size) showing the screen surface through a streaming texture, and
// the event pump that keeps it alive and turns left clicks into input for user32.
#include "host/host_private.h"

#include "host/sdl_api.h"

#include <cstdio>
#include <cstdlib>

namespace winlayer::host {
namespace {

struct Display {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
};

Display g_display;  // the one display window; all null headless

// SDL as loaded by OpenDisplay; only called once it is.
const SdlApi &Sdl() { return *LoadedSdl(); }

bool DisplayReachable() {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The texture follows the screen's size, which a test or the start-up may change.
bool EnsureTexture() {
    const Surface &screen = Screen();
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
    if (g_display.texture) Sdl().RenderCopy(g_display.renderer, g_display.texture, nullptr, nullptr);
    Sdl().RenderPresent(g_display.renderer);
}

}  // namespace

bool OpenDisplay(const HostSettings &settings) {
    if (settings.headless || !DisplayReachable()) return false;
    if (!LoadSdl()) {
        std::fprintf(stderr, "winlayer: no SDL2; running headless\n");
        return false;
    }
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "winlayer: no display (%s); running headless\n", Sdl().GetError());
        return false;
    }
    int width = settings.screen_width;
    int height = settings.screen_height;
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
    if (width <= 0 || height <= 0) {
        SDL_DisplayMode mode;
        if (Sdl().GetDesktopDisplayMode(0, &mode) != 0) {
            Sdl().QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        width = mode.w;
        height = mode.h;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    g_display.window = Sdl().CreateWindow("splash", SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height, flags);
    if (g_display.window) {
        g_display.renderer = Sdl().CreateRenderer(g_display.window, -1, 0);
        if (!g_display.renderer) g_display.renderer = Sdl().CreateRenderer(g_display.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!g_display.renderer) {
        std::fprintf(stderr, "winlayer: cannot open a window (%s); running headless\n", Sdl().GetError());
        CloseDisplay();
        return false;
    }
    SetScreenSize(width, height);
    Present();
    return true;
}

void CloseDisplay() {
    if (!LoadedSdl()) return;  // nothing was ever opened
    if (g_display.texture) Sdl().DestroyTexture(g_display.texture);
    if (g_display.renderer) Sdl().DestroyRenderer(g_display.renderer);
    if (g_display.window) Sdl().DestroyWindow(g_display.window);
    bool was_open = g_display.window != nullptr;
    g_display = Display{};
    if (was_open || Sdl().WasInit(SDL_INIT_VIDEO)) Sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

bool HasDisplay() { return g_display.renderer != nullptr; }

void Present() {
    if (!HasDisplay()) return;
    if (EnsureTexture()) {
        const Surface &screen = Screen();
        Sdl().UpdateTexture(g_display.texture, nullptr, screen.pixels.data(),
                            screen.width * static_cast<int>(sizeof(uint32_t)));
    }
    Redraw();
    PumpEvents();
}

void PumpEvents() {
    if (!HasDisplay()) return;
    SDL_Event event;
    while (Sdl().PollEvent(&event)) {
        switch (event.type) {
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
                // A quit request is not the greeting's to grant: it ends with its sound.
                break;
        }
    }
}

}  // namespace winlayer::host
