// The SDL2 peer as a command: loads a BMP file with SDL_LoadBMP and, with --decode,
// converts the surface to 32-bit XRGB pixels (the form our device bitmaps hold).
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    bool decode = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--decode") == 0)
            decode = true;
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: sdl_load [--decode] FILE.bmp\n");
        return 2;
    }
    SDL_Surface *surface = SDL_LoadBMP(path);
    if (!surface) {
        std::fprintf(stderr, "sdl_load: %s\n", SDL_GetError());
        return 1;
    }
    if (decode) {
        SDL_Surface *pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
        if (!pixels) {
            std::fprintf(stderr, "sdl_load: %s\n", SDL_GetError());
            return 1;
        }
        SDL_FreeSurface(pixels);
    }
    SDL_FreeSurface(surface);
    return 0;
}
