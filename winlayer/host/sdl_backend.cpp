// The SDL backend's entry in the host's table: an SDL2 window for the display, SDL2
// audio for the sound, either without the other.
#include "host/sdl_backend.h"

namespace winlayer::host {
namespace {

bool Open(Part part, const HostSettings &settings, std::string *why) {
    if (!LoadSdl(why)) return false;
    return part == Part::Display ? sdl::OpenDisplay(settings, why) : sdl::OpenSound(why);
}

void Close(Part part) {
    if (part == Part::Display)
        sdl::CloseDisplay();
    else
        sdl::CloseSound();
}

}  // namespace

const Backend kSdlBackend = {"sdl", Open, Close, sdl::Present, sdl::PumpEvents, sdl::Play, sdl::Start, sdl::Stop};

}  // namespace winlayer::host
