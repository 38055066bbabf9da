// The converter's three jobs on inputs made at test time: every accepted format, the
// fitted picture's fidelity to the ideal resample once reduced to 256 colours and read
// back through the toolkit, the shape rules, and refusals that leave no file behind.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "dib.h"
#include "fixtures.h"
#include "splash.h"
#include "winlayer.h"
#include "../common/bytes_fixture.h"

// libsndfile leaves the Vorbis decoder's state allocated when an Ogg stream's headers
// are damaged: the failed open returns no handle that could free it. The converter is
// a one-shot program, so the leak check ignores this one source.
extern "C" const char *__lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace {

using fixtures::Bytes;

using testbytes::Le16;
using testbytes::Le32;

// The picture file as the greeting gets it: loaded by the toolkit, turned into a device
// bitmap, read back as RGB rows top to bottom.
bool ShownPixels(const std::string &bmp, splashconv::Rgb *out, int width = 192, int height = 560) {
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
    if (lines != height) return false;
    out->width = width;
    out->height = height;
    out->pixels.clear();
    for (uint32_t p : pixels) out->pixels.insert(out->pixels.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    return true;
}

double Psnr(const splashconv::Rgb &a, const splashconv::Rgb &b) {
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    const double mse = sum / a.pixels.size();
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The colour at (x, y) of an RGB image, 0xRRGGBB.
uint32_t At(const splashconv::Rgb &image, int x, int y) {
    const uint8_t *p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// Every test's folder lies in one folder of this process (fixtures::FreshDir), removed
// when the tests end.
class RemoveTestFolders : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("splashconv-" + std::to_string(getpid())),
                                    ignored);
    }
};
::testing::Environment *const kRemoveTestFolders = ::testing::AddGlobalTestEnvironment(new RemoveTestFolders);

class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        dir = fixtures::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string Put(const std::string &name, const Bytes &data) {
        const std::string path = dir + "/" + name;
        fixtures::WriteFile(path, data);
        return path;
    }
    std::string dir;
};

// The 256-colour pictures stay this close to the ideal resample (the fitted, Lanczos
// resampled picture before colour reduction). Measured on the photograph-like fixture
// with Floyd-Steinberg dithering: 32.6 dB from PNG, JPEG and BMP, 33.1 dB from WebP,
// 38.0 dB from GIF (already 256 colours); without dithering 35.2 dB (dithering trades
// squared error for the absence of banding). A wrong palette or a lost row falls far
// below the bound; a shifted picture is caught by the comparison with shifted ideals.
constexpr double kMinPsnr = 31.0;

// The ideal moved by dx pixels, repeating the edge column.
splashconv::Rgb Shifted(const splashconv::Rgb &image, int dx) {
    splashconv::Rgb out = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int from = std::clamp(x - dx, 0, image.width - 1);
            std::memcpy(&out.pixels[(size_t(y) * image.width + x) * 3],
                        &image.pixels[(size_t(y) * image.width + from) * 3], 3);
        }
    return out;
}

TEST_F(Converter, EveryImageFormatBecomesA256ColourPictureCloseToTheIdeal) {
    const Magick::Image photo = fixtures::Photo(480, 640);
    const struct {
        const char *format;
        bool dither;
    } cases[] = {{"PNG", true}, {"JPEG", true}, {"GIF", true}, {"BMP", true}, {"WEBP", true}, {"PNG", false}};
    Bytes ditheredPng;
    for (const auto &c : cases) {
        const char *format = c.format;
        SCOPED_TRACE(std::string(format) + (c.dither ? "" : " without dithering"));
        const Bytes input = fixtures::Encode(photo, format);
        const std::string in = Put(std::string("photo.") + format, input), out = dir + "/picture.bmp";
        splashconv::PictureReport report;
        std::string error;
        splashconv::PictureOptions options;
        options.dither = c.dither;
        ASSERT_TRUE(splashconv::ConvertPicture(in, out, options, &report, &error)) << error;

        const Bytes bmp = fixtures::ReadFile(out);
        EXPECT_EQ(bmp.size(), report.fileSize);
        EXPECT_EQ(Le32(bmp, 2), bmp.size());  // bfSize
        EXPECT_EQ(Le32(bmp, 10), 1078u);      // bfOffBits
        EXPECT_EQ(Le32(bmp, 18), 192u);
        EXPECT_EQ(Le32(bmp, 22), 560u);
        EXPECT_EQ(Le16(bmp, 28), 8);
        EXPECT_EQ(Le32(bmp, 30), report.rle ? 1u : 0u);
        EXPECT_EQ(Le32(bmp, 46), 256u);
        EXPECT_EQ(Le32(bmp, 34) + 1078, bmp.size());  // biSizeImage covers exactly the bits

        splashconv::Rgb ideal, shown;
        ASSERT_TRUE(splashconv::FitPicture(input, {}, &ideal, &error)) << error;
        ASSERT_TRUE(ShownPixels(out, &shown));
        const double psnr = Psnr(ideal, shown);
        RecordProperty(std::string("psnr_") + format + (c.dither ? "" : "_plain"), std::to_string(psnr));
        EXPECT_GE(psnr, kMinPsnr);
        EXPECT_GT(psnr, Psnr(Shifted(ideal, 1), shown) + 1);
        EXPECT_GT(psnr, Psnr(Shifted(ideal, -1), shown) + 1);
        std::printf("%s%s: %.1f dB, %s, %zu bytes\n", format, c.dither ? "" : " without dithering", psnr,
                    report.rle ? "RLE8" : "plain", bmp.size());
        if (std::strcmp(format, "PNG") == 0 && c.dither) ditheredPng = bmp;
        if (!c.dither) {
            EXPECT_NE(bmp, ditheredPng);  // the option reaches the quantiser
        }
    }
}

