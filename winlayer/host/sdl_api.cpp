// Loading SDL2 at run time: dlopen of its run-time library and one dlsym per function
// the host calls. The library stays loaded to the end of the process.
#include "host/sdl_api.h"

#include <dlfcn.h>

#include <cstdio>

namespace winlayer::host {
namespace {

constexpr const char *kSdlLibrary = "libSDL2-2.0.so.0";

bool g_tried = false;
const SdlApi *g_sdl = nullptr;

const SdlApi *Load() {
    void *library = dlopen(kSdlLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "winlayer: cannot load %s (%s)\n", kSdlLibrary, dlerror());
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
        std::fprintf(stderr, "winlayer: %s lacks %s\n", kSdlLibrary, missing);
        dlclose(library);
        api = SdlApi{};
        return nullptr;
    }
    return &api;
}

}  // namespace

const SdlApi *LoadSdl() {
    if (!g_tried) {
        g_tried = true;
        g_sdl = Load();
    }
    return g_sdl;
}

const SdlApi *LoadedSdl() { return g_sdl; }

}  // namespace winlayer::host
