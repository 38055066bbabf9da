// How close a crisp picture comes to a uniform Lanczos resample on a wallpaper of hairline
// stripes, where a scale that differs between the axes or a crop off by a fraction of a
// pixel shows at once: for each window height, the picture converted for that window
// (256 colours, read back through the toolkit) and the converter's fitted picture before
// colour reduction, each against a reference computed here independently, pixel by
// pixel in two dimensions in double precision: one scale for both axes, the crop centred
// to the sub-pixel. Prints one line a height; exits with 1 when the 256-colour picture
// is below the bound (36 dB).
// Usage: hairline_study [HEIGHT...] (default: the heights of the README's tables)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dib.h"
#include "fixtures.h"
#include "splash.h"

namespace {

constexpr int kSourceWidth = 3840, kSourceHeight = 2160;
constexpr double kBound = 36.0;

// 1-pixel dark lines on a light ground, every 5 columns and every 7 rows, and a colour
// gradient across, so that a shift or stretch of a fraction of a pixel moves every line.
std::vector<double> Wallpaper() {
    std::vector<double> rgb(static_cast<size_t>(kSourceWidth) * kSourceHeight * 3);
    for (int y = 0; y < kSourceHeight; ++y)
        for (int x = 0; x < kSourceWidth; ++x) {
            const bool line = x % 5 == 0 || y % 7 == 0;
            double *p = &rgb[(static_cast<size_t>(y) * kSourceWidth + x) * 3];
            p[0] = line ? 30 : 230;
            p[1] = line ? 40 : 200 + 30.0 * x / kSourceWidth;
            p[2] = line ? 90 : 180 + 40.0 * y / kSourceHeight;
        }
    return rgb;
}

double Lanczos(double t) {
    t = std::fabs(t);
    if (t < 1e-12) return 1;
    if (t >= 3) return 0;
    const double x = M_PI * t;
    return 3 * std::sin(x) * std::sin(x / 3) / (x * x);
}

// The uniform resample of the wallpaper's centre onto width x height: one scale, the
// height's (the wallpaper is wider than the window), output pixel centres mapped into
// the source, each output pixel the normalised 2D sum over the kernel's reach, source
// pixels beyond an edge taken as the edge's own.
std::vector<double> Reference(const std::vector<double> &source, int width, int height) {
    const double scale = static_cast<double>(height) / kSourceHeight, reach = std::min(scale, 1.0);
    const double support = 3 / reach;
    const double offsetX = (kSourceWidth - width / scale) / 2, offsetY = (kSourceHeight - height / scale) / 2;
    std::vector<double> out(static_cast<size_t>(width) * height * 3);
    for (int Y = 0; Y < height; ++Y) {
        const double cy = offsetY + (Y + 0.5) / scale;
        for (int X = 0; X < width; ++X) {
            const double cx = offsetX + (X + 0.5) / scale;
            double sum[3] = {0, 0, 0}, total = 0;
            for (int j = static_cast<int>(std::ceil(cy - 0.5 - support)); j <= std::floor(cy - 0.5 + support); ++j) {
                const double wy = Lanczos((j + 0.5 - cy) * reach);
                const int sy = std::clamp(j, 0, kSourceHeight - 1);
                for (int i = static_cast<int>(std::ceil(cx - 0.5 - support)); i <= std::floor(cx - 0.5 + support);
                     ++i) {
                    const double w = wy * Lanczos((i + 0.5 - cx) * reach);
                    const double *p =
                        &source[(static_cast<size_t>(sy) * kSourceWidth + std::clamp(i, 0, kSourceWidth - 1)) * 3];
                    for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
                    total += w;
                }
            }
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(Y) * width + X) * 3 + c] = std::clamp(sum[c] / total, 0.0, 255.0);
        }
    }
    return out;
}

double Psnr(const std::vector<double> &reference, const std::vector<uint8_t> &pixels) {
    double sum = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double d = reference[i] - pixels[i];
        sum += d * d;
    }
    const double mse = sum / reference.size();
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The converted picture as the greeting gets it, as RGB rows top to bottom.
bool Shown(const std::string &bmp, int width, int height, std::vector<uint8_t> *rgb) {
    PackedDib dib = LoadDibFile(bmp.c_str());
    if (dib == NULL) return false;
    HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    GlobalFree(dib);
    if (bitmap == NULL) return false;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    HDC screen = GetDC(NULL);
    const int lines = GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(NULL, screen);
    DeleteObject(bitmap);
    rgb->clear();
    for (uint32_t p : pixels) rgb->insert(rgb->end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return lines == height;
}

}  // namespace

int main(int argc, char **argv) {
    setenv("WINLAYER_HEADLESS", "1", 1);
    std::vector<int> heights;
    for (int i = 1; i < argc; ++i) heights.push_back(std::atoi(argv[i]));
    if (heights.empty()) heights = {768, 972, 1080, 1296, 1440, 1944, 2160, 2592};
    Magick::InitializeMagick(nullptr);
    const std::vector<double> wallpaper = Wallpaper();
    std::vector<uint8_t> bytes(wallpaper.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(std::lround(wallpaper[i]));
    const std::string dir = fixtures::FreshDir("hairline");
    const std::string input = dir + "/wallpaper.png", output = dir + "/picture.bmp";
    fixtures::WriteFile(
        input,
        fixtures::Encode(Magick::Image(kSourceWidth, kSourceHeight, "RGB", Magick::CharPixel, bytes.data()), "PNG"));
    const splashconv::Bytes png = fixtures::ReadFile(input);
    bool ok = true;
    std::printf("%7s %7s %14s %14s\n", "height", "width", "fitted dB", "256 colours dB");
    for (int height : heights) {
        splashconv::PictureOptions options;
        options.height = height;
        const int width = splashconv::PictureWidthFor(height);
        const std::vector<double> reference = Reference(wallpaper, width, height);
        splashconv::Rgb fitted;
        std::string error;
        splashconv::PictureReport report;
        std::vector<uint8_t> shown;
        if (!splashconv::FitPicture(png, options, &fitted, &error) ||
            !splashconv::ConvertPicture(input, output, options, &report, &error) ||
            !Shown(output, width, height, &shown)) {
            std::fprintf(stderr, "hairline_study: %d lines: %s\n", height, error.c_str());
            ok = false;
            continue;
        }
        const double fittedDb = Psnr(reference, fitted.pixels), shownDb = Psnr(reference, shown);
        std::printf("%7d %7d %14.1f %14.1f\n", height, width, fittedDb, shownDb);
        ok = ok && shownDb >= kBound;
    }
    std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
    return ok ? 0 : 1;
}
