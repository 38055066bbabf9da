// DibFromDdb at every bit count and compression against its own 24-bit capture, each
// run interleaved in a new shuffled order every round, wall and CPU time side by side;
// and the plain nearest-colour search (every table entry, remembered for runs of one
// colour) over a band of the same bitmap, the way captures found entries before.
// Usage: capture_bench [--size N] [--rounds R] [--plain-rows M] [--image grey|colour|mono] [--seed S]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dib.h"
#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"
#include "winlayer.h"

namespace {

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Times {
    double wall_ms = 0, cpu_ms = 0;
};

Times Measure(const std::function<bool()> &run, bool *ok) {
    const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    *ok = run();
    return Times{(Seconds(CLOCK_MONOTONIC) - wall) * 1e3, (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1e3};
}

// A 24-bit packed DIB of the chosen picture, turned into a device bitmap.
HBITMAP MakeBitmap(int size, const std::string &image, uint32_t seed) {
    const size_t stride = (static_cast<size_t>(size) * 3 + 3) & ~size_t{3};
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + stride * size);
    if (!block) return NULL;
    auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
    *header = BITMAPINFOHEADER{40, size, size, 1, 24, BI_RGB, static_cast<DWORD>(stride * size), 0, 0, 0, 0};
    auto *bits = reinterpret_cast<uint8_t *>(header) + 40;
    std::mt19937 rng(seed);
    for (int y = 0; y < size; ++y) {
        uint8_t *row = bits + stride * y;
        for (int x = 0; x < size; ++x) {
            const uint32_t r = rng();
            const uint32_t rgb = image == "grey"   ? (r & 0xFF) * 0x010101
                                 : image == "mono" ? (r & 1 ? 0xFFFFFF : 0)
                                                   : r & 0xFFFFFF;
            row[3 * x] = static_cast<uint8_t>(rgb), row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8),
                    row[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    HBITMAP bitmap = DdbFromDib(block, NULL, DIB_RGB_COLORS);
    GlobalFree(block);
    return bitmap;
}

// The bitmap's top `rows` rows as 0x00RRGGBB pixels.
std::vector<uint32_t> ReadPixels(HBITMAP bitmap, int size, int rows) {
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    BITMAPINFOHEADER h{40, size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(NULL);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(size), px.data(), reinterpret_cast<BITMAPINFO *>(&h), DIB_RGB_COLORS);
    DeleteDC(dc);
    px.resize(static_cast<size_t>(size) * rows);
    return px;
}

// What a capture's encoder did before: the plain search for every change of colour.
bool PlainSearch(const std::vector<uint32_t> &px, int width, int bits, bool rle, std::vector<uint8_t> *out) {
    std::vector<uint32_t> table;
    if (bits == 1) table = winlayer::gdi::MonochromeTable();
    if (bits == 4) table = winlayer::gdi::VgaTable16();
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            table.push_back(winlayer::gdi::RgbFromQuad(winlayer::gdi::SystemColorTable256()[i]));
    std::vector<uint8_t> indices(px.size());
    uint32_t last = 0xFFFFFFFF;
    uint8_t index = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const uint32_t rgb = px[i] & 0xFFFFFF;
        if (rgb != last)
            last = rgb, index = static_cast<uint8_t>(
                            winlayer::gdi::NearestColor(table, bits == 8 ? winlayer::gdi::QuantizedColor(rgb) : rgb));
        indices[i] = index;
    }
    const int rows = static_cast<int>(px.size() / static_cast<size_t>(width));
    if (rle) {
        *out = winlayer::gdi::EncodeRle(indices, width, rows, bits);
        return !out->empty();
    }
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) & ~size_t{31}) / 8;
    out->assign(stride * rows, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const int per_byte = 8 / bits;
            (*out)[stride * (rows - 1 - y) + x / per_byte] |=
                static_cast<uint8_t>(indices[static_cast<size_t>(y) * width + x] << (8 - bits * (x % per_byte + 1)));
        }
    return true;
}

