// Judges a screenshot of a crisp greeting: the picture window's client area against a
// Lanczos resample of the user's image straight to the window's size, and against what
// a picture converted for exactly that window reaches drawn 1:1. Prints one line of
// key=value pairs; exits with 1 when the shot is more than 1.5 dB below that or its
// mean brightness more than 1% off the ideal's.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dib.h"
#include "fixtures.h"
#include "splash.h"

namespace {

using Pixels = std::vector<uint32_t>;  // 0x00RRGGBB, rows top to bottom

struct Image {
    int width = 0, height = 0;
    Pixels pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Image FromRgb(const splashconv::Rgb &rgb) {
    Image out{rgb.width, rgb.height, Pixels(static_cast<size_t>(rgb.width) * rgb.height)};
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = rgb.pixels[3 * i] << 16 | rgb.pixels[3 * i + 1] << 8 | rgb.pixels[3 * i + 2];
    return out;
}

bool ReadShot(const std::string &path, Image *out) {
    try {
        Magick::Image image(path);
        splashconv::Rgb rgb;
        rgb.width = static_cast<int>(image.columns());
        rgb.height = static_cast<int>(image.rows());
        rgb.pixels.resize(static_cast<size_t>(rgb.width) * rgb.height * 3);
        image.write(0, 0, image.columns(), image.rows(), "RGB", Magick::CharPixel, rgb.pixels.data());
        *out = FromRgb(rgb);
        return true;
    } catch (const Magick::Exception &e) {
        std::fprintf(stderr, "crisp_judge: %s: %s\n", path.c_str(), e.what());
        return false;
    }
}

// A BMP file decoded by the toolkit and the layer, as the greeting's bitmap holds it.
bool ReadBmp(const std::string &path, Image *out) {
    PackedDib dib = LoadDibFile(path.c_str());
    HBITMAP bitmap = dib != NULL ? DdbFromDib(dib, NULL, DIB_RGB_COLORS) : NULL;
    const BITMAPINFOHEADER *header = dib != NULL ? static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib)) : NULL;
    bool ok = false;
    if (bitmap != NULL && header != NULL) {
        out->width = header->biWidth;
        out->height = std::abs(header->biHeight);
        out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), out->width, -out->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(NULL);
        ok = GetDIBits(screen, bitmap, 0, out->height, out->pixels.data(), &info, DIB_RGB_COLORS) == out->height;
        ReleaseDC(NULL, screen);
        for (uint32_t &p : out->pixels) p &= 0xFFFFFF;
    }
    if (bitmap != NULL) DeleteObject(bitmap);
    if (dib != NULL) GlobalFree(dib);
    return ok;
}

double Luma(uint32_t p) { return 0.299 * (p >> 16 & 0xFF) + 0.587 * (p >> 8 & 0xFF) + 0.114 * (p & 0xFF); }

// PSNR and brightness ratio of a (at its offset) against b (from its origin) over w x h.
void Compare(const Image &a, int ax, int ay, const Image &b, int w, int h, double *psnr, double *brightness) {
    double sum = 0, la = 0, lb = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = a.At(ax + x, ay + y), q = b.At(x, y);
            for (int s = 0; s < 24; s += 8) {
                const double d = double(p >> s & 0xFF) - double(q >> s & 0xFF);
                sum += d * d;
            }
            la += Luma(p);
            lb += Luma(q);
        }
    }
    const double mse = sum / (3.0 * w * h);
    *psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    *brightness = lb == 0 ? 1.0 : la / lb;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: crisp_judge IMAGE SHOT [--fit crop|pad] [--background RRGGBB] [--true-color] "
                 "[--no-dither] [--own-dir DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    setenv("WINLAYER_HEADLESS", "1", 1);
    if (argc < 3) return Usage();
    Magick::InitializeMagick(nullptr);
    splashconv::PictureOptions options;
    std::string own_dir = "/tmp";
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fit" && i + 1 < argc) {
            options.fit = std::strcmp(argv[++i], "pad") == 0 ? splashconv::Fit::Pad : splashconv::Fit::Crop;
        } else if (option == "--background" && i + 1 < argc) {
            options.background = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        } else if (option == "--true-color") {
            options.trueColor = true;
        } else if (option == "--no-dither") {
            options.dither = false;
        } else if (option == "--own-dir" && i + 1 < argc) {
            own_dir = argv[++i];
        } else {
            return Usage();
        }
    }
    Image shot;
    if (!ReadShot(argv[2], &shot)) return 2;
    const int cy = shot.height - shot.height / 10, cx = static_cast<int>(cy * SPLASH_WIDTH_FACTOR);
    const int x0 = (shot.width - cx) / 2, y0 = (shot.height - cy) / 2;
    // The client area: inside the one-pixel border; the paint's last two columns and rows
    // fall outside it.
    const int w = cx - 2, h = cy - 2;

    options.height = cy;
    std::string error;
    splashconv::Rgb ideal_rgb;
    if (!splashconv::FitPicture(fixtures::ReadFile(argv[1]), options, &ideal_rgb, &error)) {
        std::fprintf(stderr, "crisp_judge: %s\n", error.c_str());
        return 2;
    }
    const Image ideal = FromRgb(ideal_rgb);
    const std::string own_path = own_dir + "/crisp_judge_own_" + std::to_string(cy) + ".bmp";
    splashconv::PictureReport report;
    Image own;
    if (!splashconv::ConvertPicture(argv[1], own_path, options, &report, &error) || !ReadBmp(own_path, &own)) {
        std::fprintf(stderr, "crisp_judge: the picture for %d lines: %s\n", cy, error.c_str());
        return 2;
    }
    std::remove(own_path.c_str());

    double psnr = 0, brightness = 0, own_psnr = 0, own_brightness = 0;
    Compare(shot, x0 + 1, y0 + 1, ideal, w, h, &psnr, &brightness);
    Compare(own, 0, 0, ideal, w, h, &own_psnr, &own_brightness);
    const bool pass = psnr >= own_psnr - 1.5 && std::fabs(brightness - 1) <= 0.01;
    std::printf("screen=%dx%d window=%dx%d psnr=%.2f own=%.2f brightness=%.4f pass=%d\n", shot.width, shot.height, cx,
                cy, psnr, own_psnr, brightness, pass ? 1 : 0);
    return pass ? 0 : 1;
}
