// The greeting's picture: the user's image cropped or padded to the picture window's
// shape, resampled with a Lanczos filter to the resource's 192 x 560 pixels (the greeting
// stretches those back to the window's proportions) or to a window's own size, reduced
// to 256 colours with Floyd-Steinberg dithering, and saved through the toolkit as RLE8
// or plain 8-bit BMP, whichever is smaller; or kept at 24 bits.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "decode.h"
#include "resample.h"
#include "dib.h"
#include "splash.h"
#include "splash_res.h"

namespace splashconv {

namespace {

constexpr int kColors = 256;
constexpr DWORD kTableBytes = 4 * kColors;

// The pixel size the job writes.
struct Size {
    int width, height;
};

Size PictureSize(const PictureOptions &options) {
    if (options.height == 0) return {SPLASH_PICTURE_WIDTH, SPLASH_PICTURE_HEIGHT};
    return {PictureWidthFor(options.height), options.height};
}

DWORD Stride(int width, int bits) { return static_cast<DWORD>((width * bits + 31) / 32 * 4); }

// The picture fitted to its shape and size in one resample: cropped, the middle of the
// image at the window's width-to-height ratio; padded, the whole image on the
// background. Transparency, and the padding, are flattened onto the background after the
// resample. A picture for a window of its own keeps one scale for both axes (it is drawn
// 1:1); the 192 x 560 resource is stretched back to the window's shape by the greeting.
bool FitShape(RowSource &image, const PictureOptions &options, Rgb *out, std::string *error) {
    const Size size = PictureSize(options);
    Placement placement;
    placement.width = size.width;
    placement.height = size.height;
    placement.shape = SPLASH_WIDTH_FACTOR;
    placement.fit = options.fit;
    placement.uniform = options.height != 0;
    out->width = size.width;
    out->height = size.height;
    out->pixels.assign(static_cast<size_t>(size.width) * size.height * 3, 0);
    const float background[3] = {((options.background >> 16) & 0xFF) / 255.0f,
                                 ((options.background >> 8) & 0xFF) / 255.0f, (options.background & 0xFF) / 255.0f};
    return Resample(
        image, placement,
        [&](int y, const float *row) {
            uint8_t *to = &out->pixels[static_cast<size_t>(y) * size.width * 3];
            for (int x = 0; x < size.width; ++x) {
                const float *p = &row[static_cast<size_t>(x) * 4];
                for (int c = 0; c < 3; ++c)
                    to[3 * x + c] = static_cast<uint8_t>(
                        std::lround(std::clamp(p[c] + background[c] * (1 - p[3]), 0.0f, 1.0f) * 255));
            }
        },
        error);
}

bool FitImage(const Bytes &input, const PictureOptions &options, const std::string &scratch, Rgb *out,
              std::string *error) {
    if (options.height != 0 && (options.height < kMinPictureHeight || options.height > kMaxPictureHeight)) {
        *error = "a picture height must lie between " + std::to_string(kMinPictureHeight) + " and " +
                 std::to_string(kMaxPictureHeight);
        return false;
    }
    std::unique_ptr<RowSource> image;
    // Twice the resource's height on every side keeps a reduced JPEG sharper than the result.
    const Size size = PictureSize(options);
    const uint64_t outputPixels = static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height);
    if (!OpenImage(input, 2 * size.height, outputPixels, scratch, &image, error)) return false;
    std::string why;
    if (!FitShape(*image, options, out, &why)) {
        *error = "cannot resample the picture: " + why;
        return false;
    }
    return true;
}

Rgb Export(Magick::Image &image) {
    Rgb out;
    out.width = static_cast<int>(image.columns());
    out.height = static_cast<int>(image.rows());
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    image.write(0, 0, image.columns(), image.rows(), "RGB", Magick::CharPixel, out.pixels.data());
    return out;
}

// A 256-colour picture as colour table and indices, rows top to bottom.
struct Indexed {
    std::vector<uint32_t> table;  // 0xRRGGBB
    Bytes indices;
};

// The picture's colours as their nearest in `palette`, with Floyd-Steinberg error
// diffusion in serpentine order; only two rows of error are held. ImageMagick's own
// dithering takes over 100 MiB whatever the picture's size, so it only chooses the palette.
void Dither(const Rgb &fitted, const std::vector<uint32_t> &palette, Bytes *nearest) {
    const int width = fitted.width;
    std::vector<float> here(static_cast<size_t>(width + 2) * 3, 0), below(here.size(), 0);
    nearest->resize(static_cast<size_t>(width) * fitted.height);
    struct Remembered {
        uint32_t key = ~0u;  // no colour
        uint8_t index = 0;
    };
    std::vector<Remembered> remembered(1 << 16);
    for (int y = 0; y < fitted.height; ++y) {
        const bool forward = y % 2 == 0;
        std::fill(below.begin(), below.end(), 0.0f);
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i, step = forward ? 1 : -1;
            const uint8_t *from = &fitted.pixels[(static_cast<size_t>(y) * width + x) * 3];
            float want[3];
            for (int c = 0; c < 3; ++c) want[c] = std::clamp(from[c] + here[(x + 1) * 3 + c], 0.0f, 255.0f);
            // The nearest colour of the rounded wish, remembered for the next pixels
            // that wish the same.
            const uint32_t key = static_cast<uint32_t>(std::lround(want[0])) << 16 |
                                 static_cast<uint32_t>(std::lround(want[1])) << 8 |
                                 static_cast<uint32_t>(std::lround(want[2]));
            Remembered &seen = remembered[(key * 2654435761u) >> 16];
            if (seen.key != key) {
                seen.key = key;
                int bestDistance = 1 << 30;
                for (size_t k = 0; k < palette.size(); ++k) {
                    const int dr = static_cast<int>(key >> 16) - static_cast<int>(palette[k] >> 16 & 0xFF),
                              dg = static_cast<int>(key >> 8 & 0xFF) - static_cast<int>(palette[k] >> 8 & 0xFF),
                              db = static_cast<int>(key & 0xFF) - static_cast<int>(palette[k] & 0xFF);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        seen.index = static_cast<uint8_t>(k);
                    }
                }
            }
            const size_t best = seen.index;
            (*nearest)[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(best);
            const float got[3] = {static_cast<float>(palette[best] >> 16 & 0xFF),
                                  static_cast<float>(palette[best] >> 8 & 0xFF),
                                  static_cast<float>(palette[best] & 0xFF)};
            for (int c = 0; c < 3; ++c) {
                const float error = want[c] - got[c];
                here[(x + 1 + step) * 3 + c] += error * 7 / 16;
                below[(x + 1 - step) * 3 + c] += error * 3 / 16;
                below[(x + 1) * 3 + c] += error * 5 / 16;
                below[(x + 1 + step) * 3 + c] += error * 1 / 16;
            }
        }
        std::swap(here, below);
    }
}

