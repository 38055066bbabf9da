// Test inputs made with ImageMagick and libsndfile; see fixtures.h.
#include <Magick++.h>

#include "fixtures.h"

#include <sndfile.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fixtures {

Magick::Image Photo(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            const double texture = 18 * std::sin(x * 0.37 + y * 0.11) * std::cos(y * 0.23 - x * 0.05);
            const double sun = 120 * std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.3) * (v - 0.3)) * 18);
            uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(std::clamp(40 + 150 * v + sun + texture, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(90 + 80 * u + sun * 0.7 - texture, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(200 - 150 * v + texture * 0.5, 0.0, 255.0));
        }
    }
    Magick::Image image(width, height, "RGB", Magick::CharPixel, rgb.data());
    return image;
}

Bytes Encode(Magick::Image image, const std::string &format) {
    Magick::Blob blob;
    image.magick(format);
    if (format == "JPEG" || format == "WEBP") image.quality(90);
    image.write(&blob);
    const uint8_t *p = static_cast<const uint8_t *>(blob.data());
    return Bytes(p, p + blob.length());
}

static void Put32Be(Bytes *b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

static void PngChunk(std::ofstream &out, const char *type, const Bytes &data) {
    Bytes chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    Bytes length;
    Put32Be(&length, static_cast<uint32_t>(data.size()));
    Bytes crc;
    Put32Be(&crc, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    for (const Bytes *b : {&length, &chunk, &crc})
        out.write(reinterpret_cast<const char *>(b->data()), static_cast<std::streamsize>(b->size()));
}

static bool WritePng(const std::string &path, int width, int height, int channels, bool wide);

bool WriteLargePng(const std::string &path, int width, int height, bool gray) {
    return WritePng(path, width, height, gray ? 1 : 3, false);
}

bool WriteLargeRgba16Png(const std::string &path, int width, int height) {
    return WritePng(path, width, height, 4, true);
}

static bool WritePng(const std::string &path, int width, int height, int channels, bool wide) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const char signature[] = "\x89PNG\r\n\x1a\n";
    out.write(signature, 8);
    Bytes header;
    Put32Be(&header, static_cast<uint32_t>(width));
    Put32Be(&header, static_cast<uint32_t>(height));
    const bool gray = channels == 1;
    const uint8_t colorType = channels == 1 ? 0 : channels == 3 ? 2 : 6;
    header.insert(header.end(), {static_cast<uint8_t>(wide ? 16 : 8), colorType, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    const int sampleBytes = wide ? 2 : 1;
    z_stream z = {};
    deflateInit(&z, 1);
    Bytes row(1 + static_cast<size_t>(width) * channels * sampleBytes), packed(1 << 20);
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) {
            row[0] = 0;  // no filter
            const double v = static_cast<double>(y) / height;
            for (int x = 0; x < width; ++x) {
                const double u = static_cast<double>(x) / width;
                // Texture at a few pixels' period, so that a shrunk image keeps some of it.
                const int texture = ((x * 7 + y * 3) % 23) - 11;
                const int r = static_cast<int>(40 + 150 * v) + texture, g = static_cast<int>(90 + 80 * u) - texture;
                const int b = static_cast<int>(200 - 150 * v) + texture / 2;
                uint8_t *p = &row[1 + static_cast<size_t>(x) * channels * sampleBytes];
                int samples[4] = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255),
                                  static_cast<int>(128 + 127 * u)};
                if (gray) samples[0] = std::clamp((r * 3 + g * 6 + b) / 10, 0, 255);
                for (int c = 0; c < channels; ++c) {
                    if (wide) {
                        p[2 * c] = static_cast<uint8_t>(samples[c]);
                        p[2 * c + 1] = static_cast<uint8_t>(x);  // the low byte varies too
                    } else {
                        p[c] = static_cast<uint8_t>(samples[c]);
                    }
                }
            }
            z.next_in = row.data();
            z.avail_in = static_cast<uInt>(row.size());
        }
        do {
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const size_t produced = packed.size() - z.avail_out;
            if (produced > 0) PngChunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + produced));
        } while (z.avail_out == 0 || (last && z.avail_in > 0));
    }
    deflateEnd(&z);
    PngChunk(out, "IEND", {});
    out.close();
    return static_cast<bool>(out);
}

