// ImageMagick reads PNG, JPEG, GIF, BMP and WebP here. The bytes are handed over with
// their format named, never a file name, so that nothing in a name (a coder prefix, a
// frame range) steers the decoder. The stated size limits are checked on the header
// before any pixel is decoded, and the pixel cache may spill to disk in the job's own
// folder, since a stock ImageMagick policy holds far less memory than 64 megapixels take.
#include "decode.h"

#include <magick/registry.h>

namespace splashconv {

namespace {

constexpr size_t kMaxSide = 16384;
constexpr MagickCore::MagickSizeType kMaxPixels = 64ull << 20;
// A 16-bit ImageMagick keeps 8 bytes a pixel (and 2 more for a colour-mapped image).
constexpr MagickCore::MagickSizeType kCacheBytesPerPixel = 10;
// The decoded image, one working copy as large (a crop, an orientation) and the small
// resized ones: what a job holds at once, in pixel caches.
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
void SizeResources(size_t columns, size_t rows, const std::string &scratch) {
    const MagickCore::MagickSizeType need =
        MagickCore::MagickSizeType{columns} * rows * kCacheBytesPerPixel * kCachesPerImage + kSmallCaches;
    Magick::ResourceLimits::memory(need);
    Magick::ResourceLimits::map(need);
    Magick::ResourceLimits::disk(need);
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    MagickCore::SetImageRegistry(MagickCore::StringRegistryType, "temporary-path", scratch.c_str(), exception);
    MagickCore::DestroyExceptionInfo(exception);
}

}  // namespace

std::string ScratchFolder(const std::string &output) {
    const size_t slash = output.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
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

bool DecodeImage(const Bytes &input, int atLeast, const std::string &scratch, Magick::Image *image,
                 std::string *error) {
    StartMagick();
    const std::string format = SniffImageFormat(input);
    if (format.empty()) {
        *error = "not an image in a format the converter reads (PNG, JPEG, GIF, BMP, WebP)";
        return false;
    }
    try {
        const Magick::Blob blob(input.data(), input.size());
        // The header first: a size beyond the limits is refused before pixels are decoded.
        Magick::Image header;
        header.subRange(1);
        header.magick(format);
        try {
            header.ping(blob);
        } catch (const Magick::Warning &) {
        } catch (const Magick::Exception &) {
            // The full read below tells what is wrong.
        }
        const size_t columns = header.columns(), rows = header.rows();
        if (columns > kMaxSide || rows > kMaxSide || MagickCore::MagickSizeType{columns} * rows > kMaxPixels) {
            *error = "the image is " + std::to_string(columns) + " x " + std::to_string(rows) +
                     " pixels; the converter takes at most 16384 a side and 64 megapixels (67,108,864 pixels): "
                     "scale it down first (the greeting shows 192 x 560, the icon 256 x 256)";
            return false;
        }
        SizeResources(std::max<size_t>(columns, 1), std::max<size_t>(rows, 1), scratch);

        image->subRange(1);  // an animation gives its first frame
        image->magick(format);
        if (format == "JPEG" && atLeast > 0) {
            // libjpeg scales by 1/2, 1/4 or 1/8 while decoding, keeping at least this size.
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
