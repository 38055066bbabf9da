// Decoding a user's image through ImageMagick, shared by the picture and icon jobs: only
// the formats told by their signatures, within size limits, damage reported as failure.
#pragma once

#include <Magick++.h>

#include <memory>

#include "convert.h"

namespace splashconv {

// A decoded image handed to the resampler row by row, top to bottom, each row at most
// once: ImageMagick's image, or a PNG that libpng reads one row at a time as it is
// asked for, so that no whole image is held.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Row y (past every row asked for before) as width x 4 floats: red, green and blue
    // premultiplied by alpha, then alpha, each 0..1. False with the reason.
    virtual bool Row(int y, float *rgba, std::string *error) = 0;
};

// The image as rows: a PNG that is not interlaced through libpng, anything else decoded
// whole by DecodeImage.
bool OpenImage(const Bytes &input, int atLeast, uint64_t outputPixels, const std::string &scratch,
               std::unique_ptr<RowSource> *source, std::string *error);

// A PNG read row by row; null when it is interlaced (its rows come in passes over the
// whole image) or its header is damaged, with the reason in *error for the latter.
std::unique_ptr<RowSource> PngRows(const Bytes &png, std::string *error);

// The byte ranges of the PNG that make its pixels: the signature, the critical chunks,
// transparency and the colour space's plain numbers, and whatever follows a chunk that
// runs past the end (for the decoder to report).
std::vector<std::pair<size_t, size_t>> PixelChunks(const Bytes &png);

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
