// libpng as the screen captures reach it: loaded at run time, and only when a capture is
// written, so that a program that never captures does not map libpng and zlib at start.
// libpng's own header gives the types; nothing links against libpng.
#pragma once

#include <png.h>

#include <string>

namespace winlayer::host {

// Every libpng function the captures call, without its png_ prefix.
#define WINLAYER_PNG_FUNCTIONS(X) \
    X(create_write_struct)        \
    X(create_info_struct)         \
    X(destroy_write_struct)       \
    X(set_longjmp_fn)             \
    X(init_io)                    \
    X(set_IHDR)                   \
    X(write_info)                 \
    X(write_row)                  \
    X(write_end)

struct PngApi {
#define WINLAYER_PNG_MEMBER(name) decltype(&::png_##name) name = nullptr;
    WINLAYER_PNG_FUNCTIONS(WINLAYER_PNG_MEMBER)
#undef WINLAYER_PNG_MEMBER
};

// Loads libpng the first time it is called; null, with the reason in *why, when the
// library is missing or lacks a function. Later calls answer the same.
const PngApi *LoadPng(std::string *why);

}  // namespace winlayer::host