// Drawn art with flat areas compresses: the smaller RLE8 form is chosen, and its stream
// has the properties the greeting's picture keeps (every row ends, no deltas, one end
// of bitmap as the last code, biSizeImage its exact length).
TEST_F(Converter, FlatArtIsStoredAsRle8ThatDecodesToThePlainPicture) {
    Magick::Image art(Magick::Geometry(300, 800), Magick::Color("skyblue"));
    art.fillColor("orange");
    art.draw(Magick::DrawableCircle(150, 300, 150, 420));
    art.fillColor("darkgreen");
    art.draw(Magick::DrawableRectangle(0, 600, 300, 800));
    const std::string in = Put("art.gif", fixtures::Encode(art, "GIF"));
    splashconv::PictureReport rle, plain;
    std::string error;
    ASSERT_TRUE(splashconv::ConvertPicture(in, dir + "/rle.bmp", {}, &rle, &error)) << error;
    ASSERT_TRUE(rle.rle);
    EXPECT_LT(rle.fileSize, 192u * 560 / 4);

    const Bytes bmp = fixtures::ReadFile(dir + "/rle.bmp");
    const size_t size = Le32(bmp, 34);
    ASSERT_EQ(1078 + size, bmp.size());
    size_t p = 1078, rows = 0, x = 0;
    bool ended = false;
    while (p + 1 < bmp.size() && !ended) {
        const uint8_t count = bmp[p], value = bmp[p + 1];
        p += 2;
        if (count != 0) {
            x += count;
        } else if (value == 0) {
            EXPECT_EQ(x, 192u) << "row " << rows;
            x = 0;
            ++rows;
        } else if (value == 1) {
            ended = true;
        } else {
            ASSERT_NE(value, 2) << "delta code";
            x += value;
            p += value + (value & 1);
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(p, bmp.size());
    EXPECT_EQ(rows, 560u);

    splashconv::Rgb ideal, shown;
    ASSERT_TRUE(splashconv::FitPicture(fixtures::ReadFile(in), {}, &ideal, &error));
    ASSERT_TRUE(ShownPixels(dir + "/rle.bmp", &shown));
    EXPECT_GE(Psnr(ideal, shown), 30.0);
}

// A picture for a window of its own: exactly that window's size (widths of every
// remainder modulo 4, so rows are padded), 256 colours close to the ideal or 24 bits
// equal to it; an RLE8 stream whose rows are the width and which holds no absolute run
// of 255 indices (Wine misreads the row after one).
TEST_F(Converter, APictureForAWindowHasTheWindowsSizeInEveryForm) {
    Magick::Image gradient;
    gradient.read(Magick::Geometry(700, 1900), "gradient:#1a2a6c-#b21f1f");
    const std::string smooth = Put("gradient.png", fixtures::Encode(gradient, "PNG"));
    const std::string photo = Put("photo.png", fixtures::Encode(fixtures::Photo(600, 1600), "PNG"));
    struct Case {
        const std::string *input;
        int height;
        bool trueColor;
    } cases[] = {{&smooth, 972, false}, {&smooth, 1944, false}, {&photo, 432, false}, {&photo, 541, false},
                 {&photo, 692, true},   {&photo, 810, true},    {&smooth, 16, false}, {&photo, 1080, false}};
    bool sawLongRows = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.trueColor ? " true colour" : " 256 colours"));
        splashconv::PictureOptions options;
        options.height = c.height;
        options.trueColor = c.trueColor;
        splashconv::PictureReport report;
        std::string error;
        const std::string out = dir + "/window.bmp";
        ASSERT_TRUE(splashconv::ConvertPicture(*c.input, out, options, &report, &error)) << error;
        const int width = static_cast<int>(c.height * SPLASH_WIDTH_FACTOR);
        EXPECT_EQ(splashconv::PictureWidthFor(c.height), width);
        const Bytes bmp = fixtures::ReadFile(out);
        EXPECT_EQ(bmp.size(), report.fileSize);
        EXPECT_EQ(Le32(bmp, 2), bmp.size());
        EXPECT_EQ(Le32(bmp, 18), static_cast<uint32_t>(width));
        EXPECT_EQ(Le32(bmp, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(Le16(bmp, 28), c.trueColor ? 24 : 8);
        EXPECT_EQ(Le32(bmp, 10) + Le32(bmp, 34), bmp.size());

        splashconv::Rgb ideal, shown;
        ASSERT_TRUE(splashconv::FitPicture(fixtures::ReadFile(*c.input), options, &ideal, &error)) << error;
        ASSERT_EQ(ideal.width, width);
        ASSERT_TRUE(ShownPixels(out, &shown, width, c.height));
        if (c.trueColor) {
            EXPECT_EQ(shown.pixels, ideal.pixels);
        } else {
            EXPECT_GE(Psnr(ideal, shown), kMinPsnr);
        }
        if (!report.rle) continue;
        size_t p = Le32(bmp, 10), x = 0, rows = 0;
        while (p + 1 < bmp.size()) {
            const uint8_t count = bmp[p], value = bmp[p + 1];
            p += 2;
            if (count != 0) {
                x += count;
            } else if (value == 0) {
                ASSERT_EQ(x, static_cast<size_t>(width)) << "row " << rows;
                x = 0;
                ++rows;
            } else if (value == 1) {
                break;
            } else {
                ASSERT_NE(value, 2) << "delta code";
                ASSERT_NE(value, 255) << "a 255-index absolute run in row " << rows;
                x += value;
                p += value + (value & 1);
            }
        }
        EXPECT_EQ(rows, static_cast<size_t>(c.height));
        sawLongRows |= width > 255;
    }
    EXPECT_TRUE(sawLongRows) << "no case was written as RLE8 with rows wider than 255 pixels";
}

// Heights outside the range are refused by name, before any pixel is written.
TEST_F(Converter, APictureHeightOutsideTheRangeIsRefused) {
    const std::string in = Put("photo.png", fixtures::Encode(fixtures::Photo(64, 128), "PNG"));
    for (const int height : {-1, 15, 8193}) {
        splashconv::PictureOptions options;
        options.height = height;
        splashconv::PictureReport report;
        std::string error;
        EXPECT_FALSE(splashconv::ConvertPicture(in, dir + "/refused.bmp", options, &report, &error)) << height;
        EXPECT_NE(error.find("between 16 and 8192"), std::string::npos) << error;
        EXPECT_FALSE(fixtures::Exists(dir + "/refused.bmp"));
    }
}

// Crop keeps the middle of the picture; pad shows all of it on the background colour.
TEST_F(Converter, CropKeepsTheMiddleAndPadAddsTheBackgroundColour) {
    const uint32_t red = 0xFF0000, green = 0x00C000, magenta = 0xFF00FF;
    struct Case {
        const char *name;
        int width, height;  // the input: red bands, green middle third
        splashconv::Fit fit;
        int x, y;  // a probe in the output
        uint32_t want;
    } cases[] = {
        {"wide, cropped: middle", 900, 400, splashconv::Fit::Crop, 5, 280, green},
        {"wide, cropped: edge", 900, 400, splashconv::Fit::Crop, 186, 280, green},
        {"wide, padded: top band", 900, 400, splashconv::Fit::Pad, 96, 5, magenta},
        {"wide, padded: bottom band", 900, 400, splashconv::Fit::Pad, 96, 554, magenta},
        {"wide, padded: left red", 900, 400, splashconv::Fit::Pad, 10, 280, red},
        {"tall, cropped: top", 300, 3000, splashconv::Fit::Crop, 96, 3, green},
        {"tall, padded: left band", 300, 3000, splashconv::Fit::Pad, 2, 280, magenta},
        {"tall, padded: top red", 300, 3000, splashconv::Fit::Pad, 96, 20, red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.width > c.height;
        Magick::Image input(Magick::Geometry(c.width, c.height), Magick::Color("#FF0000"));
        input.fillColor("#00C000");
        if (wide)
            input.draw(Magick::DrawableRectangle(c.width / 3, 0, 2 * c.width / 3 - 1, c.height));
        else
            input.draw(Magick::DrawableRectangle(0, c.height / 3, c.width, 2 * c.height / 3 - 1));
        const std::string in = Put("shape.png", fixtures::Encode(input, "PNG"));
        splashconv::PictureOptions options;
        options.fit = c.fit;
        options.background = magenta;
        splashconv::PictureReport report;
        std::string error;
        ASSERT_TRUE(splashconv::ConvertPicture(in, dir + "/shape.bmp", options, &report, &error)) << error;
        splashconv::Rgb shown;
        ASSERT_TRUE(ShownPixels(dir + "/shape.bmp", &shown));
        EXPECT_TRUE(Near(At(shown, c.x, c.y), c.want, 24)) << std::hex << At(shown, c.x, c.y);
    }
}

// Transparency shows the background colour rather than whatever the pixels hold.
TEST_F(Converter, TransparentPartsShowTheBackgroundColour) {
    Magick::Image input(Magick::Geometry(363, 1000), Magick::Color("transparent"));
    input.fillColor("#0000FF");
    input.draw(Magick::DrawableRectangle(0, 500, 363, 1000));
    const std::string in = Put("clear.png", fixtures::Encode(input, "PNG"));
    splashconv::PictureOptions options;
    options.background = 0xFFFF00;
    splashconv::PictureReport report;
    std::string error;
    ASSERT_TRUE(splashconv::ConvertPicture(in, dir + "/clear.bmp", options, &report, &error)) << error;
    splashconv::Rgb shown;
    ASSERT_TRUE(ShownPixels(dir + "/clear.bmp", &shown));
    EXPECT_TRUE(Near(At(shown, 96, 100), 0xFFFF00, 8)) << std::hex << At(shown, 96, 100);
    EXPECT_TRUE(Near(At(shown, 96, 500), 0x0000FF, 8)) << std::hex << At(shown, 96, 500);
}

// Truncated copies of real files, a zero and a gigantic size, not an image at all: each
// refused with a reason, and no output file, not even a partial one.
TEST_F(Converter, BadPicturesAreRefusedAndLeaveNoFile) {
    const Magick::Image photo = fixtures::Photo(200, 300);
    auto half = [&](const char *format) {
        Bytes b = fixtures::Encode(photo, format);
        b.resize(b.size() / 2);
        return b;
    };
    const struct {
        const char *name;
        Bytes data;
    } cases[] = {
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"truncated PNG", half("PNG")},
        {"truncated JPEG", half("JPEG")},
        {"truncated GIF", half("GIF")},
        {"truncated WebP", half("WEBP")},
        {"truncated BMP", half("BMP")},
        {"signature only", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
        {"zero width", fixtures::PngHeaderOnly(0, 100)},
        {"gigantic", fixtures::PngHeaderOnly(1000000, 1000000)},
        {"wide past the limit", fixtures::PngHeaderOnly(70000, 2)},
        {"empty", Bytes{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Put("bad", c.data), out = dir + "/out.bmp";
        splashconv::PictureReport report;
        std::string error;
        EXPECT_FALSE(splashconv::ConvertPicture(in, out, {}, &report, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fixtures::Exists(out));
        EXPECT_FALSE(fixtures::Exists(out + ".part-" + std::to_string(getpid())));
    }
    std::string error;
    splashconv::PictureReport report;
    EXPECT_FALSE(splashconv::ConvertPicture(dir + "/missing.png", dir + "/out.bmp", {}, &report, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(splashconv::ConvertPicture(dir, dir + "/out.bmp", {}, &report, &error));
}

// An existing output is replaced only by a finished conversion.
TEST_F(Converter, AFailedConversionKeepsTheOldOutput) {
    const std::string out = Put("picture.bmp", Bytes{'o', 'l', 'd'});
    const std::string in = Put("bad.png", fixtures::PngHeaderOnly(0, 0));
    splashconv::PictureReport report;
    std::string error;
    EXPECT_FALSE(splashconv::ConvertPicture(in, out, {}, &report, &error));
    EXPECT_EQ(fixtures::ReadFile(out), (Bytes{'o', 'l', 'd'}));
}

struct WaveFacts {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    Bytes data;
};

WaveFacts ReadWave(const Bytes &w) {
    WaveFacts f;
    for (size_t p = 12; p + 8 <= w.size();) {
        const uint32_t size = Le32(w, p + 4);
        if (std::memcmp(&w[p], "fmt ", 4) == 0) {
            f.tag = Le16(w, p + 8);
            f.channels = Le16(w, p + 10);
            f.rate = Le32(w, p + 12);
            f.bits = Le16(w, p + 22);
        } else if (std::memcmp(&w[p], "data", 4) == 0) {
            f.data.assign(w.begin() + p + 8, w.begin() + p + 8 + size);
        }
        p += 8 + size + (size & 1);
    }
    return f;
}

TEST_F(Converter, PcmWaveIsKeptByteForByte) {
    const Bytes wave = fixtures::PcmWave(fixtures::Chord(11025, 2, 0.5), 11025, 2);
    const std::string in = Put("in.wav", wave), out = dir + "/sound.wav";
    splashconv::SoundReport report;
    std::string error;
    ASSERT_TRUE(splashconv::ConvertSound(in, out, &report, &error)) << error;
    EXPECT_TRUE(report.keptAsItIs);
    EXPECT_EQ(fixtures::ReadFile(out), wave);
    EXPECT_NEAR(report.seconds, 5512.0 / 11025, 1e-9);
}

// Compressed sounds become 16-bit PCM at their own rate and channel count, as long as
// the source (lossy codecs add a little padding), and FLAC exactly.
TEST_F(Converter, EncodedSoundsBecome16BitPcm) {
    const struct {
        const char *name;
        int format, rate, channels;
        double slack;  // seconds a lossy codec may add or drop
    } cases[] = {
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, 0},
        {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.05},
        {"Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, 0.05},
        {"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 0.1},
        {"float WAVE", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16000, 1, 0},
        {"IMA ADPCM WAVE", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1, 0.07},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<short> samples = fixtures::Chord(c.rate, c.channels, 1.0);
        const Bytes encoded = fixtures::SndfileEncode(samples, c.rate, c.channels, c.format);
        ASSERT_FALSE(encoded.empty());
        const std::string in = Put("in.snd", encoded), out = dir + "/sound.wav";
        splashconv::SoundReport report;
        std::string error;
        ASSERT_TRUE(splashconv::ConvertSound(in, out, &report, &error)) << error;
        EXPECT_FALSE(report.keptAsItIs);
        const WaveFacts wave = ReadWave(fixtures::ReadFile(out));
        EXPECT_EQ(wave.tag, 1);
        EXPECT_EQ(wave.bits, 16);
        EXPECT_EQ(wave.rate, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(wave.channels, c.channels);
        EXPECT_NEAR(report.seconds, 1.0, c.slack + 1e-9);
        EXPECT_EQ(wave.data.size(), static_cast<size_t>(std::lround(report.seconds * c.rate)) * 2 * c.channels);
        if (c.slack == 0 && c.format != (SF_FORMAT_WAV | SF_FORMAT_FLOAT)) {
            ASSERT_EQ(wave.data.size(), samples.size() * 2);
            EXPECT_EQ(std::memcmp(wave.data.data(), samples.data(), wave.data.size()), 0);
        }
    }
}

TEST_F(Converter, BadSoundsAreRefusedAndLeaveNoFile) {
    const std::vector<short> chord = fixtures::Chord(8000, 1, 0.5);
    Bytes truncatedWave = fixtures::PcmWave(chord, 8000, 1);
    truncatedWave.resize(truncatedWave.size() - 100);
    Bytes flac = fixtures::SndfileEncode(chord, 8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    flac.resize(40);
    Bytes badFormat = fixtures::PcmWave(chord, 8000, 1);
    badFormat[32] = 7;  // block alignment that fits no channel and bit count
    const struct {
        const char *name;
        Bytes data;
        const char *why;  // part of the message
    } cases[] = {
        {"empty PCM WAVE", fixtures::PcmWave({}, 8000, 1), "empty"},
        {"truncated PCM WAVE", truncatedWave, "truncated"},
        {"inconsistent format chunk", badFormat, "inconsistent"},
        {"truncated FLAC", flac, "sound"},
        {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'}, "not a sound"},
        {"RIFF without chunks", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"},
        {"empty file", Bytes{}, "empty"},
        {"longer than ten minutes",
         fixtures::SndfileEncode(std::vector<short>(1000 * 601), 1000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
         "10 minutes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Put("bad", c.data), out = dir + "/sound.wav";
        splashconv::SoundReport report;
        std::string error;
        EXPECT_FALSE(splashconv::ConvertSound(in, out, &report, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_FALSE(fixtures::Exists(out));
    }
}

// Four sizes; the small ones as 32-bit bitmaps whose mask marks the transparent pixels,
// 256 as a PNG that decodes to that size.
TEST_F(Converter, IconHoldsFourSizesWithTransparency) {
    Magick::Image logo(Magick::Geometry(200, 100), Magick::Color("transparent"));
    logo.fillColor("#20A040");
    logo.draw(Magick::DrawableRectangle(50, 0, 150, 100));
    const std::string in = Put("logo.png", fixtures::Encode(logo, "PNG")), out = dir + "/app.ico";
    std::string error;
    splashconv::IconReport report;
    ASSERT_TRUE(splashconv::ConvertIcon(in, out, {}, &report, &error)) << error;
    const Bytes ico = fixtures::ReadFile(out);
    ASSERT_EQ(Le16(ico, 0), 0);
    ASSERT_EQ(Le16(ico, 2), 1);
    ASSERT_EQ(Le16(ico, 4), 4);
    const int sides[] = {16, 32, 48, 256};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(sides[i]);
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico[entry], sides[i] & 0xFF);
        const size_t size = Le32(ico, entry + 8), offset = Le32(ico, entry + 12);
        ASSERT_LE(offset + size, ico.size());
        const Bytes image(ico.begin() + offset, ico.begin() + offset + size);
        if (sides[i] == 256) {
            Magick::Image png;
            png.read(Magick::Blob(image.data(), image.size()));
            EXPECT_EQ(png.columns(), 256u);
            EXPECT_EQ(png.rows(), 256u);
            continue;
        }
        const int s = sides[i];
        EXPECT_EQ(Le32(image, 0), 40u);
        EXPECT_EQ(Le32(image, 4), uint32_t(s));
        EXPECT_EQ(Le32(image, 8), uint32_t(2 * s));
        EXPECT_EQ(Le16(image, 14), 32);
        const size_t maskStride = ((s + 31) / 32) * 4;
        ASSERT_EQ(size, 40 + size_t(s) * s * 4 + maskStride * s);
        // The logo is twice as wide as high: the top and bottom quarters are transparent.
        const size_t mask = 40 + size_t(s) * s * 4;
        const int bottom = 0, middle = s / 2;  // stored rows, bottom first
        EXPECT_EQ(image[mask + bottom * maskStride] & 0x80, 0x80);
        EXPECT_EQ(image[40 + (size_t(bottom) * s + s / 2) * 4 + 3], 0);
        EXPECT_EQ(image[mask + middle * maskStride + (s / 2) / 8] & (0x80 >> ((s / 2) % 8)), 0);
        EXPECT_EQ(image[40 + (size_t(middle) * s + s / 2) * 4 + 3], 255);
    }
}

}  // namespace

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// The converter run with these arguments, after an optional environment prefix.
ProgramRun RunConverter(const std::string &arguments, const std::string &environment = "") {
    ProgramRun run;
    FILE *pipe = popen((environment + std::string(SPLASHCONV_PATH) + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The program as the build runs it: one line naming the file and the fault, exit code 1;
// the sound's length on success, and a warning for a long one.
TEST_F(Converter, TheProgramNamesTheFileAndTheFault) {
    const std::string bad = Put("broken.png", fixtures::PngHeaderOnly(0, 10));
    ProgramRun run = RunConverter("picture " + bad + " " + dir + "/out.bmp");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("splashconv: " + bad + ": "), std::string::npos) << run.output;
    EXPECT_FALSE(fixtures::Exists(dir + "/out.bmp"));

    const std::string longSound = Put("long.wav", fixtures::PcmWave(fixtures::Chord(8000, 1, 16.0), 8000, 1));
    run = RunConverter("sound " + longSound + " " + dir + "/sound.wav");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("16.000 s"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("warning"), std::string::npos) << run.output;

    run = RunConverter("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("usage: splashconv picture"), std::string::npos);
    EXPECT_EQ(RunConverter("picture").status, 2);
    EXPECT_EQ(RunConverter("picture a b --fit sideways").status, 2);
}

}  // namespace

namespace {

// Real files with bytes flipped, runs overwritten or the end cut off: every mutant is
// either converted into a whole, valid output or refused with no output at all.
Bytes Mutant(const Bytes &original, std::mt19937 &random) {
    Bytes b = original;
    switch (random() % 3) {
        case 0:
            for (int i = 0; i < 1 + int(random() % 8); ++i)
                b[random() % b.size()] ^= static_cast<uint8_t>(1 << (random() % 8));
            break;
        case 1: {
            const size_t at = random() % b.size(), n = std::min<size_t>(b.size() - at, 1 + random() % 64);
            std::fill_n(b.begin() + at, n, static_cast<uint8_t>(random() % 2 ? 0xFF : 0x00));
            break;
        }
        default: b.resize(1 + random() % b.size());
    }
    return b;
}

TEST_F(Converter, DamagedPicturesConvertWhollyOrNotAtAll) {
    std::mt19937 random(13);
    const Magick::Image photo = fixtures::Photo(120, 200);
    for (const char *format : {"PNG", "JPEG", "GIF", "BMP", "WEBP"}) {
        const Bytes original = fixtures::Encode(photo, format);
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(std::string(format) + " mutant " + std::to_string(i));
            const std::string in = Put("mutant", Mutant(original, random)), out = dir + "/out.bmp";
            std::remove(out.c_str());
            splashconv::PictureReport report;
            std::string error;
            if (!splashconv::ConvertPicture(in, out, {}, &report, &error)) {
                EXPECT_FALSE(error.empty());
                EXPECT_FALSE(fixtures::Exists(out));
                continue;
            }
            splashconv::Rgb shown;
            EXPECT_TRUE(ShownPixels(out, &shown));
            EXPECT_EQ(fixtures::ReadFile(out).size(), report.fileSize);
        }
    }
}

TEST_F(Converter, DamagedSoundsConvertWhollyOrNotAtAll) {
    std::mt19937 random(17);
    const std::vector<short> chord = fixtures::Chord(8000, 1, 0.3);
    const Bytes originals[] = {
        fixtures::PcmWave(chord, 8000, 1),
        fixtures::SndfileEncode(chord, 8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
        fixtures::SndfileEncode(chord, 8000, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS),
    };
    for (const Bytes &original : originals) {
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE("mutant " + std::to_string(i));
            const std::string in = Put("mutant", Mutant(original, random)), out = dir + "/out.wav";
            std::remove(out.c_str());
            splashconv::SoundReport report;
            std::string error;
            if (!splashconv::ConvertSound(in, out, &report, &error)) {
                EXPECT_FALSE(error.empty());
                EXPECT_FALSE(fixtures::Exists(out));
                continue;
            }
            const WaveFacts wave = ReadWave(fixtures::ReadFile(out));
            EXPECT_EQ(wave.tag, 1);
            EXPECT_FALSE(wave.data.empty());
            EXPECT_GT(report.seconds, 0);
        }
    }
}

}  // namespace

namespace {

// ---- Every sound form ends as one the platform plays ---------------------------------

// The amplitude of a frequency in the first channel of 16-bit frames (Goertzel), over the
// steady first 80 % of the clip (the chord fades out at its end).
double Amplitude(const std::vector<int16_t> &frames, int channels, uint32_t rate, double hz) {
    const size_t n = frames.size() / channels * 8 / 10;
    const double w = 2 * M_PI * hz / rate;
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        re += frames[i * channels] * std::cos(w * i);
        im += frames[i * channels] * std::sin(w * i);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(n);
}

// The converted file played through the layer's PlaySoundA, as 16-bit samples.
bool Play(const Bytes &wave, winlayer::SoundFormat *format, std::vector<int16_t> *samples) {
    winlayer::Reset();
    winlayer::UseVirtualClock(true);
    const BOOL played = PlaySoundA(reinterpret_cast<LPCSTR>(wave.data()), NULL, SND_MEMORY);
    *format = winlayer::PlayedSoundFormat();
    const std::vector<uint8_t> &raw = winlayer::PlayedSound();
    samples->clear();
    if (format->bits_per_sample == 8)
        for (uint8_t b : raw) samples->push_back(static_cast<int16_t>((b - 128) * 256));
    else
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            samples->push_back(static_cast<int16_t>(raw[i] | raw[i + 1] << 8));
    winlayer::UseVirtualClock(false);
    return played == TRUE;
}

// A PCM WAVE with its data chunk before its format chunk.
Bytes DataBeforeFormat(const Bytes &wave) {
    Bytes out(wave.begin(), wave.begin() + 12);
    out.insert(out.end(), wave.begin() + 36, wave.end());         // "data" and its samples
    out.insert(out.end(), wave.begin() + 12, wave.begin() + 36);  // "fmt " and its 16 bytes
    return out;
}

// Each form the converter takes: played, it is at most 48 kHz, 8 or 16 bits, one or two
// channels, as long as the source, and still carries the chord's 440 Hz at its level
// (9000 in every source channel, so a mix-down keeps it too). Already playable WAVE
// files come out byte for byte.
TEST_F(Converter, EverySoundFormBecomesOneThePlatformPlays) {
    constexpr double kSeconds = 0.4;
    const auto chord = [](int rate, int channels) { return fixtures::Chord(rate, channels, kSeconds); };
    const auto encode = [&](int rate, int channels, int format) {
        return fixtures::SndfileEncode(chord(rate, channels), rate, channels, format);
    };
    const struct {
        const char *name;
        Bytes data;
        bool kept;
        uint32_t rate;
        int channels;
    } cases[] = {
        {"8-bit mono PCM WAVE", encode(8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8), true, 8000, 1},
        {"16-bit stereo PCM WAVE at 48 kHz", fixtures::PcmWave(chord(48000, 2), 48000, 2), true, 48000, 2},
        {"24-bit PCM WAVE", encode(44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24), false, 44100, 2},
        {"32-bit PCM WAVE", encode(22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_32), false, 22050, 1},
        {"16-bit PCM WAVE at 96 kHz", fixtures::PcmWave(chord(96000, 2), 96000, 2), false, 48000, 2},
        {"16-bit PCM WAVE at 384 kHz", fixtures::PcmWave(chord(384000, 1), 384000, 1), false, 48000, 1},
        {"data before fmt", DataBeforeFormat(fixtures::PcmWave(chord(8000, 1), 8000, 1)), false, 8000, 1},
        {"6-channel FLAC", encode(48000, 6, SF_FORMAT_FLAC | SF_FORMAT_PCM_16), false, 48000, 1},
        {"3-channel PCM WAVE", encode(16000, 3, SF_FORMAT_WAV | SF_FORMAT_PCM_16), false, 16000, 1},
        {"6-channel 24-bit FLAC at 192 kHz", encode(192000, 6, SF_FORMAT_FLAC | SF_FORMAT_PCM_24), false, 48000, 1},
        {"stereo Ogg Vorbis at 96 kHz", encode(96000, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS), false, 48000, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty());
        const std::string in = Put("in.snd", c.data), out = dir + "/sound.wav";
        splashconv::SoundReport report;
        std::string error;
        ASSERT_TRUE(splashconv::ConvertSound(in, out, &report, &error)) << error;
        const Bytes wave = fixtures::ReadFile(out);
        EXPECT_EQ(report.keptAsItIs, c.kept);
        if (c.kept) {
            EXPECT_EQ(wave, c.data);
        }
        winlayer::SoundFormat format;
        std::vector<int16_t> samples;
        ASSERT_TRUE(Play(wave, &format, &samples));
        EXPECT_EQ(format.samples_per_second, c.rate);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_TRUE(format.bits_per_sample == 8 || format.bits_per_sample == 16);
        const double seconds = static_cast<double>(samples.size()) / format.channels / format.samples_per_second;
        EXPECT_NEAR(seconds, kSeconds, c.name[0] == 's' ? 0.03 : 0.001);  // Vorbis pads a little
        EXPECT_NEAR(seconds, report.seconds, 1e-6);
        EXPECT_NEAR(Amplitude(samples, format.channels, format.samples_per_second, 440), 9000, 9000 * 0.05);
        // The format chunk comes first, as the platform's reader wants it.
        EXPECT_EQ(std::memcmp(wave.data() + 12, "fmt ", 4), 0);
    }
}

// One length limit for every form, decoded or kept; shapes nothing can play are refused
// with the reason.
TEST_F(Converter, SoundsPastTheLimitsAreRefusedWhateverTheirForm) {
    const int over = splashconv::kMaxSoundSeconds + 1;
    Bytes slow = fixtures::PcmWave(fixtures::Chord(8000, 1, 0.1), 8000, 1);
    for (int at : {24, 28}) {  // 500 Hz: rate and bytes per second
        const uint32_t value = at == 24 ? 500 : 1000;
        for (int i = 0; i < 4; ++i) slow[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    const struct {
        const char *name;
        Bytes data;
        const char *why;
    } cases[] = {
        {"long PCM WAVE kept as it is", fixtures::PcmWave(std::vector<short>(1000 * over), 1000, 1), "10 minutes"},
        {"long FLAC",
         fixtures::SndfileEncode(std::vector<short>(1000 * over), 1000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
         "10 minutes"},
        {"long 24-bit WAVE",
         fixtures::SndfileEncode(std::vector<short>(1000 * over), 1000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24),
         "10 minutes"},
        {"a rate of 500 Hz", slow, "500 Hz"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Put("long", c.data), out = dir + "/sound.wav";
        splashconv::SoundReport report;
        std::string error;
        EXPECT_FALSE(splashconv::ConvertSound(in, out, &report, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_FALSE(fixtures::Exists(out));
    }
}

// Debian's /etc/ImageMagick-6/policy.xml resource limits, in a folder of the test's own
// that the converter is pointed at, whatever the machine's own policy says.
std::string StockPolicy(const std::string &dir, const std::string &disk = "1GiB") {
    const std::string folder = dir + "/policy";
    std::filesystem::create_directories(folder);
    const std::string xml =
        "<policymap>\n"
        "  <policy domain=\"resource\" name=\"memory\" value=\"256MiB\"/>\n"
        "  <policy domain=\"resource\" name=\"map\" value=\"512MiB\"/>\n"
        "  <policy domain=\"resource\" name=\"width\" value=\"16KP\"/>\n"
        "  <policy domain=\"resource\" name=\"height\" value=\"16KP\"/>\n"
        "  <policy domain=\"resource\" name=\"area\" value=\"128MP\"/>\n"
        "  <policy domain=\"resource\" name=\"disk\" value=\"" +
        disk + "\"/>\n</policymap>\n";
    fixtures::WriteFile(folder + "/policy.xml", Bytes(xml.begin(), xml.end()));
    return "MAGICK_CONFIGURE_PATH=" + folder + " ";
}

// A policy of 1 MiB of memory and map: every pixel cache of a megabyte or more is a file.
std::string TightPolicy(const std::string &dir, const std::string &disk = "1GiB") {
    const std::string folder = dir + "/tight";
    std::filesystem::create_directories(folder);
    const std::string xml =
        "<policymap>\n"
        "  <policy domain=\"resource\" name=\"memory\" value=\"1MiB\"/>\n"
        "  <policy domain=\"resource\" name=\"map\" value=\"1MiB\"/>\n"
        "  <policy domain=\"resource\" name=\"disk\" value=\"" +
        disk + "\"/>\n</policymap>\n";
    fixtures::WriteFile(folder + "/policy.xml", Bytes(xml.begin(), xml.end()));
    return "MAGICK_CONFIGURE_PATH=" + folder + " ";
}

// The converter started with these arguments (and environment variables), signalled as
// soon as a file of the folder satisfies `seen`; true when the signal ended it, false
// when the run finished first.
bool Interrupt(const std::vector<std::string> &arguments, const std::vector<std::string> &environment, int signal,
               const std::function<bool(const std::string &name, pid_t child)> &seen, const std::string &folder) {
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string &e : environment) putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> argv = {const_cast<char *>("splashconv")};
        for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(SPLASHCONV_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    for (bool sent = false; !sent;) {
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (seen(entry.path().filename().string(), child)) sent = true;
        if (sent) {
            kill(child, signal);
            waitpid(child, &status, 0);
        } else if (waitpid(child, &status, WNOHANG) == child) {
            break;
        }
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

std::vector<std::string> Names(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// SIGINT, SIGTERM and SIGHUP while the output is being written, and while a large
// picture's pixel cache is on disk: the process ends by the signal and leaves neither
// its temporary output nor its scratch folder with the cache, and another job's files
// in the same folder stay. A run that finishes before it is caught is tried again.
TEST_F(Converter, AnInterruptedConversionLeavesNoFile) {
    const std::string in = Put("in.wav", fixtures::PcmWave(std::vector<short>(48000 * 2 * 240), 48000, 2));
    const std::string big = dir + "/big.png";
    ASSERT_TRUE(fixtures::WriteLargePng(big, 8192, 8192, false));
    const std::string work = dir + "/out";
    std::filesystem::create_directories(work);
    const auto part = [](const std::string &name, pid_t child) {
        return name == "sound.wav.part-" + std::to_string(child);
    };
    // The job's own scratch folder once a pixel cache is in it.
    const auto cache = [&work](const std::string &name, pid_t child) {
        if (name.rfind(".splashconv-" + std::to_string(child) + "-", 0) != 0) return false;
        std::error_code gone;
        for (std::filesystem::directory_iterator it(work + "/" + name, gone), end; !gone && it != end;
             it.increment(gone))
            if (it->path().filename().string().rfind("magick-", 0) == 0) return true;
        return false;
    };
    // Another job's cache in the same folder stays.
    const std::string other = "magick-of-another-job";
    fixtures::WriteFile(work + "/" + other, Bytes(16, 0));
    const std::string policyFolder = dir + "/policy";
    StockPolicy(dir);
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        std::function<bool(const std::string &, pid_t)> seen;
        int signal;
    } cases[] = {
        {"sound, SIGINT", {"sound", in, work + "/sound.wav"}, part, SIGINT},
        {"sound, SIGTERM", {"sound", in, work + "/sound.wav"}, part, SIGTERM},
        {"sound, SIGHUP", {"sound", in, work + "/sound.wav"}, part, SIGHUP},
        {"picture's disk cache, SIGTERM", {"picture", big, work + "/picture.bmp", "--height", "4096"}, cache, SIGTERM},
    };
    const std::string tightFolder = dir + "/tight";
    TightPolicy(dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt)
            caught = Interrupt(c.arguments,
                               {"MAGICK_CONFIGURE_PATH=" + (c.arguments[0] == "picture" ? tightFolder : policyFolder)},
                               c.signal, c.seen, work);
        EXPECT_TRUE(caught) << "no run was caught at work";
        EXPECT_EQ(Names(work), std::vector<std::string>{other});
    }
}

// ---- Large images under a stock ImageMagick policy ----------------------------------

ProgramRun RunMeasured(const std::vector<std::string> &arguments, long *peakBytes);

// A 64-megapixel picture and a 4096 x 4096 icon source convert, each way of fitting;
// a grey 16-megapixel PNG too. Without a disk cache the 64 megapixels cannot fit in the
// policy's memory, and the refusal names the limits and what to do; sizes beyond the
// converter's or the policy's limits are refused from the header, naming the limit.
TEST_F(Converter, LargeImagesConvertUnderTheStockPolicy) {
    const std::string big = dir + "/big.png", icon = dir + "/icon.png", grey = dir + "/grey.png";
    ASSERT_TRUE(fixtures::WriteLargePng(big, 8192, 8192, false));
    ASSERT_TRUE(fixtures::WriteLargePng(icon, 4096, 4096, false));
    ASSERT_TRUE(fixtures::WriteLargePng(grey, 4000, 4000, true));
    const std::string policy = StockPolicy(dir);
    for (const char *fit : {"crop", "pad"}) {
        SCOPED_TRACE(fit);
        ProgramRun run = RunConverter("picture " + big + " " + dir + "/out.bmp --fit " + std::string(fit), policy);
        EXPECT_EQ(run.status, 0) << run.output;
        run = RunConverter("icon " + icon + " " + dir + "/out.ico --fit " + std::string(fit), policy);
        EXPECT_EQ(run.status, 0) << run.output;
    }
    EXPECT_EQ(RunConverter("picture " + grey + " " + dir + "/grey.bmp", policy).status, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // The stated bound: the input file, held whole, and 280 MiB (the sanitizer's shadow
    // memory comes on top of it). The program reads the policy from the environment.
    setenv("MAGICK_CONFIGURE_PATH", (dir + "/policy").c_str(), 1);
    for (const std::vector<std::string> &job : {std::vector<std::string>{"picture", big, dir + "/bound.bmp"},
                                                {"icon", big, dir + "/bound.ico"},
                                                {"picture", big, dir + "/bound.bmp", "--height", "2160"}}) {
        SCOPED_TRACE(job[0] + " " + std::to_string(job.size()));
        long peak = 0;
        EXPECT_EQ(RunMeasured(job, &peak).status, 0);
        EXPECT_LT(peak, static_cast<long>(std::filesystem::file_size(big)) + (280l << 20)) << peak;
    }
    unsetenv("MAGICK_CONFIGURE_PATH");
    std::remove((dir + "/bound.bmp").c_str());
    std::remove((dir + "/bound.ico").c_str());
#endif
    // The padded picture shows the big image's gradient in its middle row (red and blue
    // meet there, green is that of the middle column) and the background above it.
    splashconv::Rgb shown;
    ASSERT_TRUE(ShownPixels(dir + "/out.bmp", &shown));
    EXPECT_TRUE(Near(At(shown, shown.width / 2, shown.height / 2), 0x73827D, 24))
        << std::hex << At(shown, shown.width / 2, shown.height / 2);
    EXPECT_EQ(At(shown, shown.width / 2, 2), 0x000000u);

    // A PNG streams through the resample without a pixel cache, so it needs no disk.
    ProgramRun run = RunConverter("picture " + big + " " + dir + "/streamed.bmp", StockPolicy(dir, "0"));
    EXPECT_EQ(run.status, 0) << run.output;
    // What must be held whole and fits nowhere (a decoded JPEG, a tall window's picture
    // for the quantiser) is refused with the limits named, and nothing is written.
    const std::string tight = TightPolicy(dir, "0");
    const std::string jpeg = Put("photo.jpg", fixtures::Encode(fixtures::Photo(2000, 2000), "JPEG"));
    for (const std::string &arguments :
         {"picture " + jpeg + " " + dir + "/none.bmp", "picture " + big + " " + dir + "/none.bmp --height 4096"}) {
        SCOPED_TRACE(arguments);
        run = RunConverter(arguments, tight);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("policy.xml"), std::string::npos) << run.output;
        EXPECT_FALSE(fixtures::Exists(dir + "/none.bmp"));
    }

    const std::string wide = dir + "/wide.png", huge = dir + "/huge.png";
    fixtures::WriteFile(wide, fixtures::PngHeaderOnly(16200, 64));
    fixtures::WriteFile(huge, fixtures::PngHeaderOnly(16384, 16384));
    run = RunConverter("picture " + wide + " " + dir + "/none.bmp", StockPolicy(dir));
    EXPECT_NE(run.output.find("16200 x 64 pixels; ImageMagick's policy"), std::string::npos) << run.output;
    run = RunConverter("icon " + huge + " " + dir + "/none.ico", StockPolicy(dir));
    EXPECT_NE(run.output.find("64 megapixels"), std::string::npos) << run.output;
    EXPECT_FALSE(fixtures::Exists(dir + "/none.bmp"));
    EXPECT_FALSE(fixtures::Exists(dir + "/none.ico"));
    // The disk caches went where they were put, and went with the jobs' folders.
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().rfind("magick-", 0), std::string::npos) << entry.path();
        EXPECT_EQ(entry.path().filename().string().rfind(".splashconv-", 0), std::string::npos) << entry.path();
    }
}

// ---- The icon's fit and its smallest size ---------------------------------------------

// The alpha of the 256-pixel image (stored as PNG) at a point.
double IconAlpha(const Bytes &ico, int x, int y) {
    const size_t entry = 6 + 16 * 3;
    const uint32_t size = Le32(ico, entry + 8), offset = Le32(ico, entry + 12);
    Magick::Image png(Magick::Blob(ico.data() + offset, size));
    float rgba[4];
    png.write(x, y, 1, 1, "RGBA", Magick::FloatPixel, rgba);
    return rgba[3];
}

// Pad keeps a wide source whole, with transparency above and below; crop fills the square
// with its middle. A fine texture is flagged at 16 pixels, a bold shape is not.
TEST_F(Converter, IconCropsOrPadsAndWarnsWhenTheSmallestSizeLosesItsDetail) {
    Magick::Image wide(Magick::Geometry(600, 200), Magick::Color("#3070C0"));
    const std::string in = Put("wide.png", fixtures::Encode(wide, "PNG"));
    for (splashconv::Fit fit : {splashconv::Fit::Pad, splashconv::Fit::Crop}) {
        const std::string out = dir + "/out.ico";
        splashconv::IconReport report;
        std::string error;
        ASSERT_TRUE(splashconv::ConvertIcon(in, out, {fit}, &report, &error)) << error;
        const Bytes ico = fixtures::ReadFile(out);
        EXPECT_EQ(IconAlpha(ico, 128, 128), 1.0);
        EXPECT_EQ(IconAlpha(ico, 128, 5), fit == splashconv::Fit::Pad ? 0.0 : 1.0);
    }

    // A checkerboard of 4-pixel squares, a bold disc on white, the photograph-like fixture.
    std::vector<uint8_t> squares(1024 * 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) squares[y * 1024 + x] = (x / 4 + y / 4) % 2 ? 0 : 255;
    Magick::Image checks(1024, 1024, "I", Magick::CharPixel, squares.data());
    Magick::Image noise(Magick::Geometry(1200, 400), Magick::Color("gray"));
    noise.addNoise(Magick::ImpulseNoise);
    noise.addNoise(Magick::GaussianNoise);
    Magick::Image disc(Magick::Geometry(512, 512), Magick::Color("white"));
    disc.fillColor("#C0302A");
    disc.draw(Magick::DrawableCircle(256, 256, 256, 60));
    const struct {
        const char *name;
        Magick::Image image;
        bool lost;
    } cases[] = {{"fine checkerboard", checks, true},
                 {"wide fine noise", noise, true},
                 {"bold disc", disc, false},
                 {"photograph", fixtures::Photo(800, 600), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Put("source.png", fixtures::Encode(c.image, "PNG"));
        splashconv::IconReport report;
        std::string error;
        ASSERT_TRUE(splashconv::ConvertIcon(source, dir + "/out.ico", {}, &report, &error)) << error;
        EXPECT_EQ(report.smallDetailLost, c.lost) << report.smallSpread;
        std::printf("%s: spread %.3f at 16 pixels, %.3f at 256\n", c.name, report.smallSpread, report.largeSpread);
    }
}

}  // namespace

namespace {

// ---- A sound's length is what decodes -------------------------------------------------

// A FLAC file as a streaming encoder writes it: STREAMINFO's total sample count is 0,
// "unknown", as the format allows for an encoder that cannot seek back.
Bytes UnknownLength(Bytes flac) {
    const size_t info = 8;  // "fLaC" and the metadata block's header
    if (flac.size() < info + 18) return {};
    flac[info + 13] &= 0xF0;
    for (size_t i = info + 14; i < info + 18; ++i) flac[i] = 0;
    return flac;
}

// The FLAC file's metadata alone, no audio frame: a valid sound of no samples.
Bytes WithoutFrames(const Bytes &flac) {
    size_t at = 4;
    while (at + 4 <= flac.size()) {
        const bool last = flac[at] & 0x80;
        at += 4 + (size_t{flac[at + 1]} << 16 | size_t{flac[at + 2]} << 8 | flac[at + 3]);
        if (last) break;
    }
    return UnknownLength(Bytes(flac.begin(), flac.begin() + std::min(at, flac.size())));
}

// Streamed, tiny and cut sounds convert with the length that decodes, whatever a header
// claims; exactly ten minutes is allowed in every form, one sample more is not; a rate
// brought down to 48 kHz gives exactly the frames of the new rate.
TEST_F(Converter, ASoundIsAsLongAsWhatDecodes) {
    const std::vector<short> three = fixtures::Chord(8000, 1, 3.0);
    const int flac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    // Long enough for many pages after the headers: its second half is cut mid-page.
    Bytes ogg = fixtures::SndfileEncode(fixtures::Chord(44100, 2, 10.0), 44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    ogg.resize(ogg.size() / 2);
    const int limit = splashconv::kMaxSoundSeconds;
    const struct {
        const char *name;
        Bytes data;
        double seconds;  // < 0: any length between 2 and 8 s
        size_t dataBytes;
    } cases[] = {
        {"streamed FLAC", UnknownLength(fixtures::SndfileEncode(three, 8000, 1, flac16)), 3.0, three.size() * 2},
        {"one-sample FLAC", fixtures::SndfileEncode({1234}, 8000, 1, flac16), 1.0 / 8000, 2},
        {"one-sample streamed FLAC", UnknownLength(fixtures::SndfileEncode({1234}, 8000, 1, flac16)), 1.0 / 8000, 2},
        {"half an Ogg Vorbis file", ogg, -1, 0},
        {"ten minutes of PCM WAVE", fixtures::PcmWave(std::vector<short>(1000 * limit), 1000, 1), limit, 2000u * limit},
        {"ten minutes of FLAC", fixtures::SndfileEncode(std::vector<short>(1000 * limit), 1000, 1, flac16), limit,
         2000u * limit},
        {"ten minutes of streamed FLAC",
         UnknownLength(fixtures::SndfileEncode(std::vector<short>(1000 * limit), 1000, 1, flac16)), limit,
         2000u * limit},
        {"19200 stereo frames at 96 kHz", fixtures::PcmWave(fixtures::Chord(96000, 2, 0.2), 96000, 2), 0.2, 9600u * 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty());
        const std::string in = Put("in.snd", c.data), out = dir + "/sound.wav";
        splashconv::SoundReport report;
        std::string error;
        ASSERT_TRUE(splashconv::ConvertSound(in, out, &report, &error)) << error;
        const WaveFacts wave = ReadWave(fixtures::ReadFile(out));
        if (c.seconds < 0) {
            EXPECT_GT(report.seconds, 2);
            EXPECT_LT(report.seconds, 8);
        } else {
            EXPECT_NEAR(report.seconds, c.seconds, 1e-9);
            EXPECT_EQ(wave.data.size(), c.dataBytes);
        }
        EXPECT_EQ(wave.data.size(), static_cast<size_t>(std::lround(report.seconds * wave.rate)) * wave.channels * 2);
    }
    EXPECT_EQ(ReadWave(fixtures::ReadFile(dir + "/sound.wav")).rate, 48000u);

    Bytes wrongRate = fixtures::PcmWave(three, 8000, 1);
    wrongRate[28] ^= 1;  // bytes per second one off the rate times the block
    const std::vector<short> over(1000 * limit + 1);
    const struct {
        const char *name;
        Bytes data;
        const char *why;
    } refused[] = {
        {"FLAC of no samples", WithoutFrames(fixtures::SndfileEncode({1234}, 8000, 1, flac16)), "empty"},
        {"a sample past ten minutes, PCM WAVE", fixtures::PcmWave(over, 1000, 1), "10 minutes"},
        {"a sample past ten minutes, FLAC", fixtures::SndfileEncode(over, 1000, 1, flac16), "10 minutes"},
        {"a sample past ten minutes, streamed FLAC", UnknownLength(fixtures::SndfileEncode(over, 1000, 1, flac16)),
         "10 minutes"},
        {"bytes per second not the rate times the block", wrongRate, "inconsistent"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty());
        const std::string in = Put("in.snd", c.data), out = dir + "/refused.wav";
        splashconv::SoundReport report;
        std::string error;
        EXPECT_FALSE(splashconv::ConvertSound(in, out, &report, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_FALSE(fixtures::Exists(out));
    }
}

}  // namespace

namespace {

// ---- Every BMP the toolkit reads -------------------------------------------------------

// Every header version, bit count, compression and row order the toolkit reads, written
// by our own generator: each converts, and its fitted picture is the one the same pixels
// give as PNG. The image is 37 pixels wide (every row padded) and 90 high (more than one
// strip of drawn rows), of 8-pixel blocks in as many pure colours as the depth holds.
TEST_F(Converter, EveryBmpTheToolkitReadsConverts) {
    const uint32_t colors[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};
    const uint32_t rgb565[3] = {0xF800, 0x07E0, 0x001F}, swapped[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
    const uint32_t plain32[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    const struct {
        const char *name;
        fixtures::BmpForm form;
    } cases[] = {
        {"core, 1 bit", {12, 1, 0, false, {}}},
        {"core, 4 bits", {12, 4, 0, false, {}}},
        {"core, 8 bits", {12, 8, 0, false, {}}},
        {"core, 24 bits", {12, 24, 0, false, {}}},
        {"40, 1 bit", {40, 1, 0, false, {}}},
        {"40, 4 bits", {40, 4, 0, false, {}}},
        {"40, 8 bits", {40, 8, 0, false, {}}},
        {"40, 16 bits", {40, 16, 0, false, {}}},
        {"40, 24 bits", {40, 24, 0, false, {}}},
        {"40, 32 bits", {40, 32, 0, false, {}}},
        {"40, RLE8", {40, 8, 1, false, {}}},
        {"40, RLE4", {40, 4, 2, false, {}}},
        {"40, 16-bit bitfields 565", {40, 16, 3, false, {rgb565[0], rgb565[1], rgb565[2]}}},
        {"40, 32-bit bitfields, red lowest", {40, 32, 3, false, {swapped[0], swapped[1], swapped[2]}}},
        {"40, 8 bits, top-down", {40, 8, 0, true, {}}},
        {"40, 24 bits, top-down", {40, 24, 0, true, {}}},
        {"52, 24 bits", {52, 24, 0, false, {}}},
        {"52, 32-bit bitfields", {52, 32, 3, false, {plain32[0], plain32[1], plain32[2]}}},
        {"56, 16-bit bitfields 565", {56, 16, 3, false, {rgb565[0], rgb565[1], rgb565[2]}}},
        {"64 (OS/2), 8 bits", {64, 8, 0, false, {}}},
        {"64 (OS/2), 24 bits", {64, 24, 0, false, {}}},
        {"108, 24 bits", {108, 24, 0, false, {}}},
        {"108, RLE8", {108, 8, 1, false, {}}},
        {"108, 32-bit bitfields", {108, 32, 3, false, {plain32[0], plain32[1], plain32[2]}}},
        {"124, 4 bits", {124, 4, 0, false, {}}},
        {"124, 32 bits", {124, 32, 0, false, {}}},
        {"124, 32 bits, top-down", {124, 32, 0, true, {}}},
    };
    constexpr int kWidth = 37, kHeight = 90;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = std::min<size_t>(8, size_t{1} << std::min(c.form.bits, 8));
        std::vector<uint32_t> pixels(kWidth * kHeight);
        std::vector<uint8_t> rgb;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = colors[(x / 8 + 2 * (y / 8)) % count];
                pixels[y * kWidth + x] = p;
                rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            }
        const Bytes bmp = fixtures::Bmp(c.form, kWidth, kHeight, pixels);
        const Bytes png = fixtures::Encode(Magick::Image(kWidth, kHeight, "RGB", Magick::CharPixel, rgb.data()), "PNG");
        const std::string in = Put("in.bmp", bmp), out = dir + "/picture.bmp";
        splashconv::PictureReport report;
        std::string error;
        ASSERT_TRUE(splashconv::ConvertPicture(in, out, {}, &report, &error)) << error;
        splashconv::Rgb fromBmp, fromPng;
        ASSERT_TRUE(splashconv::FitPicture(bmp, {}, &fromBmp, &error)) << error;
        ASSERT_TRUE(splashconv::FitPicture(png, {}, &fromPng, &error)) << error;
        EXPECT_GE(Psnr(fromBmp, fromPng), 50) << Psnr(fromBmp, fromPng);
        // The corners of the fitted picture keep the source's colours, the right way up.
        EXPECT_TRUE(Near(At(fromBmp, 0, 0), At(fromPng, 0, 0), 2)) << std::hex << At(fromBmp, 0, 0);
        EXPECT_TRUE(Near(At(fromBmp, 0, 559), At(fromPng, 0, 559), 2)) << std::hex << At(fromBmp, 0, 559);
    }
    // A file cut short of its pixels is refused, not filled in.
    Bytes cut = fixtures::Bmp(cases[8].form, kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0xFF0000));
    cut.resize(cut.size() - 10);
    splashconv::PictureReport report;
    std::string error;
    EXPECT_FALSE(splashconv::ConvertPicture(Put("cut.bmp", cut), dir + "/out.bmp", {}, &report, &error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_FALSE(fixtures::Exists(dir + "/out.bmp"));
}

}  // namespace

namespace {

// ---- Limits met exactly, outputs that cannot be written -------------------------------

// A side of exactly 16384 converts, one more is refused by name (under a policy that
// allows both, so that the converter's own limit is the one met).
TEST_F(Converter, ASideOfExactly16384Converts) {
    const std::string folder = dir + "/policy";
    std::filesystem::create_directories(folder);
    const std::string xml =
        "<policymap>\n"
        "  <policy domain=\"resource\" name=\"width\" value=\"32KP\"/>\n"
        "  <policy domain=\"resource\" name=\"height\" value=\"32KP\"/>\n"
        "</policymap>\n";
    fixtures::WriteFile(folder + "/policy.xml", Bytes(xml.begin(), xml.end()));
    const std::string policy = "MAGICK_CONFIGURE_PATH=" + folder + " ";
    // Written with zlib: the test's own ImageMagick keeps the machine's policy.
    const auto png = [&](const char *name, int width, int height) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(fixtures::WriteLargePng(path, width, height, false));
        return path;
    };
    ProgramRun run = RunConverter("picture " + png("wide.png", 16384, 3) + " " + dir + "/wide.bmp", policy);
    EXPECT_EQ(run.status, 0) << run.output;
    run = RunConverter("icon " + png("tall.png", 3, 16384) + " " + dir + "/tall.ico", policy);
    EXPECT_EQ(run.status, 0) << run.output;
    run = RunConverter("picture " + png("wider.png", 16385, 3) + " " + dir + "/wider.bmp", policy);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("16385 x 3 pixels; the converter takes at most 16384 a side"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fixtures::Exists(dir + "/wider.bmp"));
}

// An output that names a folder fails each job with the reason, leaves the folder as it
// was and no temporary file beside it.
TEST_F(Converter, AnOutputThatIsAFolderLeavesNoTemporaryFile) {
    const std::string folder = dir + "/taken";
    std::filesystem::create_directories(folder);
    const std::string picture = Put("in.png", fixtures::Encode(fixtures::Photo(60, 80), "PNG"));
    const std::string sound = Put("in.wav", fixtures::PcmWave(fixtures::Chord(8000, 1, 0.1), 8000, 1));
    const std::string flac = Put(
        "in.flac", fixtures::SndfileEncode(fixtures::Chord(8000, 1, 0.1), 8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const std::function<bool(std::string *)> jobs[] = {
        [&](std::string *error) {
            splashconv::PictureReport report;
            return splashconv::ConvertPicture(picture, folder, {}, &report, error);
        },
        [&](std::string *error) {
            splashconv::PictureOptions options;
            options.height = 100;
            options.trueColor = true;
            splashconv::PictureReport report;
            return splashconv::ConvertPicture(picture, folder, options, &report, error);
        },
        [&](std::string *error) {
            splashconv::IconReport report;
            return splashconv::ConvertIcon(picture, folder, {}, &report, error);
        },
        [&](std::string *error) {
            splashconv::SoundReport report;
            return splashconv::ConvertSound(sound, folder, &report, error);
        },
        [&](std::string *error) {
            splashconv::SoundReport report;
            return splashconv::ConvertSound(flac, folder, &report, error);
        },
    };
    for (size_t i = 0; i < std::size(jobs); ++i) {
        SCOPED_TRACE("job " + std::to_string(i));
        std::string error;
        EXPECT_FALSE(jobs[i](&error));
        EXPECT_NE(error.find("cannot create " + folder), std::string::npos) << error;
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"in.flac", "in.png", "in.wav", "taken"}));
    }
}

}  // namespace

namespace {

// ---- Metadata: never read, never written ----------------------------------------------

// The converter run as a child of its own, with its peak resident memory in bytes.
ProgramRun RunMeasured(const std::vector<std::string> &arguments, long *peakBytes) {
    ProgramRun run;
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv = {const_cast<char *>("splashconv")};
        for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(SPLASHCONV_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    *peakBytes = usage.ru_maxrss * 1024;
    return run;
}

uint32_t Be32(const Bytes &b, size_t at) {
    const uint8_t *p = testbytes::Field(b, at, 4);
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The chunk types of a PNG, in order.
std::vector<std::string> ChunkTypes(const Bytes &png) {
    std::vector<std::string> types;
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + Be32(png, at))
        types.emplace_back(reinterpret_cast<const char *>(&png[at + 4]), 4);
    return types;
}

// A 1 MB PNG carrying 1 GiB of compressed text converts as the same PNG without it does,
// byte for byte, within 64 MiB of memory (the icon, and the picture without dithering,
// whose quantiser alone takes more); the same inputs give the same bytes on every run,
// and the icon's PNG holds the pixels' chunks alone.
TEST_F(Converter, MetadataIsNeverReadNorWritten) {
    const Bytes plain = fixtures::Encode(fixtures::Photo(300, 200), "PNG");
    const std::string clean = Put("clean.png", plain);
    const std::string bomb = Put("bomb.png", fixtures::WithCompressedText(plain, 128, 8u << 20));
    EXPECT_LT(fixtures::ReadFile(bomb).size(), 2u << 20);
#if defined(__SANITIZE_ADDRESS__)
    const long bound = 512l << 20;  // the sanitizer's shadow memory and quarantine come on top
#else
    const long bound = 64l << 20;
#endif
    const std::vector<std::vector<std::string>> jobs = {
        {"icon", "IN", "OUT.ico"},
        {"picture", "IN", "OUT.bmp", "dithered"},
        {"picture", "IN", "OUT.bmp", "--no-dither"},
        {"picture", "IN", "OUT.bmp", "--height", "300", "--true-color"},
    };
    for (const auto &job : jobs) {
        SCOPED_TRACE(job[0] + " " + (job.size() > 3 ? job[3] : ""));
        Bytes outputs[3];
        const std::string inputs[3] = {bomb, clean, bomb};
        for (int i = 0; i < 3; ++i) {
            std::vector<std::string> arguments = job;
            if (arguments.back() == "dithered") arguments.pop_back();  // the default
            arguments[1] = inputs[i];
            arguments[2] = dir + "/out-" + std::to_string(i) + job[2].substr(3);
            long peak = 0;
            EXPECT_EQ(RunMeasured(arguments, &peak).status, 0);
            if (inputs[i] == bomb) {
                EXPECT_LT(peak, bound) << peak;
            }
            outputs[i] = fixtures::ReadFile(arguments[2]);
            std::remove(arguments[2].c_str());
        }
        ASSERT_FALSE(outputs[0].empty());
        EXPECT_EQ(outputs[0], outputs[1]);
        EXPECT_EQ(outputs[0], outputs[2]);
        if (job[0] == "icon") {
            const size_t entry = 6 + 16 * 3;
            const Bytes png(outputs[0].begin() + Le32(outputs[0], entry + 12),
                            outputs[0].begin() + Le32(outputs[0], entry + 12) + Le32(outputs[0], entry + 8));
            std::vector<std::string> types = ChunkTypes(png);
            types.erase(std::unique(types.begin(), types.end()), types.end());
            EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        }
    }
}

}  // namespace

namespace {

// Every window height the README names converts from a 4000 x 6000 JPEG (a phone's
// photograph) under the stock policy, and the largest height from a small PNG: the
// caches are sized for the output as well as the input, and a JPEG is never decoded
// larger than it is.
TEST_F(Converter, EveryHeightConvertsFromALargeJpegAndASmallPng) {
    const std::string source = dir + "/source.png", jpeg = dir + "/photo.jpg", small = dir + "/small.png";
    ASSERT_TRUE(fixtures::WriteLargePng(source, 4000, 6000, false));
    ASSERT_TRUE(fixtures::WriteLargePng(small, 300, 400, false));
    {
        // The jobs run in this process before have sized the caches for their own images.
        Magick::ResourceLimits::memory(1ull << 40);
        Magick::ResourceLimits::map(1ull << 40);
        Magick::ResourceLimits::disk(1ull << 40);
        Magick::Image image(source);
        image.quality(90);
        image.magick("JPEG");
        image.write(jpeg);
    }
    std::remove(source.c_str());
    const std::string policy = StockPolicy(dir);
    const struct {
        const std::string &input;
        int height;
    } cases[] = {{jpeg, 692}, {jpeg, 1080}, {jpeg, 1944}, {jpeg, 2160}, {jpeg, 2592}, {small, 3500}, {small, 8192}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input + " at " + std::to_string(c.height));
        const std::string out = dir + "/out.bmp";
        const ProgramRun run =
            RunConverter("picture " + c.input + " " + out + " --height " + std::to_string(c.height), policy);
        EXPECT_EQ(run.status, 0) << run.output;
        const Bytes bmp = fixtures::ReadFile(out);
        ASSERT_GE(bmp.size(), 26u);
        EXPECT_EQ(Le32(bmp, 18), static_cast<uint32_t>(splashconv::PictureWidthFor(c.height)));
        EXPECT_EQ(Le32(bmp, 22), static_cast<uint32_t>(c.height));
        std::remove(out.c_str());
    }
}

}  // namespace
