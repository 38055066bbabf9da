// ImageMagick reads PNG, JPEG, GIF, BMP and WebP here. The bytes are handed over with
// their format named, never a file name, so that nothing in a name (a coder prefix, a
// frame range) steers the decoder, and resource limits refuse gigantic sizes early.
#include "decode.h"

namespace splashconv {

namespace {

constexpr size_t kMaxSide = 16384;
constexpr MagickCore::MagickSizeType kMaxPixels = 64ull << 20;

void StartMagick() {
    static const bool started = [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::width(kMaxSide);
        Magick::ResourceLimits::height(kMaxSide);
        Magick::ResourceLimits::area(kMaxPixels);
        Magick::ResourceLimits::memory(2048ull << 20);
        Magick::ResourceLimits::map(2048ull << 20);
        Magick::ResourceLimits::disk(0);
        return true;
    }();
    (void)started;
}

}  // namespace

bool DecodeImage(const Bytes &input, Magick::Image *image, std::string *error) {
    StartMagick();
    const std::string format = SniffImageFormat(input);
    if (format.empty()) {
        *error = "not an image in a format the converter reads (PNG, JPEG, GIF, BMP, WebP)";
        return false;
    }
    try {
        const Magick::Blob blob(input.data(), input.size());
        image->subRange(1);  // an animation gives its first frame
        image->magick(format);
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
        *error = "cannot decode the " + format + " image: " + e.what();
        return false;
    }
    return true;
}

}  // namespace splashconv