Bytes WithCompressedText(const Bytes &png, int chunks, size_t bytesEach) {
    const std::vector<uint8_t> text(bytesEach, '0');
    uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, text.data(), static_cast<uLong>(text.size()), 9);
    Bytes chunk = {'z', 'T', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};  // keyword, its end, deflate
    chunk.insert(chunk.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    Bytes whole;
    Put32Be(&whole, static_cast<uint32_t>(chunk.size() - 4));
    whole.insert(whole.end(), chunk.begin(), chunk.end());
    Put32Be(&whole, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    const size_t afterHeader = 8 + 12 + 13;  // the signature and IHDR
    Bytes out(png.begin(), png.begin() + afterHeader);
    for (int i = 0; i < chunks; ++i) out.insert(out.end(), whole.begin(), whole.end());
    out.insert(out.end(), png.begin() + afterHeader, png.end());
    return out;
}

Bytes PngHeaderOnly(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes chunk = {'I', 'H', 'D', 'R'};
    Put32Be(&chunk, width);
    Put32Be(&chunk, height);
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Put32Be(&png, 13);
    png.insert(png.end(), chunk.begin(), chunk.end());
    Put32Be(&png, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    const Bytes end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

std::vector<short> Chord(int rate, int channels, double seconds) {
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<short> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::min(1.0, (seconds - t) * 8);
        for (int c = 0; c < channels; ++c) {
            const double s = std::sin(2 * M_PI * 440 * t) + 0.6 * std::sin(2 * M_PI * (554.37 + 105 * c) * t);
            samples[i * channels + c] = static_cast<short>(9000 * fade * s);
        }
    }
    return samples;
}

static void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
static void Put16(Bytes *b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
static void Tag(Bytes *b, const char *t) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(t[i]));
}

Bytes PcmWave(const std::vector<short> &samples, int rate, int channels) {
    Bytes w;
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    Tag(&w, "RIFF");
    Put32(&w, 36 + data);
    Tag(&w, "WAVE");
    Tag(&w, "fmt ");
    Put32(&w, 16);
    Put16(&w, 1);
    Put16(&w, static_cast<uint16_t>(channels));
    Put32(&w, static_cast<uint32_t>(rate));
    Put32(&w, static_cast<uint32_t>(rate * channels * 2));
    Put16(&w, static_cast<uint16_t>(channels * 2));
    Put16(&w, 16);
    Tag(&w, "data");
    Put32(&w, data);
    for (short s : samples) Put16(&w, static_cast<uint16_t>(s));
    return w;
}

Bytes SndfileEncode(const std::vector<short> &samples, int rate, int channels, int format) {
    const std::string path = FreshDir("sndfile") + "/sound";
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == NULL) return {};
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
    return ReadFile(path);
}

// One row of indices run-length encoded: an absolute run of the first three pixels when
// the row is long enough, then runs of equal indices.
static void RleRow(const std::vector<uint8_t> &row, bool four, Bytes *out) {
    size_t x = 0;
    if (row.size() >= 8) {
        out->insert(out->end(), {0, 3});
        if (four) {
            out->insert(out->end(), {static_cast<uint8_t>(row[0] << 4 | row[1]), static_cast<uint8_t>(row[2] << 4)});
        } else {
            out->insert(out->end(), {row[0], row[1], row[2], 0});  // padded to a word
        }
        x = 3;
    }
    while (x < row.size()) {
        size_t n = 1;
        while (x + n < row.size() && row[x + n] == row[x] && n < 255) ++n;
        out->push_back(static_cast<uint8_t>(n));
        out->push_back(four ? static_cast<uint8_t>(row[x] << 4 | row[x]) : row[x]);
        x += n;
    }
}

