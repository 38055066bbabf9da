// Writes one large photograph-like image for the converter's size tests and the README's
// table of conversion time and memory: big_picture png|gray|rgba16|jpeg|webp WIDTH HEIGHT OUT.
// PNG is streamed with zlib; JPEG and WebP are encoded by ImageMagick from such a PNG.
#include <Magick++.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures.h"

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: big_picture png|gray|rgba16|jpeg|webp WIDTH HEIGHT OUT\n");
        return 2;
    }
    const std::string kind = argv[1], out = argv[4];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (kind == "png" || kind == "gray") return fixtures::WriteLargePng(out, width, height, kind == "gray") ? 0 : 1;
    if (kind == "rgba16") return fixtures::WriteLargeRgba16Png(out, width, height) ? 0 : 1;
    const std::string png = out + ".source.png";
    if (!fixtures::WriteLargePng(png, width, height, false)) return 1;
    Magick::InitializeMagick(nullptr);
    // The encoder's pixel cache spills to disk beside the output.
    Magick::ResourceLimits::disk(8ull << 30);
    std::string folder = out.substr(0, out.find_last_of('/') + 1);
    setenv("MAGICK_TEMPORARY_PATH", folder.empty() ? "." : folder.c_str(), 1);
    try {
        Magick::Image image(png);
        image.quality(90);
        image.magick(kind == "jpeg" ? "JPEG" : "WEBP");
        image.write(out);
    } catch (const Magick::Exception &e) {
        std::fprintf(stderr, "big_picture: %s\n", e.what());
        std::remove(png.c_str());
        return 1;
    }
    std::remove(png.c_str());
    return 0;
}
