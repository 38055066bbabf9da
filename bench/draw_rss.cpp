// Peak resident size of one DrawDibStretched of a tiny file that claims a large image,
// into a 1024 x 768 memory DC: RLE8, RLE4 and 24-bit files of a few hundred bytes
// claiming 8192 x 8192 and more, drawn at zoom -3, -1000, fitted to the canvas, or
// onto its top row (every source row combined into one), in a stretch mode (the default
// BLACKONWHITE, or the one named).
// Usage: draw_rss list | draw_rss <case> <draw-3|draw-1000|draw-fit|draw-row> [mode]
// mode: blackonwhite, whiteonblack, coloroncolor, halftone
#include "canvas_draw.h"
#include "dib.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Claim {
    const char *form;  // rle8, rle4, rgb24
    int width, height;
};

constexpr Claim kClaims[] = {
    {"rle8", 8192, 8192},  {"rle4", 8192, 8192},   {"rgb24", 8192, 8192},  {"rle8", 65535, 1024},
    {"rle4", 1024, 65535}, {"rgb24", 65535, 1024}, {"rgb24", 1024, 65535}, {"rle8", 65535, 65535},
};

void Put16(std::vector<unsigned char> *out, unsigned v) {
    out->push_back(static_cast<unsigned char>(v));
    out->push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char> *out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A file whose bits are a few runs (RLE) or nothing at all (24-bit: the loader zeroes
// what the file does not hold).
std::vector<unsigned char> MakeFile(const Claim &c) {
    const bool rgb = std::strcmp(c.form, "rgb24") == 0;
    const bool rle4 = std::strcmp(c.form, "rle4") == 0;
    std::vector<unsigned char> bits;
    if (!rgb) {
        // Runs of 255 on the first rows, a delta up the image, a few more, then the end.
        for (int row = 0; row < 64; ++row) {
            for (int k = 0; k < 4; ++k) bits.push_back(255), bits.push_back(static_cast<unsigned char>(row + k));
            bits.push_back(0), bits.push_back(0);
        }
        for (int k = 0; k < 40; ++k) bits.push_back(0), bits.push_back(2), bits.push_back(200), bits.push_back(200);
        bits.push_back(0), bits.push_back(1);
    }
    const unsigned colors = rgb ? 0 : (rle4 ? 16 : 256);
    const unsigned offset = 14 + 40 + 4 * colors;
    std::vector<unsigned char> file;
    file.push_back('B'), file.push_back('M');
    Put32(&file, offset + static_cast<unsigned>(bits.size()));
    Put32(&file, 0);
    Put32(&file, offset);
    Put32(&file, 40);
    Put32(&file, static_cast<unsigned>(c.width));
    Put32(&file, static_cast<unsigned>(c.height));
    Put16(&file, 1);
    Put16(&file, rgb ? 24 : (rle4 ? 4 : 8));
    Put32(&file, rgb ? BI_RGB : (rle4 ? BI_RLE4 : BI_RLE8));
    Put32(&file, static_cast<unsigned>(bits.size()));
    Put32(&file, 0), Put32(&file, 0), Put32(&file, 0), Put32(&file, 0);
    for (unsigned i = 0; i < colors; ++i) Put32(&file, (i * 0x010305u) & 0xFFFFFF);
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

}  // namespace

int main(int argc, char **argv) {
    const size_t count = sizeof kClaims / sizeof kClaims[0];
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (size_t i = 0; i < count; ++i)
            std::printf("%zu\t%s %dx%d (%zu bytes)\n", i, kClaims[i].form, kClaims[i].width, kClaims[i].height,
                        MakeFile(kClaims[i]).size());
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: draw_rss list | draw_rss <case> <draw-3|draw-1000|draw-fit|draw-row> [mode]\n");
        return 2;
    }
    int mode = BLACKONWHITE;
    if (argc == 4) {
        const std::string name = argv[3];
        mode = name == "blackonwhite"   ? BLACKONWHITE
               : name == "whiteonblack" ? WHITEONBLACK
               : name == "coloroncolor" ? COLORONCOLOR
               : name == "halftone"     ? HALFTONE
                                        : 0;
        if (mode == 0) return 2;
    }
    const size_t index = std::strtoul(argv[1], nullptr, 10);
    const std::string operation = argv[2];
    if (index >= count) return 2;
    const std::string path = "/tmp/draw-rss-" + std::to_string(getpid()) + ".bmp";
    const std::vector<unsigned char> bytes = MakeFile(kClaims[index]);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return 2;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    const long before = bench::PeakResidentKb();
    PackedDib dib = LoadDibFile(path.c_str());
    std::remove(path.c_str());
    bool result = false;
    if (dib != NULL) {
        if (operation == "draw-3")
            result = bench::DrawOnCanvas(dib, -3, -3, mode);
        else if (operation == "draw-1000")
            result = bench::DrawOnCanvas(dib, -1000, -1000, mode);
        else if (operation == "draw-fit")
            result = bench::DrawOnCanvas(dib, 1024, 768, mode);
        else if (operation == "draw-row")
            result = bench::DrawOnCanvas(dib, 1024, 1, mode);
        else
            return 2;
        GlobalFree(dib);
    }
    std::printf("%ld\t%ld\t%s\n", bench::PeakResidentKb(), before,
                dib == NULL ? "not loaded"
                : result    ? "ok"
                            : "refused");
    return 0;
}