Bytes Bmp(const BmpForm &form, int width, int height, const std::vector<uint32_t> &pixels) {
    std::vector<uint32_t> table;
    if (form.bits <= 8) {
        for (uint32_t p : pixels)
            if (std::find(table.begin(), table.end(), p) == table.end()) table.push_back(p);
        if (form.headerSize == 12) table.resize(size_t{1} << form.bits);
    }
    auto index = [&](uint32_t p) {
        return static_cast<uint8_t>(std::find(table.begin(), table.end(), p) - table.begin());
    };
    const bool core = form.headerSize == 12;
    const bool rle = form.compression == 1 || form.compression == 2;
    // Each row as stored, in the order stored.
    Bytes bits;
    const size_t stride = (static_cast<size_t>(width) * form.bits + 31) / 32 * 4;
    for (int r = 0; r < height; ++r) {
        const int y = form.topDown ? r : height - 1 - r;
        const uint32_t *row = &pixels[static_cast<size_t>(y) * width];
        if (rle) {
            std::vector<uint8_t> indices;
            for (int x = 0; x < width; ++x) indices.push_back(index(row[x]));
            RleRow(indices, form.compression == 2, &bits);
            bits.insert(bits.end(), {0, static_cast<uint8_t>(r == height - 1 ? 1 : 0)});
            continue;
        }
        Bytes stored(stride, 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t r8 = p >> 16 & 0xFF, g8 = p >> 8 & 0xFF, b8 = p & 0xFF;
            if (form.bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * form.bits;
                stored[bit / 8] |= static_cast<uint8_t>(index(p) << (8 - form.bits - bit % 8));
            } else if (form.bits == 24) {
                stored[3 * x] = static_cast<uint8_t>(b8), stored[3 * x + 1] = static_cast<uint8_t>(g8);
                stored[3 * x + 2] = static_cast<uint8_t>(r8);
            } else {
                uint32_t v = 0;
                if (form.compression == 3) {
                    // Each channel scaled to its mask's width and put at its place.
                    const uint32_t channel[3] = {r8, g8, b8};
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t mask = form.masks[c];
                        const int shift = __builtin_ctz(mask), width = __builtin_popcount(mask);
                        v |= (channel[c] >> (8 - width)) << shift;
                    }
                } else if (form.bits == 16) {
                    v = (r8 >> 3) << 10 | (g8 >> 3) << 5 | (b8 >> 3);
                } else {
                    v = p;
                }
                for (int i = 0; i < form.bits / 8; ++i)
                    stored[static_cast<size_t>(x) * form.bits / 8 + i] = static_cast<uint8_t>(v >> (8 * i));
            }
        }
        bits.insert(bits.end(), stored.begin(), stored.end());
    }
    Bytes header;
    if (core) {
        Put32(&header, 12);
        Put16(&header, static_cast<uint16_t>(width));
        Put16(&header, static_cast<uint16_t>(height));
        Put16(&header, 1);
        Put16(&header, static_cast<uint16_t>(form.bits));
    } else {
        Put32(&header, static_cast<uint32_t>(form.headerSize));
        Put32(&header, static_cast<uint32_t>(width));
        Put32(&header, static_cast<uint32_t>(form.topDown ? -height : height));
        Put16(&header, 1);
        Put16(&header, static_cast<uint16_t>(form.bits));
        Put32(&header, static_cast<uint32_t>(form.compression));
        Put32(&header, static_cast<uint32_t>(bits.size()));
        Put32(&header, 2835);
        Put32(&header, 2835);
        Put32(&header, static_cast<uint32_t>(table.size()));
        Put32(&header, 0);
        // Masks within a header long enough to hold them (never in the OS/2 form, whose
        // compression 3 means another thing), after a 40-byte one.
        if (form.headerSize != 64 && (form.headerSize > 40 || form.compression == 3))
            for (int c = 0; c < 3; ++c) Put32(&header, form.compression == 3 ? form.masks[c] : 0);
        if (form.headerSize >= 108) {
            Put32(&header, 0);     // alpha mask
            Tag(&header, "BGRs");  // LCS_sRGB, stored little-endian
        }
        const size_t body =
            static_cast<size_t>(form.headerSize) + (form.headerSize == 40 && form.compression == 3 ? 12 : 0);
        header.resize(body, 0);
    }
    for (uint32_t c : table) {
        header.insert(header.end(),
                      {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
        if (!core) header.push_back(0);
    }
    Bytes file = {'B', 'M'};
    Put32(&file, static_cast<uint32_t>(14 + header.size() + bits.size()));
    Put32(&file, 0);
    Put32(&file, static_cast<uint32_t>(14 + header.size()));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

void WriteFile(const std::string &path, const Bytes &data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) { return std::filesystem::exists(path); }

// The process's folder of folders, removed when the process ends.
static std::filesystem::path g_freshRoot;

static void RemoveFreshRoot() {
    std::error_code error;
    if (!g_freshRoot.empty()) std::filesystem::remove_all(g_freshRoot, error);
}

std::string FreshDir(const std::string &name) {
    if (g_freshRoot.empty()) {
        g_freshRoot = std::filesystem::temp_directory_path() / ("splashconv-" + std::to_string(getpid()));
        std::atexit(RemoveFreshRoot);
    }
    const auto dir = g_freshRoot / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace fixtures
