// Loading SDL2 at run time: dlopen of its run-time library and one dlsym per function
// the host calls. The library stays loaded to the end of the process.
#include "host/sdl_api.h"

#include <dlfcn.h>

namespace winlayer::host {
namespace {

constexpr const char *kSdlLibrary = "libSDL2-2.0.so.0";

bool g_tried = false;
const SdlApi *g_sdl = nullptr;
std::string g_why;  // why loading failed

const SdlApi *Load() {
    void *library = dlopen(kSdlLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        g_why = std::string("cannot load ") + kSdlLibrary + ": " + (error ? error : "unknown error");
        return nullptr;
    }
    static SdlApi api;
    const char *missing = nullptr;
#define WINLAYER_SDL_RESOLVE(name)                                                 \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "SDL_" #name)); \
    if (!api.name && !missing) missing = "SDL_" #name;
    WINLAYER_SDL_FUNCTIONS(WINLAYER_SDL_RESOLVE)
#undef WINLAYER_SDL_RESOLVE
    if (missing) {
        g_why = std::string(kSdlLibrary) + " lacks " + missing;
        dlclose(library);
        api = SdlApi{};
        return nullptr;
    }
    // Otherwise SDL turns SIGINT and SIGTERM into a quit event, which the greeting,
    // blocked in its sound, would never read.
    api.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return &api;
}

}  // namespace

const SdlApi *LoadSdl(std::string *why) {
    if (!g_tried) {
        g_tried = true;
        g_sdl = Load();
    }
    if (!g_sdl && why) *why = g_why;
    return g_sdl;
}

const SdlApi *LoadedSdl() { return g_sdl; }

}  // namespace winlayer::host
