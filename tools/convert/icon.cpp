// The program's icon: the user's image cropped or padded to a square of 256 pixels once,
// and from that squares of 16, 32 and 48 pixels (32-bit colour with an AND mask, as every
// Windows version reads them) and the 256 pixels (PNG, as Windows Vista and later read
// the large size), in one .ico file.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "decode.h"
#include "resample.h"

namespace splashconv {

namespace {

constexpr int kSizes[] = {16, 32, 48, 256};
constexpr int kPngFrom = 256;  // this size and up are stored as PNG
constexpr size_t kDirectoryEntry = 16;
// Below this share of the 256-pixel image's brightness spread, the 16-pixel icon has lost
// most of what it showed: fine detail averaged into a flat square. Measured (the icon
// test's cases): a bold disc keeps 0.96 of its spread at 16 pixels, a smooth photograph
// 0.98; a checkerboard of 4-pixel squares keeps nothing, fine noise 0.14.
constexpr double kLowSpread = 0.35;

void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes *b, uint16_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

// The largest size, from the full image: the one resample of the input, cropped to a
// square of its middle or padded with transparency to one.
bool Master(RowSource &source, Fit fit, Magick::Image *master, std::string *error) {
    const int side = kSizes[std::size(kSizes) - 1];
    Placement placement;
    placement.width = placement.height = side;
    placement.fit = fit;
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
    const bool resampled = Resample(
        source, placement,
        [&](int y, const float *row) {
            uint8_t *to = &rgba[static_cast<size_t>(y) * side * 4];
            for (int i = 0; i < side; ++i) {
                const float *p = &row[static_cast<size_t>(i) * 4];
                const float a = p[3];
                for (int c = 0; c < 3; ++c)
                    to[4 * i + c] =
                        static_cast<uint8_t>(a > 0 ? std::lround(std::clamp(p[c] / a, 0.0f, 1.0f) * 255) : 0);
                to[4 * i + 3] = static_cast<uint8_t>(std::lround(a * 255));
            }
        },
        error);
    if (!resampled) return false;
    *master = Magick::Image(side, side, "RGBA", Magick::CharPixel, rgba.data());
    return true;
}

Magick::Image Square(const Magick::Image &master, int side) {
    Magick::Image image = master;
    if (static_cast<int>(image.columns()) != side) {
        image.filterType(Magick::LanczosFilter);
        image.resize(Magick::Geometry(side, side));
    }
    return image;
}

// The spread of an image's brightness over a mid-grey backdrop (transparent parts count
// as that grey): the standard deviation of the luma, 0 for a flat square.
double Spread(Magick::Image &image) {
    const size_t w = image.columns(), h = image.rows();
    std::vector<float> rgba(w * h * 4);
    image.write(0, 0, w, h, "RGBA", Magick::FloatPixel, rgba.data());
    double sum = 0, squares = 0;
    for (size_t i = 0; i < w * h; ++i) {
        const float *p = &rgba[i * 4];
        const double luma = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        const double shown = luma * p[3] + 0.5 * (1 - p[3]);
        sum += shown;
        squares += shown * shown;
    }
    const double n = static_cast<double>(w * h);
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

// BITMAPINFOHEADER with the doubled height of colour and mask, bottom-up BGRA rows,
// then the mask: a set bit where the pixel is fully transparent.
Bytes BitmapImage(Magick::Image &image, int side) {
    std::vector<uint8_t> bgra(static_cast<size_t>(side) * side * 4);
    image.write(0, 0, side, side, "BGRA", Magick::CharPixel, bgra.data());
    const size_t maskStride = ((side + 31) / 32) * 4;
    Bytes out;
    Put32(&out, 40);
    Put32(&out, side);
    Put32(&out, 2 * side);
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, 0);  // BI_RGB
    Put32(&out, static_cast<uint32_t>(side * side * 4 + maskStride * side));
    for (int i = 0; i < 4; ++i) Put32(&out, 0);
    for (int y = side - 1; y >= 0; --y)
        out.insert(out.end(), bgra.begin() + static_cast<size_t>(y) * side * 4,
                   bgra.begin() + static_cast<size_t>(y + 1) * side * 4);
    for (int y = side - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < side; ++x)
            if (bgra[(static_cast<size_t>(y) * side + x) * 4 + 3] == 0)
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The PNG of the pixels alone: no text, time or profile, so that the same image gives
// the same bytes on every run.
Bytes PngImage(Magick::Image &image) {
    Magick::Blob blob;
    image.strip();
    image.defineValue("png", "exclude-chunks", "all");
    image.magick("PNG32");
    image.write(&blob);
    const uint8_t *p = static_cast<const uint8_t *>(blob.data());
    return Bytes(p, p + blob.length());
}

}  // namespace

bool ConvertIcon(const std::string &input, const std::string &output, const IconOptions &options, IconReport *report,
                 std::string *error) {
    Bytes data;
    if (!ReadInput(input, &data, error)) return false;
    const JobScratch scratch(output);  // outlives the images whose caches it holds
    std::unique_ptr<RowSource> source;
    // Twice the largest size keeps a reduced JPEG sharper than the result.
    if (!OpenImage(data, 2 * kSizes[std::size(kSizes) - 1], 256 * 256, scratch.path(), &source, error)) return false;

    std::vector<Bytes> images;
    try {
        Magick::Image master;
        std::string why;
        if (!Master(*source, options.fit, &master, &why)) {
            *error = "cannot scale the icon: " + why;
            return false;
        }
        Magick::Image full = master;
        report->largeSpread = Spread(full);
        for (int side : kSizes) {
            Magick::Image square = Square(master, side);
            if (side == kSizes[0]) {
                report->smallSpread = Spread(square);
                report->smallDetailLost = report->smallSpread < kLowSpread * report->largeSpread;
            }
            images.push_back(side >= kPngFrom ? PngImage(square) : BitmapImage(square, side));
        }
    } catch (const Magick::Exception &e) {
        *error = std::string("cannot scale the icon: ") + MagickFailure(e);
        return false;
    }

    Bytes ico;
    Put16(&ico, 0);
    Put16(&ico, 1);  // icon, not cursor
    Put16(&ico, static_cast<uint16_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + kDirectoryEntry * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = kSizes[i];
        ico.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));  // 0 stands for 256
        ico.push_back(static_cast<uint8_t>(side >= 256 ? 0 : side));
        ico.push_back(0);  // no colour table
        ico.push_back(0);
        Put16(&ico, 1);
        Put16(&ico, 32);
        Put32(&ico, static_cast<uint32_t>(images[i].size()));
        Put32(&ico, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const Bytes &image : images) ico.insert(ico.end(), image.begin(), image.end());
    OutputFile file(output);
    return file.Write(ico, error) && file.Commit(error);
}

}  // namespace splashconv

