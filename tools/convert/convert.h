// The converter's three jobs, each from a user's file to the form the resource set
// holds: a 256-colour BMP picture, a PCM WAVE sound, a multi-size icon. Each returns
// false with a one-line reason; nothing is written unless the whole job succeeded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace splashconv {

using Bytes = std::vector<uint8_t>;

// How a picture of another shape is brought to the picture window's shape.
enum class Fit { Crop, Pad };

struct PictureOptions {
    Fit fit = Fit::Crop;
    uint32_t background = 0x000000;  // 0xRRGGBB: the padding, and what shows through transparency
    bool dither = true;
    // 0: the greeting's 192 x 560 resource. Otherwise a picture for a window of this
    // height, as wide as that window (PictureWidthFor), which the greeting draws 1:1.
    int height = 0;
    bool trueColor = false;  // 24-bit pixels in place of 256 colours
};

// The smallest and largest height of a picture for a window of its own size.
constexpr int kMinPictureHeight = 16;
constexpr int kMaxPictureHeight = 8192;

// The picture window's width for a window of this height, as the greeting computes it.
int PictureWidthFor(int height);

// An RGB image, rows top to bottom, 3 bytes a pixel.
struct Rgb {
    int width = 0;
    int height = 0;
    Bytes pixels;
};

// What the picture job wrote.
struct PictureReport {
    int width = 0, height = 0;
    int bits = 8;      // 8, or 24 for a true-colour picture
    bool rle = false;  // BI_RLE8, or uncompressed 8-bit when that was smaller
    size_t fileSize = 0;
    int colors = 0;  // distinct colours after quantisation
};

struct IconOptions {
    Fit fit = Fit::Pad;  // the whole image by default, as a logo wants
};

// What the icon job saw of its smallest size.
struct IconReport {
    double smallSpread = 0;  // the 16-pixel icon's brightness spread (standard deviation, 0..0.5)
    double largeSpread = 0;  // the same of the 256-pixel icon
    bool smallDetailLost = false;
};

// What the sound job wrote.
struct SoundReport {
    bool keptAsItIs = false;
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    double seconds = 0;
};

// Longer sounds still convert, with a warning: the greeting stays up as long as its sound.
constexpr double kLongSoundSeconds = 15.0;
// The one length limit for every sound form: past it the file is surely the wrong one.
constexpr int kMaxSoundSeconds = 600;

// The whole input file, bounded; false with the reason when it cannot be read.
bool ReadInput(const std::string &path, Bytes *data, std::string *error);

// The picture fitted to the window's shape and resampled to the resource's size (the
// options' height, or 192 x 560), before any colour reduction: the ideal that the
// written picture approximates.
bool FitPicture(const Bytes &input, const PictureOptions &options, Rgb *out, std::string *error);

bool ConvertPicture(const std::string &input, const std::string &output, const PictureOptions &options,
                    PictureReport *report, std::string *error);
bool ConvertSound(const std::string &input, const std::string &output, SoundReport *report, std::string *error);
bool ConvertIcon(const std::string &input, const std::string &output, const IconOptions &options, IconReport *report,
                 std::string *error);

// The largest image of an icon file as PNG, for a desktop entry; its side in pixels.
bool IconToPng(const std::string &input, const std::string &output, int *side, std::string *error);

// Image files the picture and icon jobs accept, told by their first bytes: the decoder's
// format name, or empty for anything else.
std::string SniffImageFormat(const Bytes &data);

// Has SIGINT, SIGTERM and SIGHUP remove `folder` and the files in it (a job's scratch
// folder) before the process ends; an empty path stops that.
void RemoveFolderOnSignal(const std::string &folder);

// Writes the file under a temporary name beside the target and renames it into place,
// so a failure never leaves a half-written output; SIGINT, SIGTERM and SIGHUP during the
// job remove the temporary file before the process ends.
class OutputFile {
public:
    explicit OutputFile(const std::string &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    const std::string &temporaryPath() const { return temporary_; }
    bool Write(const Bytes &data, std::string *error);
    bool Commit(std::string *error);

private:
    std::string path_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace splashconv
