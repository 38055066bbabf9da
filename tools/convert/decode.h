// Decoding a user's image through ImageMagick, shared by the picture and icon jobs: only
// the formats told by their signatures, within size limits, damage reported as failure.
#pragma once

#include <Magick++.h>

#include "convert.h"

namespace splashconv {

// The image's first frame, in sRGB, upright.
bool DecodeImage(const Bytes &input, Magick::Image *image, std::string *error);

}  // namespace splashconv
