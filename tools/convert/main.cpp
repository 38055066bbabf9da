// splashconv: turns a user's picture, sound and icon into the greeting's resource forms.
// The build runs it for the SPLASH_PICTURE, SPLASH_SOUND and SPLASH_ICON settings; a
// user can run it alone to see what the greeting will carry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert.h"

namespace {

const char kUsage[] =
    "usage: splashconv picture IN OUT.bmp [--fit crop|pad] [--background RRGGBB] [--no-dither]\n"
    "                  [--height H] [--true-color]\n"
    "       splashconv sound IN OUT.wav\n"
    "       splashconv icon IN OUT.ico [--fit crop|pad]\n"
    "       splashconv icon-png IN.ico OUT.png\n"
    "\n"
    "picture  reads PNG, JPEG, GIF, BMP or WebP of up to 16384 pixels a side and 64\n"
    "         megapixels; crops (or pads with the background colour, default 000000) to\n"
    "         the greeting window's shape, resamples to the 192 x 560 picture resource\n"
    "         (Lanczos), reduces to 256 colours with Floyd-Steinberg dithering and writes\n"
    "         RLE8, or plain 8-bit when smaller. Transparent parts show the background.\n"
    "         --height H writes a picture for a window H lines high instead, as wide as\n"
    "         that window (16 to 8192 lines), which a crisp greeting draws 1:1;\n"
    "         --true-color keeps 24-bit colour in place of 256 colours.\n"
    "sound    writes PCM WAVE the greeting plays: 8 or 16 bits, one or two channels, at\n"
    "         most 48000 Hz. Such a WAVE file is kept as it is; any other WAVE and FLAC,\n"
    "         Ogg Vorbis, Opus and MP3 are decoded to 16-bit PCM, more than two channels\n"
    "         mixed into one, rates above 48000 Hz resampled to 48000. At most 10 minutes,\n"
    "         whatever the form. Prints the length (the greeting lasts as long) and warns\n"
    "         above 15 s.\n"
    "icon     writes 16, 32, 48 and 256-pixel images from any image 'picture' reads,\n"
    "         the whole image padded with transparency (default) or its centre cropped\n"
    "         to a square; warns when the 16-pixel icon keeps little of the detail.\n"
    "icon-png writes the largest image of an icon file as PNG (the desktop entry's).\n"
    "\n"
    "Images beyond the memory of ImageMagick's policy spill to disk beside OUT.\n"
    "On failure it prints why, exits with 1 and leaves no output file (also when\n"
    "interrupted by SIGINT, SIGTERM or SIGHUP).\n";

int Fail(const std::string &file, const std::string &why) {
    std::fprintf(stderr, "splashconv: %s: %s\n", file.c_str(), why.c_str());
    return 1;
}

int Usage(const char *why) {
    if (why != nullptr) std::fprintf(stderr, "splashconv: %s\n", why);
    std::fputs(kUsage, why != nullptr ? stderr : stdout);
    return why != nullptr ? 2 : 0;
}

bool ParseColor(const char *text, uint32_t *rgb) {
    if (text[0] == '#') ++text;
    if (std::strlen(text) != 6 || std::strspn(text, "0123456789abcdefABCDEF") != 6) return false;
    *rgb = static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
    return true;
}

bool ParseFit(const std::string &text, splashconv::Fit *fit) {
    if (text != "crop" && text != "pad") return false;
    *fit = text == "crop" ? splashconv::Fit::Crop : splashconv::Fit::Pad;
    return true;
}

int Picture(int argc, char **argv) {
    splashconv::PictureOptions options;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fit" && i + 1 < argc) {
            if (!ParseFit(argv[++i], &options.fit)) return Usage("--fit takes crop or pad");
        } else if (option == "--background" && i + 1 < argc) {
            if (!ParseColor(argv[++i], &options.background)) return Usage("--background takes a colour as RRGGBB");
        } else if (option == "--no-dither") {
            options.dither = false;
        } else if (option == "--true-color") {
            options.trueColor = true;
        } else if (option == "--height" && i + 1 < argc) {
            char *end = nullptr;
            const long height = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || height < splashconv::kMinPictureHeight || height > splashconv::kMaxPictureHeight)
                return Usage("--height takes a number of lines from 16 to 8192");
            options.height = static_cast<int>(height);
        } else {
            return Usage(("unknown option " + option).c_str());
        }
    }
    splashconv::PictureReport report;
    std::string error;
    if (!splashconv::ConvertPicture(argv[2], argv[3], options, &report, &error)) return Fail(argv[2], error);
    if (report.bits == 24)
        std::printf("picture: %s, %d x %d, 24-bit, %zu bytes\n", argv[3], report.width, report.height, report.fileSize);
    else
        std::printf("picture: %s, %d x %d, %d colours, %s, %zu bytes\n", argv[3], report.width, report.height,
                    report.colors, report.rle ? "RLE8" : "uncompressed 8-bit", report.fileSize);
    return 0;
}

int Sound(int argc, char **argv) {
    if (argc != 4) return Usage("sound takes IN and OUT");
    splashconv::SoundReport report;
    std::string error;
    if (!splashconv::ConvertSound(argv[2], argv[3], &report, &error)) return Fail(argv[2], error);
    std::printf("sound: %s, %.3f s, %u Hz, %u channel%s, %u-bit PCM%s\n", argv[3], report.seconds, report.rate,
                report.channels, report.channels == 1 ? "" : "s", report.bits,
                report.keptAsItIs ? " (kept as it is)" : "");
    if (report.seconds > splashconv::kLongSoundSeconds)
        std::fprintf(stderr, "splashconv: warning: %s lasts %.1f s; the greeting stays up as long as its sound\n",
                     argv[2], report.seconds);
    return 0;
}

int Icon(int argc, char **argv) {
    splashconv::IconOptions options;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fit" && i + 1 < argc) {
            if (!ParseFit(argv[++i], &options.fit)) return Usage("--fit takes crop or pad");
        } else {
            return Usage(("unknown option " + option).c_str());
        }
    }
    splashconv::IconReport report;
    std::string error;
    if (!splashconv::ConvertIcon(argv[2], argv[3], options, &report, &error)) return Fail(argv[2], error);
    std::printf("icon: %s, 16, 32, 48 and 256 pixels\n", argv[3]);
    if (report.smallDetailLost)
        std::fprintf(stderr,
                     "splashconv: warning: %s: at 16 pixels the icon keeps little of its detail (brightness spread "
                     "%.3f); a simpler picture or --fit %s may read better\n",
                     argv[2], report.smallSpread, options.fit == splashconv::Fit::Pad ? "crop" : "pad");
    return 0;
}

int IconPng(int argc, char **argv) {
    if (argc != 4) return Usage("icon-png takes IN.ico and OUT.png");
    int side = 0;
    std::string error;
    if (!splashconv::IconToPng(argv[2], argv[3], &side, &error)) return Fail(argv[2], error);
    std::printf("icon-png: %s, %d pixels\n", argv[3], side);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // The toolkit runs on the layer here: never a display, whatever the environment says.
    setenv("WINLAYER_HEADLESS", "1", 1);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(nullptr);
    if (argc < 4) return Usage("missing arguments");
    const std::string job = argv[1];
    if (job == "picture") return Picture(argc, argv);
    if (job == "sound") return Sound(argc, argv);
    if (job == "icon") return Icon(argc, argv);
    if (job == "icon-png") return IconPng(argc, argv);
    return Usage(("unknown job " + job).c_str());
}