namespace splashconv {

bool IconToPng(const std::string &input, const std::string &output, int *side, std::string *error) {
    Bytes data;
    if (!ReadInput(input, &data, error)) return false;
    if (data.size() < 6 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 0) {
        *error = "not an icon file";
        return false;
    }
    // The largest entry of the directory (a side of 0 stands for 256).
    const size_t count = data[4] | data[5] << 8;
    size_t best = count;
    int bestSide = 0;
    for (size_t i = 0; i < count && 6 + kDirectoryEntry * (i + 1) <= data.size(); ++i) {
        const int entrySide = data[6 + kDirectoryEntry * i] == 0 ? 256 : data[6 + kDirectoryEntry * i];
        if (entrySide > bestSide) best = i, bestSide = entrySide;
    }
    if (best == count) {
        *error = "the icon holds no image";
        return false;
    }
    const uint8_t *entry = &data[6 + kDirectoryEntry * best];
    const size_t size = entry[8] | entry[9] << 8 | entry[10] << 16 | size_t{entry[11]} << 24;
    const size_t offset = entry[12] | entry[13] << 8 | entry[14] << 16 | size_t{entry[15]} << 24;
    if (offset > data.size() || size > data.size() - offset) {
        *error = "the icon's directory points past its end";
        return false;
    }
    Bytes png;
    if (size >= 8 && std::memcmp(&data[offset], "\x89PNG\r\n\x1a\n", 8) == 0) {
        png.assign(data.begin() + offset, data.begin() + offset + size);  // stored as PNG already
    } else {
        // A bitmap entry: the decoder reads an icon file's first image, so the entry
        // goes alone into a directory of one.
        Bytes single(data.begin(), data.begin() + 6);
        single[4] = 1, single[5] = 0;
        single.insert(single.end(), entry, entry + kDirectoryEntry);
        const uint32_t at = 6 + kDirectoryEntry;
        for (int i = 0; i < 4; ++i) single[6 + 12 + i] = static_cast<uint8_t>(at >> (8 * i));
        single.insert(single.end(), data.begin() + offset, data.begin() + offset + size);
        try {
            Magick::InitializeMagick(nullptr);
            Magick::Image image;
            image.magick("ICO");
            image.read(Magick::Blob(single.data(), single.size()));
            png = PngImage(image);
        } catch (const Magick::Exception &e) {
            *error = std::string("cannot read the icon: ") + e.what();
            return false;
        }
    }
    *side = bestSide;
    OutputFile file(output);
    return file.Write(png, error) && file.Commit(error);
}

}  // namespace splashconv
