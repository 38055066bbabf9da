// Runs BMP images and seeded pairs of input and operation through the toolkit and the
// platform and prints one line per pair: a digest of what the operation produced, or
// "fail". Built for both targets; the comparison of the two outputs (dibdiff_test.py)
// shows where the layer and the platform part. Usage: see kUsage; the generated and
// hostile images are written into WORK_DIR first.
#include "bmp_fixture.h"
#include "dib.h"
#include "dibdiff.h"
#include "hostile_cases.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace dibdiff {

HDC g_screen;
bool g_dump = false;
std::string g_work;

namespace {

uint64_t Fnv1a(uint64_t h, const uint8_t *p, size_t size) {
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
constexpr uint64_t kFnvBasis = 14695981039346656037ull;

}  // namespace

std::string Digest(const void *data, size_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    if (g_dump && size <= 8192) {
        std::string hex = std::to_string(size) + ":";
        char byte[4];
        for (size_t i = 0; i < size; ++i) {
            std::snprintf(byte, sizeof byte, "%02x", p[i]);
            hex += byte;
        }
        return hex;
    }
    const uint64_t h = Fnv1a(kFnvBasis, p, size);
    char text[40];
    std::snprintf(text, sizeof text, "%zu:%016llx", size, static_cast<unsigned long long>(h));
    return text;
}

std::string BlockDigest(HGLOBAL block) {
    if (!block) return "fail";
    const void *p = GlobalLock(block);
    if (!p) return "fail";
    std::string digest = Digest(p, GlobalSize(block));
    GlobalUnlock(block);
    return digest;
}

void Line(const std::string &image, const std::string &operation, const std::string &result) {
    std::printf("%s %s %s\n", image.c_str(), operation.c_str(), result.c_str());
}

std::string Pixels32(HBITMAP bitmap) {
    BITMAP info;
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return "fail";
    if (static_cast<long long>(info.bmWidth) * info.bmHeight > 16 * 1024 * 1024) return "too-large";
    BITMAPINFOHEADER header{sizeof header, info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight * 4);
    const int lines = GetDIBits(g_screen, bitmap, 0, info.bmHeight, pixels.data(),
                                reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS);
    if (lines != info.bmHeight) return "fail lines=" + std::to_string(lines);
    return std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight) + " " +
           Digest(pixels.data(), pixels.size());
}

}  // namespace dibdiff

namespace {

using namespace dibdiff;

struct Sample {
    std::string name;
    std::vector<uint8_t> bytes;
};

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The digest of a file, read in pieces: a saved image may be larger than the address
// space of a 32-bit program can hold twice.
std::string FileDigest(const std::string &path) {
    constexpr uint64_t kBasis = 14695981039346656037ull;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return "fail";
    uint8_t buffer[65536];
    uint64_t h = kBasis;
    size_t total = 0;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0; total += n)
        for (size_t i = 0; i < n; ++i) h = (h ^ buffer[i]) * 1099511628211ull;
    std::fclose(f);
    char text[40];
    std::snprintf(text, sizeof text, "%zu:%016llx", total, static_cast<unsigned long long>(h));
    return text;
}

// ---- the generated images --------------------------------------------------------------

constexpr LONG kWidth = 5, kHeight = 3;  // an odd width, so that rows carry padding

struct MaskSet {
    const char *name;
    DWORD red, green, blue, alpha;
};

