// The session's one screen: a 32-bit surface that window device contexts draw into
// and the host presents or captures.
#include "common/internal.h"

#include <png.h>

#include <cstdio>

namespace winlayer {

Surface &Screen() {
    static Surface screen = [] {
        Surface s;
        s.Resize(1024, 768);
        return s;
    }();
    return screen;
}

void SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    Screen().Resize(width, height);
}

int ScreenWidth() { return Screen().width; }
int ScreenHeight() { return Screen().height; }

uint32_t ScreenPixel(int x, int y) {
    const Surface &s = Screen();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.Row(y)[x];
}

bool WriteScreenPng(const std::string &path) {
    const Surface &s = Screen();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
        const uint32_t *src = s.Row(y);
        for (int x = 0; x < s.width; ++x) {
            row[3 * x + 0] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace winlayer