bool Quantise(const Rgb &fitted, bool dither, int treeDepth, Indexed *out, std::string *error) {
    Rgb rgb;
    std::vector<uint32_t> palette;
    try {
        // Filled a row at a time: a cache that does not fit is an exception here, where
        // the constructor from pixels would abort the process.
        Magick::Image image(Magick::Geometry(static_cast<size_t>(fitted.width), static_cast<size_t>(fitted.height)),
                            Magick::Color("black"));
        image.modifyImage();
        for (int y = 0; y < fitted.height; ++y) {
            Magick::PixelPacket *row = image.setPixels(0, y, static_cast<size_t>(fitted.width), 1);
            const uint8_t *from = &fitted.pixels[static_cast<size_t>(y) * fitted.width * 3];
            for (int x = 0; x < fitted.width; ++x) {
                row[x].red = static_cast<Magick::Quantum>(from[3 * x] * 257);
                row[x].green = static_cast<Magick::Quantum>(from[3 * x + 1] * 257);
                row[x].blue = static_cast<Magick::Quantum>(from[3 * x + 2] * 257);
                row[x].opacity = 0;
            }
            image.syncPixels();
        }
        image.quantizeColors(kColors);
        if (treeDepth != 0) image.quantizeTreeDepth(treeDepth);
        image.quantizeDither(false);
        image.quantize();
        if (dither) {
            auto channel = [](Magick::Quantum q) { return static_cast<uint32_t>(std::lround(q / 257.0)); };
            for (size_t i = 0; i < image.colorMapSize(); ++i) {
                const Magick::Color color = image.colorMap(i);
                palette.push_back(channel(color.redQuantum()) << 16 | channel(color.greenQuantum()) << 8 |
                                  channel(color.blueQuantum()));
            }
        } else {
            rgb = Export(image);
        }
    } catch (const Magick::Exception &e) {
        *error = std::string("cannot reduce the picture to 256 colours: ") + MagickFailure(e);
        return false;
    }
    Bytes nearest;
    if (dither) {
        if (palette.empty() || palette.size() > kColors) {
            *error = "the quantiser gave " + std::to_string(palette.size()) + " colours";
            return false;
        }
        Dither(fitted, palette, &nearest);
        rgb.width = fitted.width;
        rgb.height = fitted.height;
    }
    // The table holds the colours in the order of their first use, each once.
    std::map<uint32_t, uint8_t> index;
    out->indices.resize(static_cast<size_t>(rgb.width) * rgb.height);
    for (size_t i = 0; i < out->indices.size(); ++i) {
        uint32_t color;
        if (dither) {
            color = palette[nearest[i]];
        } else {
            const uint8_t *p = &rgb.pixels[3 * i];
            color = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
        auto found = index.find(color);
        if (found == index.end()) {
            if (out->table.size() == kColors) {
                *error = "the quantiser left more than 256 colours";
                return false;
            }
            found = index.emplace(color, static_cast<uint8_t>(out->table.size())).first;
            out->table.push_back(color);
        }
        out->indices[i] = found->second;
    }
    return true;
}

// A zeroed packed DIB, bottom-up and uncompressed, of `bitCount` bits with `colors`
// table entries (all of them important), its header written; *bits is where its rows
// go. Zeroed, so that the padding at the end of each row is the same on every run.
PackedDib ZeroedDib(int width, int height, WORD bitCount, DWORD colors, BYTE **block, BYTE **bits) {
    const DWORD stride = Stride(width, bitCount), bitsSize = stride * static_cast<DWORD>(height);
    const DWORD tableBytes = colors * sizeof(RGBQUAD);
    PackedDib dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + tableBytes + bitsSize);
    if (dib == NULL) return NULL;
    *block = static_cast<BYTE *>(GlobalLock(dib));
    if (*block == NULL) {
        GlobalFree(dib);
        return NULL;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = bitsSize;
    header.biClrUsed = colors;
    header.biClrImportant = colors;
    std::memcpy(*block, &header, sizeof(header));
    *bits = *block + sizeof(header) + tableBytes;
    return dib;
}

// The plain 8-bit packed DIB, bottom-up, with a full 256-entry table.
PackedDib PlainDib(const Indexed &picture, Size size) {
    const DWORD stride = Stride(size.width, 8);
    BYTE *block, *bits;
    PackedDib dib = ZeroedDib(size.width, size.height, 8, kColors, &block, &bits);
    if (dib == NULL) return NULL;
    RGBQUAD *table = reinterpret_cast<RGBQUAD *>(block + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < kColors; ++i) {
        const uint32_t c = i < static_cast<int>(picture.table.size()) ? picture.table[i] : 0;
        table[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    for (int y = 0; y < size.height; ++y)
        std::memcpy(bits + static_cast<size_t>(size.height - 1 - y) * stride,
                    &picture.indices[static_cast<size_t>(y) * size.width], static_cast<size_t>(size.width));
    GlobalUnlock(dib);
    return dib;
}

// The plain 24-bit packed DIB, bottom-up, without a colour table.
PackedDib TrueColorDib(const Rgb &rgb) {
    const DWORD stride = Stride(rgb.width, 24);
    BYTE *block, *bits;
    PackedDib dib = ZeroedDib(rgb.width, rgb.height, 24, 0, &block, &bits);
    if (dib == NULL) return NULL;
    for (int y = 0; y < rgb.height; ++y) {
        BYTE *row = bits + static_cast<size_t>(rgb.height - 1 - y) * stride;
        const uint8_t *from = &rgb.pixels[static_cast<size_t>(y) * rgb.width * 3];
        for (int x = 0; x < rgb.width; ++x) {
            row[3 * x] = from[3 * x + 2];
            row[3 * x + 1] = from[3 * x + 1];
            row[3 * x + 2] = from[3 * x];
        }
    }
    GlobalUnlock(dib);
    return dib;
}

// The device bitmap's pixels as 32-bit rows, to compare two bitmaps.
bool ReadPixels(HBITMAP bitmap, Size size, std::vector<uint32_t> *pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = size.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels->assign(static_cast<size_t>(size.width) * size.height, 0);
    HDC screen = GetDC(NULL);
    const int lines = GetDIBits(screen, bitmap, 0, size.height, pixels->data(), &info, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    return lines == size.height;
}

// A colour for each index that an 8-bit capture maps back to that index exactly: the
// platform cuts every channel to 5 bits (and centres it) before it looks for the nearest
// entry, so two colours of the picture that differ only in their low bits would merge.
// These 256 colours (3, 3 and 2 bits of the index in the top of each channel, the low
// bits already centred) are their own cut and lie far apart.
uint32_t KeyColor(int index) {
    const uint32_t r = static_cast<uint32_t>((index >> 5) & 7) << 5;
    const uint32_t g = static_cast<uint32_t>((index >> 2) & 7) << 5;
    const uint32_t b = static_cast<uint32_t>(index & 3) << 6;
    return ((r | 4) << 16) | ((g | 4) << 8) | (b | 4);
}

// Rewrites every absolute run of 255 indices as one of 254 and a run of one, in place
// (the same 258 bytes): Wine decodes the codes that follow a 255-index absolute run in
// the same row wrongly, and only pictures wider than 255 pixels hold such runs.
void SplitLongestLiterals(PackedDib rle) {
    BYTE *block = static_cast<BYTE *>(GlobalLock(rle));
    if (block == NULL) return;
    const BITMAPINFOHEADER *header = reinterpret_cast<const BITMAPINFOHEADER *>(block);
    BYTE *stream = block + header->biSize + 4 * header->biClrUsed;
    const DWORD size = header->biSizeImage;
    for (DWORD at = 0; at + 1 < size;) {
        const BYTE count = stream[at], code = stream[at + 1];
        at += 2;
        if (count != 0 || code < 3) {
            if (count == 0 && code == 1) break;
            if (count == 0 && code == 2) at += 2;
            continue;
        }
        const DWORD span = code + (code & 1u);
        if (code == 255 && at + span <= size) {
            stream[at - 1] = 254;
            stream[at + 255] = stream[at + 254];
            stream[at + 254] = 1;
        }
        at += span;
    }
    GlobalUnlock(rle);
}

// The picture run-length encoded by capturing a device bitmap of its indices: the twin
// of the picture painted in key colours is captured as palette indices through a palette
// of those colours, and the table is then filled with the picture's own colours. The
// result is checked to decode to the same pixels as the plain picture before it is used.
PackedDib RleDib(const Indexed &picture, Size size, PackedDib plain) {
    Indexed keyed = picture;
    keyed.table.resize(kColors);
    for (int i = 0; i < kColors; ++i) keyed.table[i] = KeyColor(i);
    PackedDib keys = PlainDib(keyed, size);
    if (keys == NULL) return NULL;
    HBITMAP keyBitmap = DdbFromDib(keys, NULL, DIB_RGB_COLORS);
    BITMAPINFOHEADER *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(keys));
    HPALETTE keyPalette = header != NULL ? PaletteFromDib(header) : NULL;
    GlobalUnlock(keys);
    GlobalFree(keys);
    header = static_cast<BITMAPINFOHEADER *>(GlobalLock(plain));
    HPALETTE palette = header != NULL ? PaletteFromDib(header) : NULL;
    GlobalUnlock(plain);

    PackedDib rle = keyBitmap != NULL && keyPalette != NULL && palette != NULL
                        ? DibFromDdb(keyBitmap, BI_RLE8, 8, keyPalette, DIB_PAL_COLORS)
                        : NULL;
    if (rle != NULL) SplitLongestLiterals(rle);
    if (rle != NULL && !FillDibColorTable(rle, palette, DIB_RGB_COLORS)) {
        GlobalFree(rle);
        rle = NULL;
    }
    if (keyBitmap != NULL) DeleteObject(keyBitmap);
    if (keyPalette != NULL) DeleteObject(keyPalette);
    if (palette != NULL) DeleteObject(palette);

    bool same = false;
    if (rle != NULL) {
        HBITMAP want = DdbFromDib(plain, NULL, DIB_RGB_COLORS);
        HBITMAP got = DdbFromDib(rle, NULL, DIB_RGB_COLORS);
        std::vector<uint32_t> wantPixels, gotPixels;
        same = want != NULL && got != NULL && ReadPixels(want, size, &wantPixels) &&
               ReadPixels(got, size, &gotPixels) && wantPixels == gotPixels;
        if (want != NULL) DeleteObject(want);
        if (got != NULL) DeleteObject(got);
    }
    if (!same && rle != NULL) {
        GlobalFree(rle);
        rle = NULL;
    }
    return rle;
}

DWORD BitsSize(PackedDib dib) {
    const BITMAPINFOHEADER *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
    const DWORD size = header != NULL ? header->biSizeImage : 0;
    GlobalUnlock(dib);
    return size;
}

// Writes the picture as a BMP file and frees it.
bool SavePicture(PackedDib dib, const std::string &output, DWORD tableBytes, PictureReport *report,
                 std::string *error) {
    OutputFile file(output);
    const BOOL saved = SaveDibFile(file.temporaryPath().c_str(), dib);
    const BITMAPINFOHEADER *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
    const DWORD bits = header != NULL ? header->biSizeImage : 0;
    report->bits = header != NULL ? header->biBitCount : 0;
    GlobalUnlock(dib);
    GlobalFree(dib);
    if (!saved) {
        *error = "cannot write " + file.temporaryPath();
        return false;
    }
    if (!file.Commit(error)) return false;
    report->fileSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableBytes + bits;
    return true;
}

void MarkAllColorsImportant(PackedDib dib) {
    BITMAPINFOHEADER *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
    if (header == NULL) return;
    header->biClrUsed = kColors;
    header->biClrImportant = kColors;
    GlobalUnlock(dib);
}

}  // namespace

int PictureWidthFor(int height) { return static_cast<int>(height * SPLASH_WIDTH_FACTOR); }

bool FitPicture(const Bytes &input, const PictureOptions &options, Rgb *out, std::string *error) {
    return FitImage(input, options, std::filesystem::temp_directory_path().string(), out, error);
}

bool ConvertPicture(const std::string &input, const std::string &output, const PictureOptions &options,
                    PictureReport *report, std::string *error) {
    Bytes data;
    if (!ReadInput(input, &data, error)) return false;
    const JobScratch scratch(output);  // outlives the image whose caches it holds
    Rgb rgb;
    if (!FitImage(data, options, scratch.path(), &rgb, error)) return false;
    const Size size = PictureSize(options);
    report->width = size.width;
    report->height = size.height;
    if (options.trueColor) {
        PackedDib dib = TrueColorDib(rgb);
        if (dib == NULL) {
            *error = "out of memory for the picture";
            return false;
        }
        return SavePicture(dib, output, 0, report, error);
    }
    Indexed picture;
    // A window's own picture is drawn 1:1, so its colours matter more: the deepest colour
    // tree keeps all 256 where the quantiser's own choice of depth for the image's size
    // may leave fewer than a hundred. The 192 x 560 picture keeps the quantiser's choice.
    if (!Quantise(rgb, options.dither, options.height != 0 ? 8 : 0, &picture, error)) return false;

    PackedDib plain = PlainDib(picture, size);
    if (plain == NULL) {
        *error = "out of memory for the picture";
        return false;
    }
    PackedDib rle = RleDib(picture, size, plain);
    const bool useRle = rle != NULL && BitsSize(rle) < BitsSize(plain);
    if (useRle) {
        GlobalFree(plain);
    } else if (rle != NULL) {
        GlobalFree(rle);
    }
    PackedDib chosen = useRle ? rle : plain;
    MarkAllColorsImportant(chosen);
    report->rle = useRle;
    report->colors = static_cast<int>(picture.table.size());
    return SavePicture(chosen, output, kTableBytes, report, error);
}

}  // namespace splashconv
