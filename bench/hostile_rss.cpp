// Peak resident size of one operation on one hostile image, of the test table or a tiny
// file claiming a large image, for bench/hostile_rss.sh: the image is written to a file,
// loaded with LoadDibFile, then saved, decoded to a device bitmap or drawn at a zoom
// into a screen-sized memory DC.
// Usage: hostile_rss list | hostile_rss <case> <load|save|decode|draw-3|draw-1000>
#include "canvas_draw.h"
#include "dib.h"
#include "hostile_cases.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Tiny files claiming large images, RLE and uncompressed: what an operation costs when
// the header, not the file, sets the size.
hostile::Hostile Claiming(const std::string &name, LONG width, LONG height, WORD bits, DWORD compression,
                          std::vector<uint8_t> stream) {
    bmp::Image image = bmp::Info(width, height, bits, compression);
    if (bits <= 8) image.table = bmp::Table(size_t{1} << bits);
    if (compression == BI_BITFIELDS) image.masks = bmp::Bytes32({0xF800, 0x07E0, 0x001F});
    image.info.biSizeImage = static_cast<DWORD>(stream.size());
    image.bits = std::move(stream);
    std::vector<uint8_t> bytes = bmp::Bytes(image);
    return hostile::Hostile{name + " (" + std::to_string(bytes.size()) + " bytes)", std::move(bytes), hostile::Null,
                            hostile::Null};
}

std::vector<hostile::Hostile> LargeClaims() {
    const std::vector<uint8_t> end = {0, 1};  // end of bitmap at once
    // A run, a delta far into the image, another run, then the end.
    const std::vector<uint8_t> sparse = {255, 7, 0, 2, 200, 200, 255, 9, 0, 0, 0, 1};
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    return {
        Claiming("RLE8 claiming 8192 x 8192, end of bitmap", 8192, 8192, 8, BI_RLE8, end),
        Claiming("RLE8 claiming 8192 x 8192, runs and a delta", 8192, 8192, 8, BI_RLE8, sparse),
        Claiming("RLE4 claiming 8192 x 8192, runs and a delta", 8192, 8192, 4, BI_RLE4, sparse),
        Claiming("RLE8 claiming 65536 x 1024, runs and a delta", 65536, 1024, 8, BI_RLE8, sparse),
        Claiming("RLE8 claiming 1 x 67108864, end of bitmap", 1, 1 << 26, 8, BI_RLE8, end),
        Claiming("24-bit claiming 8192 x 8192", 8192, 8192, 24, BI_RGB, four),
        Claiming("24-bit claiming 8192 x -8192 (top-down)", 8192, -8192, 24, BI_RGB, four),
        Claiming("24-bit claiming 16384 x 4096", 16384, 4096, 24, BI_RGB, four),
        Claiming("32-bit claiming 8192 x 8192", 8192, 8192, 32, BI_RGB, four),
        Claiming("16-bit bitfields claiming 8192 x 8192", 8192, 8192, 16, BI_BITFIELDS, four),
        Claiming("8-bit claiming 8192 x 8192", 8192, 8192, 8, BI_RGB, four),
        Claiming("4-bit claiming 8192 x 8192", 8192, 8192, 4, BI_RGB, four),
        Claiming("1-bit claiming 8192 x 8192", 8192, 8192, 1, BI_RGB, four),
        Claiming("24-bit claiming 8192 x 8193 (past the pixel limit)", 8192, 8193, 24, BI_RGB, four),
        Claiming("RLE8 claiming 32768 x 32768 (past the pixel limit)", 32768, 32768, 8, BI_RLE8, end),
    };
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<hostile::Hostile> cases = hostile::Cases();
    for (hostile::Hostile &large : LargeClaims()) cases.push_back(std::move(large));
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (size_t i = 0; i < cases.size(); ++i) std::printf("%zu\t%s\n", i, cases[i].name.c_str());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostile_rss list | hostile_rss <case> <load|save|decode|draw-3|draw-1000>\n");
        return 2;
    }
    const size_t index = std::strtoul(argv[1], nullptr, 10);
    const std::string operation = argv[2];
    if (index >= cases.size()) return 2;

    const std::string in = "/tmp/hostile-rss-" + std::to_string(getpid()) + ".bmp";
    const std::string out = "/tmp/hostile-rss-" + std::to_string(getpid()) + "-saved.bmp";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f) return 2;
    std::fwrite(cases[index].bytes.data(), 1, cases[index].bytes.size(), f);
    std::fclose(f);

    const long before = bench::PeakResidentKb();
    long output_kb = 0;  // the device bitmap DdbFromDib made, which it must hold whole
    PackedDib dib = LoadDibFile(in.c_str());
    bool result = dib != NULL;
    if (dib != NULL) {
        if (operation == "save") {
            result = SaveDibFile(out.c_str(), dib) != FALSE;
        } else if (operation == "decode") {
            HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
            result = bitmap != NULL;
            BITMAP shape{};
            if (bitmap && GetObjectA(bitmap, sizeof shape, &shape))
                output_kb = static_cast<long>(int64_t{shape.bmWidthBytes} * shape.bmHeight / 1024);
            if (bitmap) DeleteObject(bitmap);
        } else if (operation == "draw-3") {
            result = bench::DrawOnCanvas(dib, -3, -3);
        } else if (operation == "draw-1000") {
            result = bench::DrawOnCanvas(dib, -1000, -1000);
        } else if (operation != "load") {
            return 2;
        }
        GlobalFree(dib);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::printf("%ld\t%ld\t%ld\t%s\n", bench::PeakResidentKb(), before, output_kb, result ? "ok" : "refused");
    return 0;
}
