// The monitors of an X server that shows them as Xinerama heads of one screen: SDL 2.26
// reads displays from RandR alone, and a server without RandR (or whose RandR shows one
// output) has its monitors only as heads. libX11 and libXinerama are loaded at run time,
// as SDL itself is, and only when the SDL display asks.
#include "host/sdl_backend.h"

#include <dlfcn.h>

namespace winlayer::host::sdl {
namespace {

// The parts of Xlib and Xinerama this file calls, as the libraries define them.
struct XineramaScreenInfo {
    int screen_number;
    short x_org;
    short y_org;
    short width;
    short height;
};
using OpenDisplayFn = void *(*)(const char *);
using CloseDisplayFn = int (*)(void *);
using FreeFn = int (*)(void *);
using IsActiveFn = int (*)(void *);
using QueryScreensFn = XineramaScreenInfo *(*)(void *, int *);

}  // namespace

std::vector<SDL_Rect> XineramaHeads() {
    std::vector<SDL_Rect> heads;
    void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    void *xinerama = x11 ? dlopen("libXinerama.so.1", RTLD_LAZY | RTLD_LOCAL) : nullptr;
    if (!xinerama) {
        if (x11) dlclose(x11);
        return heads;
    }
    auto open = reinterpret_cast<OpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
    auto free = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
    auto active = reinterpret_cast<IsActiveFn>(dlsym(xinerama, "XineramaIsActive"));
    auto query = reinterpret_cast<QueryScreensFn>(dlsym(xinerama, "XineramaQueryScreens"));
    if (open && close && free && active && query) {
        if (void *display = open(nullptr)) {
            int count = 0;
            XineramaScreenInfo *info = active(display) ? query(display, &count) : nullptr;
            for (int i = 0; info && i < count; ++i)
                heads.push_back(SDL_Rect{info[i].x_org, info[i].y_org, info[i].width, info[i].height});
            if (info) free(info);
            close(display);
        }
    }
    dlclose(xinerama);
    dlclose(x11);
    return heads;
}

}  // namespace winlayer::host::sdl
