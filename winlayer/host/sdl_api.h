// SDL2 as the host's SDL backend reaches it: loaded at run time, and only when a part
// of that backend is to be opened, so that a headless run never maps SDL's many shared
// libraries. SDL's own header gives the types; nothing links against SDL.
#pragma once

#include <SDL.h>

#include <string>

namespace winlayer::host {

// Every SDL function the host calls, without its SDL_ prefix.
#define WINLAYER_SDL_FUNCTIONS(X) \
    X(GetError)                   \
    X(SetHint)                    \
    X(SetHintWithPriority)        \
    X(InitSubSystem)              \
    X(QuitSubSystem)              \
    X(WasInit)                    \
    X(GetTicks)                   \
    X(Delay)                      \
    X(GetDesktopDisplayMode)      \
    X(GetNumVideoDisplays)        \
    X(GetCurrentVideoDriver)      \
    X(GetDisplayBounds)           \
    X(GetGlobalMouseState)        \
    X(CreateWindow)               \
    X(SetWindowTitle)             \
    X(DestroyWindow)              \
    X(CreateRenderer)             \
    X(DestroyRenderer)            \
    X(CreateTexture)              \
    X(DestroyTexture)             \
    X(UpdateTexture)              \
    X(RenderSetLogicalSize)       \
    X(GetRendererOutputSize)      \
    X(SetRenderDrawColor)         \
    X(RenderClear)                \
    X(RenderCopy)                 \
    X(RenderPresent)              \
    X(PollEvent)                  \
    X(OpenAudioDevice)            \
    X(CloseAudioDevice)           \
    X(PauseAudioDevice)           \
    X(QueueAudio)                 \
    X(ClearQueuedAudio)           \
    X(GetQueuedAudioSize)

struct SdlApi {
#define WINLAYER_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    WINLAYER_SDL_FUNCTIONS(WINLAYER_SDL_MEMBER)
#undef WINLAYER_SDL_MEMBER
};

// Loads SDL2 the first time it is called; null, with the reason in *why, when the
// library is missing or lacks a function. Later calls answer the same. SDL is told to
// leave the signals alone: the host's own handlers end the program (host/stop.cpp).
const SdlApi *LoadSdl(std::string *why);
// SDL2 when an earlier LoadSdl() loaded it, else null; never loads.
const SdlApi *LoadedSdl();

}  // namespace winlayer::host
