// Decoding a user's image through ImageMagick, shared by the picture and icon jobs: only
// the formats told by their signatures, within size limits, damage reported as failure.
#pragma once

#include <Magick++.h>

#include "convert.h"

namespace splashconv {

// The image's first frame, in sRGB, upright. A job that needs no more than `atLeast`
// pixels on each side lets a JPEG decode at a reduced size of at least that (0: full).
// Pixel caches too large for memory go to files in `scratch`, a folder of the job's own.
bool DecodeImage(const Bytes &input, int atLeast, const std::string &scratch, Magick::Image *image, std::string *error);

// The folder of an output file, where a job keeps its pixel caches.
std::string ScratchFolder(const std::string &output);

// The reason for a failure of ImageMagick, with what to do when it ran out of room.
std::string MagickFailure(const Magick::Exception &e);

}  // namespace splashconv
