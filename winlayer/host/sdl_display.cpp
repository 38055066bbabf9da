// The SDL backend's display: one borderless window (full screen on the primary display,
// or of the WINLAYER_SCREEN size) showing the screen surface through a streaming
// texture, and the event pump that keeps it alive and turns left clicks into input.
#include "host/sdl_backend.h"

namespace winlayer::host::sdl {
namespace {

struct Display {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    std::string title;  // as last given to the window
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
    if (g_display.texture) Sdl().RenderCopy(g_display.renderer, g_display.texture, nullptr, nullptr);
    Sdl().RenderPresent(g_display.renderer);
}

}  // namespace

bool OpenDisplay(const HostSettings &settings, std::string *why) {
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
    // Untitled until the program's window gives it a title (Present).
    g_display.window = Sdl().CreateWindow("", SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                          width, height, flags);
    if (g_display.window) {
        g_display.renderer = Sdl().CreateRenderer(g_display.window, -1, 0);
        if (!g_display.renderer) g_display.renderer = Sdl().CreateRenderer(g_display.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!g_display.renderer) {
        *why = std::string("cannot open a window: ") + Sdl().GetError();
        CloseDisplay();
        return false;
    }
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
    if (!SetScreenSize(screen_width, screen_height)) {
        *why = std::string("no memory for a screen of ").append(std::to_string(screen_width)).append(1, 'x');
        why->append(std::to_string(screen_height));
        CloseDisplay();
        return false;
    }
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
    Redraw();
    PumpEvents();
}

void PumpEvents() {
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
                // Closing the window is not the greeting's to grant: it ends with its
                // sound (a signal ends it sooner).
                break;
        }
    }
}

}  // namespace winlayer::host::sdl
