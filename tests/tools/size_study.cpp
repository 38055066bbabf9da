// How a picture of a given height looks once the greeting has stretched it onto 768,
// 1080, 1440 and 2160-line screens: the platform's default stretch (nearest pixel when
// enlarging, BLACKONWHITE when shrinking) against a Lanczos resample straight to the
// window's size. Prints the README's size table; not a test, nothing is asserted.
#include <cmath>
#include <cstdio>

#include "dib.h"
#include "fixtures.h"
#include "splash.h"

namespace {

using Pixels = std::vector<uint32_t>;  // 0x00RRGGBB, rows top to bottom

Pixels Export(Magick::Image image) {
    Pixels out(image.columns() * image.rows());
    std::vector<uint8_t> rgb(out.size() * 3);
    image.write(0, 0, image.columns(), image.rows(), "RGB", Magick::CharPixel, rgb.data());
    for (size_t i = 0; i < out.size(); ++i) out[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return out;
}

Magick::Image Resampled(const Magick::Image &photo, int width, int height) {
    Magick::Image image = photo;
    image.filterType(Magick::LanczosFilter);
    Magick::Geometry size(width, height);
    size.aspect(true);
    image.resize(size);
    return image;
}

BITMAPINFO Info(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return info;
}

// The source drawn by StretchBlt with the device context's default mode.
Pixels Stretched(const Pixels &source, int sw, int sh, int dw, int dh) {
    HDC screen = GetDC(NULL);
    BITMAPINFO info = Info(sw, sh);
    HBITMAP src = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, source.data(), &info, DIB_RGB_COLORS);
    HBITMAP dst = CreateCompatibleBitmap(screen, dw, dh);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, src), oldTo = SelectObject(to, dst);
    StretchBlt(to, 0, 0, dw, dh, from, 0, 0, sw, sh, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    Pixels out(static_cast<size_t>(dw) * dh);
    BITMAPINFO outInfo = Info(dw, dh);
    GetDIBits(screen, dst, 0, dh, out.data(), &outInfo, DIB_RGB_COLORS);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(src);
    DeleteObject(dst);
    ReleaseDC(NULL, screen);
    return out;
}

double Luma(uint32_t p) { return 0.299 * (p >> 16 & 0xFF) + 0.587 * (p >> 8 & 0xFF) + 0.114 * (p & 0xFF); }

void Compare(const Pixels &a, const Pixels &b, double *psnr, double *brightness) {
    double sum = 0, la = 0, lb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int s = 0; s < 24; s += 8) {
            const double d = double(a[i] >> s & 0xFF) - double(b[i] >> s & 0xFF);
            sum += d * d;
        }
        la += Luma(a[i]);
        lb += Luma(b[i]);
    }
    *psnr = 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * a.size())));
    *brightness = la / lb;
}

}  // namespace

int main() {
    Magick::InitializeMagick(nullptr);
    // A photograph-like picture already in the window's shape, large enough for every case.
    const Magick::Image photo = fixtures::Photo(1411, 3888);
    const int heights[] = {280, 420, 560, 692, 972, 1296, 1944};
    const int screens[] = {768, 1080, 1440, 2160};
    std::printf("| picture height |");
    for (int s : screens) std::printf(" %d-line screen |", s);
    std::printf("\n|---|");
    for (size_t i = 0; i < std::size(screens); ++i) std::printf("---|");
    std::printf("\n");
    for (int h : heights) {
        const int w = static_cast<int>(std::lround(h * 192.0 / 560));  // the resource's pixel shape
        const Pixels picture = Export(Resampled(photo, w, h));
        std::printf("| %d x %d |", w, h);
        for (int s : screens) {
            const int cy = s - s / 10, cx = static_cast<int>(cy * SPLASH_WIDTH_FACTOR);
            const Pixels shown = Stretched(picture, w, h, cx, cy);
            const Pixels ideal = Export(Resampled(photo, cx, cy));
            double psnr = 0, brightness = 0;
            Compare(shown, ideal, &psnr, &brightness);
            std::printf(" x%.2f: %.1f dB, brightness %.0f%% |", double(cy) / h, psnr, 100 * brightness);
        }
        std::printf("\n");
    }
    return 0;
}
