// The parts of the SDL backend, shared by its files: the display (sdl_display.cpp) and
// the sound device (sdl_audio.cpp), which sdl_backend.cpp puts into the host's table.
#pragma once

#include "host/host_private.h"
#include "host/sdl_api.h"

#include <vector>

namespace winlayer::host::sdl {

// SDL as LoadSdl loaded it; only called once a part is open.
inline const SdlApi &Sdl() { return *LoadedSdl(); }

bool OpenDisplay(const HostSettings &settings, std::string *why);
// The X server's Xinerama heads when it has them, else none (x11_heads.cpp).
std::vector<SDL_Rect> XineramaHeads();
// The window across several displays, the screen being their monitors.
bool OpenAcross(const std::vector<RECT> &monitors, const SDL_Rect &desktop, std::string *why);
void CloseDisplay();
void Present(const Surface &screen);
void PumpEvents();
void ShowDesktop();

bool OpenSound(std::string *why);
void CloseSound();
PlayResult Play(const SoundFormat &format, const uint8_t *data, size_t size, size_t *played_bytes, std::string *why);
PlayResult Start(const SoundFormat &format, const uint8_t *data, size_t size, std::string *why);
size_t Stop();

}  // namespace winlayer::host::sdl