struct Op {
    std::string name;
    std::function<bool()> run;
    bool plain;  // measured on the band of plain rows
    std::vector<double> wall, cpu, ratio;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
    int size = 4096, rounds = 5, plain_rows = 128;
    uint32_t seed = 1;
    std::string image = "grey";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--size")
            size = std::atoi(argv[i + 1]);
        else if (flag == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (flag == "--plain-rows")
            plain_rows = std::atoi(argv[i + 1]);
        else if (flag == "--image")
            image = argv[i + 1];
        else if (flag == "--seed")
            seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (size <= 0 || rounds <= 0 || plain_rows <= 0 || (image != "grey" && image != "colour" && image != "mono"))
        return 2;
    plain_rows = std::min(plain_rows, size);
    HBITMAP bitmap = MakeBitmap(size, image, seed);
    if (!bitmap) return 1;
    const std::vector<uint32_t> band = ReadPixels(bitmap, size, plain_rows);

    std::vector<Op> ops;
    struct Form {
        const char *name;
        DWORD compression;
        WORD bits;
    };
    const Form forms[] = {{"rgb24", BI_RGB, 24}, {"rgb8", BI_RGB, 8},  {"rgb4", BI_RGB, 4},
                          {"rgb1", BI_RGB, 1},   {"rle8", BI_RLE8, 8}, {"rle4", BI_RLE4, 4}};
    for (const Form &f : forms) {
        ops.push_back(Op{f.name,
                         [bitmap, f] {
                             PackedDib dib = DibFromDdb(bitmap, f.compression, f.bits, NULL, DIB_RGB_COLORS);
                             if (dib) GlobalFree(dib);
                             winlayer::ClearCallLog();
                             return dib != NULL;
                         },
                         false,
                         {},
                         {},
                         {}});
        if (f.bits > 8) continue;
        ops.push_back(Op{std::string("plain-") + f.name,
                         [&band, size, f] {
                             std::vector<uint8_t> out;
                             return PlainSearch(band, size, f.bits, f.compression != BI_RGB, &out);
                         },
                         true,
                         {},
                         {},
                         {}});
    }

    std::mt19937 order_rng(seed);
    std::vector<size_t> order(ops.size());
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up and is not counted
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), order_rng);
        std::vector<Times> times(ops.size());
        for (size_t i : order) {
            bool ok = false;
            times[i] = Measure(ops[i].run, &ok);
            if (!ok) {
                std::fprintf(stderr, "%s failed\n", ops[i].name.c_str());
                return 1;
            }
        }
        if (round < 0) continue;
        for (size_t i = 0; i < ops.size(); ++i) {
            // Plain searches run on a band: scaled to the whole bitmap per pixel.
            const double scale = ops[i].plain ? static_cast<double>(size) / plain_rows : 1.0;
            ops[i].wall.push_back(times[i].wall_ms * scale);
            ops[i].cpu.push_back(times[i].cpu_ms * scale);
            ops[i].ratio.push_back(times[i].wall_ms * scale / times[0].wall_ms);
        }
    }
    std::printf("%d x %d %s, %d rounds (plain searches on %d rows, scaled to the whole bitmap)\n", size, size,
                image.c_str(), rounds, plain_rows);
    std::printf("%-12s %10s %10s %10s %10s %12s\n", "capture", "wall ms", "min", "max", "CPU ms", "x rgb24");
    for (const Op &op : ops)
        std::printf("%-12s %10.1f %10.1f %10.1f %10.1f %12.2f\n", op.name.c_str(), Median(op.wall),
                    *std::min_element(op.wall.begin(), op.wall.end()),
                    *std::max_element(op.wall.begin(), op.wall.end()), Median(op.cpu), Median(op.ratio));
    DeleteObject(bitmap);
    return 0;
}
