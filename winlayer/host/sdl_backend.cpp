// The SDL backend's entry in the host's table: an SDL2 window for the display, SDL2
// audio for the sound, either without the other.
#include "host/sdl_backend.h"

#include <cstdlib>

namespace winlayer::host {
namespace {

// A display is one the environment names: unless SDL_VIDEODRIVER names drivers, SDL
// tries only those of DISPLAY and WAYLAND_DISPLAY, so that neither its offscreen and
// dummy drivers, which show nothing and which it falls back on when no display answers,
// nor Wayland's library, which complains where it is not set up, is tried.
bool OpenVisibleDisplay(const HostSettings &settings, std::string *why) {
    const char *named = std::getenv("SDL_VIDEODRIVER");
    if (named != nullptr && *named != '\0') return sdl::OpenDisplay(settings, why);
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    std::string drivers;
    if (x11 && *x11) drivers = "x11";
    if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
        *why = "the display could not be opened: neither DISPLAY nor WAYLAND_DISPLAY names one";
        return false;
    }
    // Over the environment's SDL_VIDEODRIVER too, which may be set and empty.
    sdl::Sdl().SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    if (sdl::OpenDisplay(settings, why)) return true;
    const std::string where = x11 && *x11 ? std::string("DISPLAY=") + x11 : std::string("WAYLAND_DISPLAY=") + wayland;
    *why = "the display " + where + " could not be opened: " + *why;
    return false;
}

bool Open(Part part, const HostSettings &settings, std::string *why) {
    if (!LoadSdl(why)) return false;
    return part == Part::Display ? OpenVisibleDisplay(settings, why) : sdl::OpenSound(why);
}

void Close(Part part) {
    if (part == Part::Display)
        sdl::CloseDisplay();
    else
        sdl::CloseSound();
}

}  // namespace

const Backend kSdlBackend = {"sdl",     Open,       Close,    sdl::Present, sdl::PumpEvents, sdl::ShowDesktop,
                             sdl::Play, sdl::Start, sdl::Stop};

}  // namespace winlayer::host