// Masks of 16-bit images: the usual ones, and channels of odd widths, without bits or
// with an alpha bit beside them.
const MaskSet kMasks16[] = {
    {"555", 0x7C00, 0x03E0, 0x001F, 0},      {"565", 0xF800, 0x07E0, 0x001F, 0},
    {"444", 0x0F00, 0x00F0, 0x000F, 0xF000}, {"1555", 0x7C00, 0x03E0, 0x001F, 0x8000},
    {"3-3-2", 0x00E0, 0x001C, 0x0003, 0},    {"10-5-1", 0xFFC0, 0x003E, 0x0001, 0},
    {"no-green", 0xF800, 0, 0x001F, 0},
};
const MaskSet kMasks32[] = {
    {"8888", 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {"888", 0xFF0000, 0xFF00, 0xFF, 0},
    {"bgr", 0xFF, 0xFF00, 0xFF0000, 0},           {"10-10-10", 0x3FF00000, 0xFFC00, 0x3FF, 0},
    {"high-red", 0xFF000000, 0xFF00, 0xFF, 0},    {"no-blue", 0xFF0000, 0xFF00, 0, 0},
};

// A valid RLE stream for the generated size: runs and absolute runs, a delta, rows
// ended, the image ended.
std::vector<uint8_t> RleStream(bool four) {
    // Row 0: a run, an absolute run of 3 (padded to a word); row 1: a run; then a delta
    // of two pixels into row 2, one pixel, the end.
    if (four) return {3, 0x12, 0, 3, 0x34, 0x10, 0, 0, 5, 0x34, 0, 0, 0, 2, 2, 0, 1, 0x12, 0, 1};
    return {3, 1, 0, 3, 2, 1, 2, 0, 0, 0, 5, 2, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1};
}

// An image in every header size the platform knows of or might meet, bit count,
// compression, mask set and orientation.
std::vector<Sample> Generated() {
    std::vector<Sample> samples;
    const DWORD sizes[] = {12, 40, 52, 56, 64, 66, 108, 124};
    const WORD counts[] = {1, 4, 8, 16, 24, 32};
    for (DWORD size : sizes) {
        for (WORD bits : counts) {
            std::vector<std::pair<DWORD, const MaskSet *>> forms = {{BI_RGB, nullptr}};
            if (bits == 8) forms.push_back({BI_RLE8, nullptr});
            if (bits == 4) forms.push_back({BI_RLE4, nullptr});
            if (bits == 16 && size != 12)
                for (const MaskSet &m : kMasks16) forms.push_back({BI_BITFIELDS, &m});
            if (bits == 32 && size != 12)
                for (const MaskSet &m : kMasks32) forms.push_back({BI_BITFIELDS, &m});
            for (const auto &[compression, masks] : forms) {
                for (bool top_down : {false, true}) {
                    if (size == 12 && top_down) continue;  // a core header's height is unsigned
                    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
                    bmp::Image image = bmp::Info(kWidth, top_down ? -kHeight : kHeight, bits, compression);
                    image.info.biSize = size;
                    const size_t stride = ((kWidth * bits + 31) / 32) * 4;
                    image.bits =
                        rle ? RleStream(bits == 4) : bmp::Pattern(stride * kHeight, static_cast<uint8_t>(bits + size));
                    image.info.biSizeImage = static_cast<DWORD>(image.bits.size());
                    if (bits <= 8) image.table = bmp::Table(size_t{1} << bits);
                    if (size == 12 && bits <= 8) {
                        // RGBTRIPLEs: every fourth byte of the quads dropped.
                        std::vector<uint8_t> triples;
                        for (size_t i = 0; i < image.table.size(); i += 4)
                            triples.insert(triples.end(), image.table.begin() + i, image.table.begin() + i + 3);
                        image.table = triples;
                    }
                    std::vector<uint8_t> header;
                    if (size == 12) {
                        header = bmp::CoreHeader(kWidth, kHeight, bits);
                    } else {
                        if (size > 40) image.extraHeader.assign(size - 40, 0);
                        if (masks) {
                            const std::vector<uint8_t> m =
                                bmp::Bytes32({masks->red, masks->green, masks->blue, masks->alpha});
                            if (size == 40)
                                image.masks.assign(m.begin(), m.begin() + 12);
                            else
                                std::copy(m.begin(), m.begin() + std::min<size_t>(16, size - 40),
                                          image.extraHeader.begin());
                        }
                    }
                    std::string name = "gen-h" + std::to_string(size) + "-b" + std::to_string(bits) + "-" +
                                       (compression == BI_RGB    ? "rgb"
                                        : compression == BI_RLE8 ? "rle8"
                                        : compression == BI_RLE4 ? "rle4"
                                                                 : "bf") +
                                       (masks ? std::string("-") + masks->name : "") + (top_down ? "-topdown" : "");
                    samples.push_back({name, bmp::Bytes(image, size == 12 ? &header : nullptr)});
                }
            }
        }
    }
    // Plane counts other than 1, and colour counts the table does not match.
    for (WORD planes : {0, 2}) {
        bmp::Image image = bmp::Info(kWidth, kHeight, 8);
        image.info.biPlanes = planes;
        image.table = bmp::Table(256);
        image.bits = bmp::Pattern(8 * kHeight, 3);
        samples.push_back({"gen-h40-b8-planes" + std::to_string(planes), bmp::Bytes(image)});
    }
    for (DWORD used : {2u, 17u}) {
        bmp::Image image = bmp::Info(kWidth, kHeight, 4);
        image.info.biClrUsed = used;
        image.table = bmp::Table(used);
        image.bits = bmp::Pattern(4 * kHeight, 4);
        samples.push_back({"gen-h40-b4-clrused" + std::to_string(used), bmp::Bytes(image)});
    }
    return samples;
}

// ---- the operations -------------------------------------------------------------------

struct Draw {
    const char *name;
    int x, y, width, height, src_x, src_y, src_width, src_height;
    int mode;  // the stretch mode of the memory DC
};

// Whole image, zoomed, mirrored each way, a mirrored source running past the image's
// right edge, a partial source, a mirrored source, shrunk.
const Draw kDraws[] = {
    {"draw-whole", 1, 1, 0, 0, 0, 0, -1, -1, BLACKONWHITE},
    {"draw-zoom3", 0, 0, -3, -3, 0, 0, -1, -1, BLACKONWHITE},
    {"draw-mirror-x", 30, 2, -17, 11, 0, 0, -1, -1, COLORONCOLOR},
    {"draw-mirror-y", 2, 30, 17, -11, 0, 0, -1, -1, COLORONCOLOR},
    {"draw-mirror-past", 30, 2, -17, 11, 0, 0, kWidth + 2, kHeight, COLORONCOLOR},
    {"draw-partial", 3, 4, 20, 13, 1, 1, 3, 2, COLORONCOLOR},
    {"draw-src-mirrored", 0, 0, 23, 9, kWidth - 1, 0, -kWidth, kHeight, COLORONCOLOR},
    {"draw-shrink", 2, 2, 3, 2, 0, 0, -1, -1, BLACKONWHITE},
    {"draw-shrink-cc", 2, 2, 3, 2, 0, 0, kWidth, kHeight, COLORONCOLOR},
};

void RunDraws(const std::string &name, PackedDib dib) {
    const BITMAPINFOHEADER *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
    const LONG width = header ? header->biWidth : 0, height = header ? header->biHeight : 0;
    if (header) GlobalUnlock(dib);
    HDC dc = CreateCompatibleDC(g_screen);
    HBITMAP canvas = CreateCompatibleBitmap(g_screen, 48, 40);
    HGDIOBJ old = SelectObject(dc, canvas);
    for (const Draw &d : kDraws) {
        PatBlt(dc, 0, 0, 48, 40, WHITENESS);
        SetStretchBltMode(dc, d.mode);
        // "whole" draws at the image's own size.
        const int w = d.width == 0 ? static_cast<int>(width) : d.width;
        const int h = d.height == 0 ? static_cast<int>(height < 0 ? -height : height) : d.height;
        const BOOL drawn = DrawDibStretched(dc, d.x, d.y, w, h, dib, NULL, d.src_x, d.src_y, d.src_width, d.src_height,
                                            SRCCOPY, DIB_RGB_COLORS);
        SelectObject(dc, old);
        Line(name, d.name, std::string(drawn ? "drawn " : "not-drawn ") + Pixels32(canvas));
        SelectObject(dc, canvas);
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

void RunImage(const std::string &name, const std::string &path, const std::string &work) {
    PackedDib dib = LoadDibFile(path.c_str());
    Line(name, "load", BlockDigest(dib));
    if (!dib) return;

    const std::string copy = work + "/saved.bmp";
    std::remove(copy.c_str());
    if (SaveDibFile(copy.c_str(), dib)) {
        PackedDib again = LoadDibFile(copy.c_str());
        Line(name, "save", FileDigest(copy) + " reload " + BlockDigest(again));
        if (again) GlobalFree(again);
    } else {
        Line(name, "save", "fail");
    }

    HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    Line(name, "ddb32", bitmap ? Pixels32(bitmap) : "fail");
    if (bitmap) {
        const struct {
            const char *name;
            DWORD compression;
            WORD bits;
        } captures[] = {{"capture1", BI_RGB, 1},   {"capture4", BI_RGB, 4},      {"capture8", BI_RGB, 8},
                        {"capture24", BI_RGB, 24}, {"capture-rle8", BI_RLE8, 8}, {"capture-rle4", BI_RLE4, 4}};
        for (const auto &c : captures) {
            PackedDib captured = DibFromDdb(bitmap, c.compression, c.bits, NULL, DIB_RGB_COLORS);
            Line(name, c.name, BlockDigest(captured));
            if (captured) GlobalFree(captured);
        }
        DeleteObject(bitmap);
    }
    RunDraws(name, dib);
    GlobalFree(dib);
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char kUsage[] =
    "usage: dibdiff [--dump] [--seeds S1,S2,... [--pairs N] [--answers N] [--calls N] | --pair SEED.INDEX "
    "[--describe]]\n"
    "               [--no-images] WORK_DIR [BMP_FILE...]\n"
    "  --seeds      run N seeded pairs (default 5000) for each seed after the images\n"
    "  --answers    then N pairs of the answer families (default 1000), numbered from 1000000\n"
    "  --calls      then N pairs of the window, message, file, resource and system families\n"
    "               (default 100), numbered from 3000000\n"
    "  --pair       run the one pair SEED.INDEX (implies --no-images)\n"
    "  --describe   print the pair's inputs and call, as '#' lines, before its line\n"
    "  --no-images  leave out the generated, hostile and given images\n";

// A decimal number of up to 64 bits, wholly read.
bool ParseNumber(const std::string &text, uint64_t *value) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = v;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    GenOptions gen;
    gen.pairs = 5000;
    gen.answers = 1000;
    gen.calls = 100;
    bool images_too = true;
    int first = 1;
    for (; first < argc && std::string(argv[first]).rfind("--", 0) == 0; ++first) {
        const std::string option = argv[first];
        const bool has_value = first + 1 < argc;
        uint64_t v = 0;
        if (option == "--dump") {
            g_dump = true;
        } else if (option == "--describe") {
            gen.describe = true;
        } else if (option == "--no-images") {
            images_too = false;
        } else if (option == "--seeds" && has_value) {
            const std::string list = argv[++first];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                if (!ParseNumber(list.substr(at, comma - at), &v)) return std::fprintf(stderr, "%s", kUsage), 2;
                gen.seeds.push_back(v);
                at = comma + 1;
            }
        } else if (option == "--pairs" && has_value && ParseNumber(argv[first + 1], &v) && v <= 0xFFFFFFFFu) {
            gen.pairs = static_cast<uint32_t>(v), ++first;
        } else if (option == "--answers" && has_value && ParseNumber(argv[first + 1], &v) && v <= 1000000u) {
            gen.answers = static_cast<uint32_t>(v), ++first;
        } else if (option == "--calls" && has_value && ParseNumber(argv[first + 1], &v) && v <= 1000000u) {
            gen.calls = static_cast<uint32_t>(v), ++first;
        } else if (option == "--pair" && has_value) {
            const std::string text = argv[++first];
            const size_t dot = text.find('.');
            uint64_t index = 0;
            if (dot == std::string::npos || !ParseNumber(text.substr(0, dot), &v) ||
                !ParseNumber(text.substr(dot + 1), &index) || index > 0xFFFFFFFFu)
                return std::fprintf(stderr, "%s", kUsage), 2;
            gen.seeds = {v}, gen.one = true, gen.index = static_cast<uint32_t>(index), images_too = false;
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (argc <= first) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const std::string work = argv[first];
    g_work = work;
    g_screen = GetDC(NULL);
    std::vector<std::pair<std::string, std::string>> images;  // name, path
    std::vector<Sample> samples = images_too ? Generated() : std::vector<Sample>{};
    int n = 0;
    if (images_too) {
        for (const hostile::Hostile &h : hostile::Cases()) {
            std::string name = "hostile-" + std::to_string(++n) + "-" + h.name;
            for (char &c : name)
                if (c == ' ' || c == '^') c = '-';
            samples.push_back({name, h.bytes});
        }
    }
    for (const Sample &s : samples) {
        const std::string path = work + "/" + s.name + ".bmp";
        if (!WriteFile(path, s.bytes)) {
            std::fprintf(stderr, "dibdiff: cannot write %s\n", path.c_str());
            return 1;
        }
        images.push_back({s.name, path});
    }
    if (images_too)
        for (int i = first + 1; i < argc; ++i) images.push_back({"corpus-" + BaseName(argv[i]), argv[i]});
    for (const auto &[name, path] : images) {
        RunImage(name, path, work);
        std::fflush(stdout);
    }
    if (!gen.seeds.empty()) RunGenerated(gen);
    ReleaseDC(NULL, g_screen);
    return 0;
}
