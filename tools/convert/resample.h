// One Lanczos resample of a decoded image onto an output of its own size, with the part
// of the source it shows placed to the sub-pixel: the picture and icon jobs' one
// resampling step. Only a few rows are held at a time besides the output.
#pragma once

#include <functional>

#include "decode.h"

namespace splashconv {

// Which part of the source lands on the output. The frame is a rectangle of the source
// of the ratio `shape` (width to height), centred: cropped, the largest that fits in the
// source; padded, the smallest that holds the whole source (transparent around it). The
// frame is scaled onto width x height, by one scale for both axes when `uniform`
// (the output's ratio is then taken for the frame's), else by each axis's own.
struct Placement {
    int width = 0, height = 0;
    double shape = 1;
    Fit fit = Fit::Crop;
    bool uniform = true;
};

// Hands each output row, top to bottom, to `row` as width x 4 floats: red, green, blue
// premultiplied by alpha, then alpha, each 0..1; outside the source, alpha is 0.
// False with the reason when the source cannot be read.
bool Resample(RowSource &source, const Placement &placement, const std::function<void(int, const float *)> &row,
              std::string *error);

}  // namespace splashconv
