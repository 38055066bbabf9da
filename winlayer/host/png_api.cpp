// Loading libpng at run time: dlopen of the run-time library that matches the header the
// layer was built with, and one dlsym per function the captures call. The library stays
// loaded to the end of the process.
#include "host/png_api.h"

#include <dlfcn.h>

#define WINLAYER_PNG_TEXT(x) #x
#define WINLAYER_PNG_NUMBER(x) WINLAYER_PNG_TEXT(x)

namespace winlayer::host {
namespace {

constexpr const char *kPngLibrary =
    "libpng" WINLAYER_PNG_NUMBER(PNG_LIBPNG_VER_DLLNUM) ".so." WINLAYER_PNG_NUMBER(PNG_LIBPNG_VER_SONUM);

bool g_tried = false;
const PngApi *g_png = nullptr;
std::string g_why;  // why loading failed

const PngApi *Load() {
    void *library = dlopen(kPngLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        g_why = std::string("cannot load ") + kPngLibrary + ": " + (error ? error : "unknown error");
        return nullptr;
    }
    static PngApi api;
    const char *missing = nullptr;
#define WINLAYER_PNG_RESOLVE(name)                                                 \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "png_" #name)); \
    if (!api.name && !missing) missing = "png_" #name;
    WINLAYER_PNG_FUNCTIONS(WINLAYER_PNG_RESOLVE)
#undef WINLAYER_PNG_RESOLVE
    if (missing) {
        g_why = std::string(kPngLibrary) + " lacks " + missing;
        dlclose(library);
        api = PngApi{};
        return nullptr;
    }
    return &api;
}

}  // namespace

const PngApi *LoadPng(std::string *why) {
    if (!g_tried) {
        g_tried = true;
        g_png = Load();
    }
    if (!g_png && why) *why = g_why;
    return g_png;
}

}  // namespace winlayer::host
