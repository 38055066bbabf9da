// ImageMagick reads PNG, JPEG, GIF and WebP here; a BMP is read by the toolkit and drawn
// by the layer, as the greeting reads and draws its picture, so that every BMP the
// toolkit loads converts (ImageMagick's reader takes fewer header versions and forms). The bytes are handed over with
// their format named, never a file name, so that nothing in a name (a coder prefix, a
// frame range) steers the decoder. The stated size limits are checked on the header
// before any pixel is decoded, and the pixel cache may spill to disk in the job's own
// folder, since a stock ImageMagick policy holds far less memory than 64 megapixels take.
#include "decode.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <magick/registry.h>

#include "dib.h"

namespace splashconv {

namespace {

constexpr size_t kMaxSide = 16384;
constexpr MagickCore::MagickSizeType kMaxPixels = 64ull << 20;
// A 16-bit ImageMagick keeps 8 bytes a pixel (and 2 more for a colour-mapped image).
constexpr MagickCore::MagickSizeType kCacheBytesPerPixel = 10;
// The decoded image and one working copy as large (an image turned upright), the job's
// output image and the quantiser's copy of it: what a job holds at once, in pixel caches.
constexpr MagickCore::MagickSizeType kCachesPerImage = 2;
constexpr MagickCore::MagickSizeType kSmallCaches = 64ull << 20;

std::string MiB(MagickCore::MagickSizeType bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

void StartMagick() {
    static const bool started = [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::width(kMaxSide);
        Magick::ResourceLimits::height(kMaxSide);
        Magick::ResourceLimits::area(kMaxPixels);
        return true;
    }();
    (void)started;
}

// Room for this image's caches: memory and map as large as it needs, the rest on disk.
// The system's policy file may cap each; ImageMagick keeps the lower value.
void SizeResources(uint64_t columns, uint64_t rows, uint64_t outputPixels, const std::string &scratch) {
    const MagickCore::MagickSizeType need =
        (columns * rows + outputPixels) * kCacheBytesPerPixel * kCachesPerImage + kSmallCaches;
    Magick::ResourceLimits::memory(need);
    Magick::ResourceLimits::map(need);
    Magick::ResourceLimits::disk(need);
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    MagickCore::SetImageRegistry(MagickCore::StringRegistryType, "temporary-path", scratch.c_str(), exception);
    MagickCore::DestroyExceptionInfo(exception);
}

uint32_t Be16(const Bytes &b, size_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; }
uint32_t Le16(const Bytes &b, size_t at) { return uint32_t{b[at + 1]} << 8 | b[at]; }
uint32_t Le24(const Bytes &b, size_t at) { return Le16(b, at) | uint32_t{b[at + 2]} << 16; }
uint32_t Be32(const Bytes &b, size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }
uint32_t Le32(const Bytes &b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

// The size an image's header states, read here rather than by the decoder, which refuses
// a size beyond its policy without saying which: false when the header does not say.
bool HeaderSize(const Bytes &b, const std::string &format, uint64_t *width, uint64_t *height) {
    if (format == "PNG" && b.size() >= 24) {
        *width = Be32(b, 16), *height = Be32(b, 20);
    } else if (format == "GIF" && b.size() >= 10) {
        *width = Le16(b, 6), *height = Le16(b, 8);
    } else if (format == "BMP" && b.size() >= 26) {
        const bool core = Le32(b, 14) == 12;
        *width = core ? Le16(b, 18) : Le32(b, 18);
        const int32_t h = static_cast<int32_t>(core ? Le16(b, 20) : Le32(b, 22));
        *height = h < 0 ? -static_cast<int64_t>(h) : h;
    } else if (format == "WEBP" && b.size() >= 30 && std::memcmp(&b[12], "VP8 ", 4) == 0) {
        *width = Le16(b, 26) & 0x3FFF, *height = Le16(b, 28) & 0x3FFF;
    } else if (format == "WEBP" && b.size() >= 25 && std::memcmp(&b[12], "VP8L", 4) == 0) {
        const uint32_t bits = Le32(b, 21);
        *width = (bits & 0x3FFF) + 1, *height = ((bits >> 14) & 0x3FFF) + 1;
    } else if (format == "WEBP" && b.size() >= 30 && std::memcmp(&b[12], "VP8X", 4) == 0) {
        *width = Le24(b, 24) + 1, *height = Le24(b, 27) + 1;
    } else if (format == "JPEG") {
        // The markers up to the first start of frame (SOF0 to SOF15 but DHT, JPG and DAC).
        for (size_t at = 2; at + 9 <= b.size();) {
            if (b[at] != 0xFF) return false;
            const uint8_t marker = b[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                *height = Be16(b, at + 5), *width = Be16(b, at + 7);
                return true;
            }
            if (marker == 0xD9 || marker == 0xDA) return false;
            at += 2 + Be16(b, at + 2);
        }
        return false;
    } else {
        return false;
    }
    return true;
}

// A size beyond the converter's limits, or beyond the lower ones of the machine's policy,
// refused with both named.
bool CheckSize(const Bytes &input, const std::string &format, std::string *error) {
    uint64_t width = 0, height = 0;
    if (!HeaderSize(input, format, &width, &height)) return true;  // the decoder will tell
    const std::string size = "the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        *error = size +
                 "; the converter takes at most 16384 a side and 64 megapixels (67,108,864 pixels): scale it down "
                 "first (the greeting shows 192 x 560, the icon 256 x 256)";
        return false;
    }
    const uint64_t policyWidth = Magick::ResourceLimits::width(), policyHeight = Magick::ResourceLimits::height();
    if (width > policyWidth || height > policyHeight) {
        *error = size +
                 "; ImageMagick's policy on this machine (policy.xml, resources \"width\" and \"height\") "
                 "allows at most " +
                 std::to_string(policyWidth) + " x " + std::to_string(policyHeight) +
                 ": raise those there or scale the image down first";
        return false;
    }
    return true;
}

// The rows a BMP decodes to are drawn this many at a time into a 32-bit bitmap of the
// image's width, so that no second full copy of the image is made.
constexpr int kBmpStripRows = 64;

// An 8-bit channel at the library's quantum depth.
Magick::Quantum Channel(unsigned char value) {
    return static_cast<Magick::Quantum>(
        value * (static_cast<double>(std::numeric_limits<Magick::Quantum>::max()) / 255.0) + 0.5);
}

// The BMP's packed DIB through the toolkit, whole: its headers read from a zero-padded
// copy of their bytes (the memory reader trusts an image to be as long as its headers
// say), the bits taken only when the file holds them whole. Null with the reason.
PackedDib ReadWholeBmp(const Bytes &input, BITMAPINFOHEADER *info, std::string *error) {
    constexpr size_t kFileHeader = 14, kMasks = 12, kLargestTable = 4 * 65536;
    const size_t headerSize = input.size() >= kFileHeader + 4 ? Le32(input, kFileHeader) : 0;
    if (headerSize == 0 || headerSize > input.size()) {
        *error = "damaged or truncated BMP image: its header does not fit in the file";
        return NULL;
    }
    Bytes head(input.begin(),
               input.begin() + std::min(input.size(), kFileHeader + headerSize + kMasks + kLargestTable));
    head.resize(kFileHeader + headerSize + kMasks + kLargestTable, 0);
    PackedDib dib = ReadDibHeaderFromMemory(head.data());
    if (dib == NULL) {
        *error = "the BMP image's header is not one the toolkit reads";
        return NULL;
    }
    const DWORD bitsOffset = g_dibBitsOffset;
    *info = *static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
    const uint64_t tableEnd = uint64_t{info->biSize} + 4ull * info->biClrUsed;
    GlobalUnlock(dib);
    if (bitsOffset < kFileHeader + headerSize || uint64_t{bitsOffset} + info->biSizeImage > input.size()) {
        GlobalFree(dib);
        *error = "damaged or truncated BMP image: its pixels end past the file";
        return NULL;
    }
    PackedDib whole = GlobalReAlloc(dib, static_cast<SIZE_T>(tableEnd + info->biSizeImage), GMEM_MOVEABLE);
    if (whole == NULL) {
        GlobalFree(dib);
        *error = "out of memory for the BMP image";
        return NULL;
    }
    BYTE *block = static_cast<BYTE *>(GlobalLock(whole));
    std::memcpy(block + tableEnd, input.data() + bitsOffset, info->biSizeImage);
    GlobalUnlock(whole);
    return whole;
}

// The DIB's rows drawn 1:1 by the layer, a strip at a time, into image as opaque RGB.
// False when a strip cannot be drawn; a failure of the library throws.
bool DrawBmpRows(PackedDib dib, int width, int height, Magick::Image *image) {
    BITMAPINFO strip = {};
    strip.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -kBmpStripRows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> rgb(static_cast<size_t>(width) * kBmpStripRows);
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, kBmpStripRows);
    ReleaseDC(NULL, screen);
    bool drawn = dc != NULL && bitmap != NULL;
    try {
        *image = Magick::Image(Magick::Geometry(width, height), Magick::Color("black"));
        image->modifyImage();
        for (int y = 0; drawn && y < height; y += kBmpStripRows) {
            const int rows = std::min(kBmpStripRows, height - y);
            // The source rectangle of a copy is counted from the image's last row in both row
            // orders, as the platform counts it (tests/wine/probes/topdown_past.txt).
            const int sourceY = height - y - rows;
            HGDIOBJ previous = SelectObject(dc, bitmap);
            drawn = DrawDibStretched(dc, 0, 0, width, rows, dib, NULL, 0, sourceY, width, rows, SRCCOPY,
                                     DIB_RGB_COLORS) != FALSE;
            SelectObject(dc, previous);
            drawn = drawn && GetDIBits(dc, bitmap, 0, kBmpStripRows, rgb.data(), &strip, DIB_RGB_COLORS) != 0;
            if (!drawn) break;
            Magick::PixelPacket *pixels = image->setPixels(0, y, width, rows);
            for (size_t i = 0; i < static_cast<size_t>(width) * rows; ++i) {
                pixels[i].red = Channel(static_cast<unsigned char>(rgb[i] >> 16));
                pixels[i].green = Channel(static_cast<unsigned char>(rgb[i] >> 8));
                pixels[i].blue = Channel(static_cast<unsigned char>(rgb[i]));
                pixels[i].opacity = 0;  // opaque
            }
            image->syncPixels();
        }
    } catch (...) {
        if (bitmap != NULL) DeleteObject(bitmap);
        if (dc != NULL) DeleteDC(dc);
        throw;
    }
    if (bitmap != NULL) DeleteObject(bitmap);
    if (dc != NULL) DeleteDC(dc);
    return drawn;
}

// The BMP through the toolkit, its rows drawn 1:1 by the layer into an opaque RGB image.
// False with the reason.
bool DecodeBmp(const Bytes &input, Magick::Image *image, std::string *error) {
    BITMAPINFOHEADER info;
    PackedDib dib = ReadWholeBmp(input, &info, error);
    if (dib == NULL) return false;
    const int width = info.biWidth, height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    bool drawn = false;
    std::string failure;
    try {
        drawn = DrawBmpRows(dib, width, height, image);
    } catch (const Magick::Exception &e) {
        failure = "cannot hold the BMP image: " + MagickFailure(e);
    }
    GlobalFree(dib);
    if (!failure.empty()) {
        *error = failure;
        return false;
    }
    if (!drawn) {
        *error = "the BMP image's pixels cannot be drawn (" + std::to_string(info.biBitCount) + " bits, compression " +
                 std::to_string(info.biCompression) + ")";
        return false;
    }
    return true;
}

// The PNG with only the chunks that make its pixels, for ImageMagick.
Bytes PixelChunksOnly(const Bytes &png) {
    Bytes out;
    for (const auto &[from, length] : PixelChunks(png))
        out.insert(out.end(), png.begin() + from, png.begin() + from + length);
    return out;
}

// ImageMagick's decoded image, read a row at a time from its pixel cache.
class MagickRows : public RowSource {
public:
    explicit MagickRows(Magick::Image image) : image_(std::move(image)), alpha_(image_.matte()) {}
    int Width() const override { return static_cast<int>(image_.columns()); }
    int Height() const override { return static_cast<int>(image_.rows()); }
    bool Row(int y, float *rgba, std::string *error) override {
        const double unit = 1.0 / std::numeric_limits<Magick::Quantum>::max();
        const Magick::PixelPacket *p = nullptr;
        try {
            p = image_.getConstPixels(0, y, image_.columns(), 1);
        } catch (const Magick::Exception &e) {
            *error = MagickFailure(e);
            return false;
        }
        if (p == nullptr) {
            *error = "cannot read row " + std::to_string(y) + " of the image";
            return false;
        }
        for (size_t x = 0; x < image_.columns(); ++x) {
            const float a = alpha_ ? static_cast<float>(1 - p[x].opacity * unit) : 1.0f;
            float *q = &rgba[x * 4];
            q[0] = static_cast<float>(p[x].red * unit) * a;
            q[1] = static_cast<float>(p[x].green * unit) * a;
            q[2] = static_cast<float>(p[x].blue * unit) * a;
            q[3] = a;
        }
        return true;
    }

private:
    Magick::Image image_;
    bool alpha_;
};

}  // namespace

JobScratch::JobScratch(const std::string &output) {
    const size_t slash = output.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
    static int jobs = 0;
    const std::string own = folder + "/.splashconv-" + std::to_string(getpid()) + "-" + std::to_string(jobs++);
    made_ = mkdir(own.c_str(), 0700) == 0;
    path_ = made_ ? own : folder;
    if (made_) RemoveFolderOnSignal(path_);
}

JobScratch::~JobScratch() {
    if (!made_) return;
    RemoveFolderOnSignal("");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string MagickFailure(const Magick::Exception &e) {
    const std::string what = e.what();
    if (what.find("cache resources exhausted") == std::string::npos &&
        what.find("memory allocation failed") == std::string::npos)
        return what;
    return what + " (ImageMagick may use " + MiB(Magick::ResourceLimits::memory()) + " of memory, " +
           MiB(Magick::ResourceLimits::map()) + " of map and " + MiB(Magick::ResourceLimits::disk()) +
           " of disk in the output's folder: free disk space there, raise the \"disk\" resource in its "
           "policy.xml, or scale the image down)";
}

std::vector<std::pair<size_t, size_t>> PixelChunks(const Bytes &png) {
    // Text (zTXt and iTXt are compressed: a small file can hold gigabytes), time,
    // profiles (compressed too), EXIF and animation chunks are never needed for a picture
    // or an icon, so the decoder never sees them.
    static const char *const kKept[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM", "sRGB", "sBIT"};
    std::vector<std::pair<size_t, size_t>> ranges = {{0, std::min<size_t>(8, png.size())}};
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint64_t end = at + 12 + uint64_t{Be32(png, at)};
        if (end > png.size()) break;
        bool keep = false;
        for (const char *type : kKept) keep = keep || std::memcmp(&png[at + 4], type, 4) == 0;
        if (keep) ranges.emplace_back(at, static_cast<size_t>(end - at));
        at = static_cast<size_t>(end);
    }
    if (at < png.size()) ranges.emplace_back(at, png.size() - at);
    return ranges;
}

bool OpenImage(const Bytes &input, int atLeast, uint64_t outputPixels, const std::string &scratch,
               std::unique_ptr<RowSource> *source, std::string *error) {
    if (SniffImageFormat(input) == "PNG") {
        StartMagick();
        if (!CheckSize(input, "PNG", error)) return false;
        // Streamed, the image needs no cache: only the job's output does.
        SizeResources(0, 0, outputPixels, scratch);
        std::string why;
        *source = PngRows(input, &why);
        if (*source != nullptr) return true;
        if (!why.empty()) {
            *error = "damaged or truncated PNG image: " + why;
            return false;
        }
    }
    Magick::Image image;
    if (!DecodeImage(input, atLeast, outputPixels, scratch, &image, error)) return false;
    *source = std::make_unique<MagickRows>(std::move(image));
    return true;
}

bool DecodeImage(const Bytes &input, int atLeast, uint64_t outputPixels, const std::string &scratch,
                 Magick::Image *image, std::string *error) {
    StartMagick();
    const std::string format = SniffImageFormat(input);
    if (format.empty()) {
        *error = "not an image in a format the converter reads (PNG, JPEG, GIF, BMP, WebP)";
        return false;
    }
    try {
        const Bytes pixelsOnly = format == "PNG" ? PixelChunksOnly(input) : Bytes();
        const Magick::Blob blob = format == "PNG" ? Magick::Blob(pixelsOnly.data(), pixelsOnly.size())
                                                  : Magick::Blob(input.data(), input.size());
        if (!CheckSize(input, format, error)) return false;
        uint64_t columns = 1, rows = 1;
        HeaderSize(input, format, &columns, &rows);
        SizeResources(std::max<uint64_t>(columns, 1), std::max<uint64_t>(rows, 1), outputPixels, scratch);
        if (format == "BMP") {
            if (!DecodeBmp(input, image, error)) return false;
            image->colorSpace(Magick::sRGBColorspace);
            return true;
        }

        image->subRange(1);  // an animation gives its first frame
        image->magick(format);
        if (format == "JPEG" && atLeast > 0 && static_cast<uint64_t>(atLeast) < std::min(columns, rows) / 2) {
            // libjpeg scales by 1/2, 1/4 or 1/8 while decoding, keeping at least this size;
            // asked for more than half the image, it would decode it larger than it is.
            const std::string size = std::to_string(atLeast) + "x" + std::to_string(atLeast);
            image->defineValue("jpeg", "size", size);
            image->size(Magick::Geometry(size));
        }
        try {
            image->read(blob);
        } catch (const Magick::WarningCorruptImage &e) {
            *error = "damaged or truncated " + format + " image: " + e.what();
            return false;
        } catch (const Magick::Warning &) {
            // Other warnings (an odd colour profile, say) leave a good image behind.
        }
        if (!image->isValid() || image->columns() == 0 || image->rows() == 0) {
            *error = "the " + format + " image is damaged or truncated: no pixels decoded";
            return false;
        }
        if (image->magick() != format) {
            *error = "the decoder read it as " + image->magick() + ", not " + format;
            return false;
        }
        image->autoOrient();
        image->colorSpace(Magick::sRGBColorspace);
    } catch (const Magick::Exception &e) {
        *error = "cannot decode the " + format + " image: " + MagickFailure(e);
        return false;
    }
    return true;
}

}  // namespace splashconv
