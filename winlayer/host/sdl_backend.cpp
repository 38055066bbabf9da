// The SDL backend's entry in the host's table: an SDL2 window for the display, SDL2
// audio for the sound, either without the other.
#include "host/sdl_backend.h"

#include <cstdlib>
#include <cstring>

namespace winlayer::host {
namespace {

// SDL's video drivers that show nothing: SDL falls back on them when no display answers.
bool ShowsNothing(const char *driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// A display is one the environment names: unless SDL_VIDEODRIVER names drivers, SDL
// tries only those of DISPLAY and WAYLAND_DISPLAY (so neither an invisible driver nor
// Wayland's library, which complains where it is not set up, is tried), and a driver
// that shows nothing is taken only by name.
bool OpenVisibleDisplay(const HostSettings &settings, std::string *why) {
    const char *named = std::getenv("SDL_VIDEODRIVER");
    const bool by_name = named != nullptr && *named != '\0';
    if (!by_name) {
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
        if (!sdl::OpenDisplay(settings, why)) {
            const std::string where =
                x11 && *x11 ? std::string("DISPLAY=") + x11 : std::string("WAYLAND_DISPLAY=") + wayland;
            *why = "the display " + where + " could not be opened: " + *why;
            return false;
        }
    } else if (!sdl::OpenDisplay(settings, why)) {
        return false;
    }
    if (!by_name && ShowsNothing(sdl::Sdl().GetCurrentVideoDriver())) {
        *why = std::string("the display could not be opened: SDL offers only its ") +
               sdl::Sdl().GetCurrentVideoDriver() + " driver, which shows nothing";
        sdl::CloseDisplay();
        return false;
    }
    return true;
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

const Backend kSdlBackend = {"sdl", Open, Close, sdl::Present, sdl::PumpEvents, sdl::Play};

}  // namespace winlayer::host
