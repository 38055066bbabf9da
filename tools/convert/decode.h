// Decoding a user's image through ImageMagick, shared by the picture and icon jobs: only
// the formats told by their signatures, within size limits, damage reported as failure.
#pragma once

#include <Magick++.h>

#include "convert.h"

namespace splashconv {

// The image's first frame, in sRGB, upright. A job that needs no more than `atLeast`
// pixels on each side lets a JPEG decode at a reduced size of at least that (0: full).
// The caches are sized for the image and for the job's output of `outputPixels`; those
// too large for memory go to files in `scratch`, a folder of the job's own.
bool DecodeImage(const Bytes &input, int atLeast, uint64_t outputPixels, const std::string &scratch,
                 Magick::Image *image, std::string *error);

// A folder of the job's own beside the output, for its pixel caches: made when the job
// starts, removed with what is left in it when the job ends, and on SIGINT, SIGTERM and
// SIGHUP before the process ends (two jobs writing into one folder keep apart). Where it
// cannot be made, the output's folder serves, and is left in place.
class JobScratch {
public:
    explicit JobScratch(const std::string &output);
    ~JobScratch();
    JobScratch(const JobScratch &) = delete;
    JobScratch &operator=(const JobScratch &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

// The reason for a failure of ImageMagick, with what to do when it ran out of room.
std::string MagickFailure(const Magick::Exception &e);

}  // namespace splashconv
