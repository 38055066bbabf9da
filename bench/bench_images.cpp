// The benchmark's test images: a repeatable picture, its BMP file forms and a small
// BI_RLE8 encoder of our own (the layer's encoder is not the thing measured).
#include "bench_images.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

void Put16(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A cheap repeatable hash for the detail areas.
uint32_t Mix(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// Flat bands (runs of 8 to 64 pixels) with every fourth 64-pixel tile in detail.
uint8_t PictureIndex(int x, int y) {
    const int tile = (x >> 6) + (y >> 6);
    if (tile % 4 == 3) return static_cast<uint8_t>(Mix(x, y));
    const int band = x >> (3 + (y >> 6) % 4);
    return static_cast<uint8_t>(band * 7 + (y >> 4));
}

size_t RunAt(const uint8_t *row, size_t i, size_t width) {
    size_t n = 1;
    while (i + n < width && n < 255 && row[i + n] == row[i]) ++n;
    return n;
}

}  // namespace

const std::vector<ImageShape> &StandardImages() {
    static const std::vector<ImageShape> images = {
        {"rgb24_8192.bmp", 8192, 8192, 24, false},
        {"pal8_4096.bmp", 4096, 4096, 8, false},
        {"rle8_4096.bmp", 4096, 4096, 8, true},
    };
    return images;
}

std::vector<uint8_t> PictureIndices(const ImageShape &shape) {
    std::vector<uint8_t> indices(static_cast<size_t>(shape.width) * shape.height);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) indices[static_cast<size_t>(y) * shape.width + x] = PictureIndex(x, y);
    return indices;
}

std::vector<uint8_t> EncodeRle8(const std::vector<uint8_t> &indices, int width, int height) {
    std::vector<uint8_t> out;
    const size_t w = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = indices.data() + static_cast<size_t>(y) * w;
        size_t i = 0;
        while (i < w) {
            const size_t run = RunAt(row, i, w);
            if (run >= 2) {
                out.insert(out.end(), {static_cast<uint8_t>(run), row[i]});
                i += run;
                continue;
            }
            size_t end = i;
            while (end < w && end - i < 255 && RunAt(row, end, w) < 3) ++end;
            const size_t n = end - i;
            if (n < 3) {  // absolute runs start at 3: 1 and 2 are escapes
                out.insert(out.end(), {1, row[i]});
                ++i;
                continue;
            }
            out.insert(out.end(), {0, static_cast<uint8_t>(n)});
            out.insert(out.end(), row + i, row + end);
            if (n % 2) out.push_back(0);
            i = end;
        }
        out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    return out;
}

std::vector<uint8_t> BuildBmp(const ImageShape &shape) {
    const uint32_t colors = shape.bit_count == 8 ? 256 : 0;
    const size_t stride = (static_cast<size_t>(shape.width) * shape.bit_count + 31) / 32 * 4;
    std::vector<uint8_t> bits;
    if (shape.rle) {
        bits = EncodeRle8(PictureIndices(shape), shape.width, shape.height);
    } else if (shape.bit_count == 8) {
        bits.resize(stride * shape.height);
        const std::vector<uint8_t> indices = PictureIndices(shape);
        for (int y = 0; y < shape.height; ++y)
            std::memcpy(bits.data() + y * stride, indices.data() + static_cast<size_t>(y) * shape.width, shape.width);
    } else {
        bits.resize(stride * shape.height);
        for (int y = 0; y < shape.height; ++y) {
            uint8_t *row = bits.data() + y * stride;
            for (int x = 0; x < shape.width; ++x) {
                const uint8_t i = PictureIndex(x, y);
                row[3 * x] = i, row[3 * x + 1] = static_cast<uint8_t>(x >> 5),
                        row[3 * x + 2] = static_cast<uint8_t>(y >> 5);
            }
        }
    }
    const size_t offset = 14 + 40 + 4 * colors;
    std::vector<uint8_t> file(offset + bits.size(), 0);
    file[0] = 'B', file[1] = 'M';
    Put32(file, 2, static_cast<uint32_t>(file.size()));
    Put32(file, 10, static_cast<uint32_t>(offset));
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<uint32_t>(shape.width));
    Put32(file, 22, static_cast<uint32_t>(shape.height));
    Put16(file, 26, 1);
    Put16(file, 28, static_cast<uint32_t>(shape.bit_count));
    Put32(file, 30, shape.rle ? 1u : 0u);  // BI_RLE8 : BI_RGB
    Put32(file, 34, static_cast<uint32_t>(bits.size()));
    Put32(file, 46, colors);
    for (uint32_t c = 0; c < colors; ++c) {  // a 3-3-2 cube: every index its own colour
        const size_t at = 54 + 4 * c;
        file[at] = static_cast<uint8_t>((c & 3) << 6), file[at + 1] = static_cast<uint8_t>(((c >> 2) & 7) << 5),
        file[at + 2] = static_cast<uint8_t>(((c >> 5) & 7) << 5);
    }
    std::memcpy(file.data() + offset, bits.data(), bits.size());
    return file;
}

bool WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    return close(fd) == 0 && done == bytes.size();
}

std::string WriteStandardImages() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/splash-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return "";
    const std::string dir = name.data();
    for (const ImageShape &shape : StandardImages()) {
        if (!WriteFileBytes(dir + "/" + shape.name, BuildBmp(shape))) {
            RemoveStandardImages(dir);
            return "";
        }
    }
    return dir;
}

void RemoveStandardImages(const std::string &dir) {
    if (dir.empty()) return;
    for (const ImageShape &shape : StandardImages()) unlink((dir + "/" + shape.name).c_str());
    unlink((dir + "/saved.bmp").c_str());
    rmdir(dir.c_str());
}

}  // namespace bench
