// The fast routes of gdi32 against the plain definitions of gdi_reference.h, on random
// inputs: the row-at-a-time stretch against the pixel-by-pixel one, RLE decoding and
// uncompressed rows against their pixel-by-pixel forms, and through the API decoding
// straight into a bitmap (CreateDIBitmap, SetDIBits) against decoding to an image and
// a mask first (what StretchDIBits does). Each pair must give the same pixels, bit for bit.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/bands.h"
#include "gdi32/dibbands.h"
#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"
#include "gdi32/rowconvert.h"
#include "gdi_reference.h"
#include "winlayer.h"

namespace {

using winlayer::Surface;
using namespace winlayer::gdi;
using Bytes = std::vector<uint8_t>;

int Between(std::mt19937 &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool OneIn(std::mt19937 &rng, int n) { return Between(rng, 0, n - 1) == 0; }

// Pixels from a handful of colours (so that AND, OR and the background test meet equal
// values), with garbage in the top byte.
Surface RandomSurface(std::mt19937 &rng, int w, int h, const std::vector<uint32_t> &colors) {
    Surface s;
    s.Resize(w, h);
    for (uint32_t &p : s.pixels)
        p = colors[Between(rng, 0, static_cast<int>(colors.size()) - 1)] | (rng() & 0xFF000000u);
    return s;
}

// ---- Stretching ------------------------------------------------------------------------

constexpr DWORD kSourceRops[] = {SRCCOPY,    SRCPAINT,    SRCAND,    SRCINVERT, SRCERASE,
                                 NOTSRCCOPY, NOTSRCERASE, MERGECOPY, MERGEPAINT};

// One axis of a rectangle over something `size` long: it usually overlaps it, a third
// of the time it is mirrored (the position is then its far end), now and then its
// position or extent is near the ends of int.
void RandomAxis(std::mt19937 &rng, int size, int *pos, int *extent) {
    const int start = Between(rng, -3, size - 1), length = Between(rng, 1, 2 * size + 2);
    const bool mirrored = OneIn(rng, 3);
    *pos = mirrored ? start + length - 1 : start;
    *extent = mirrored ? -length : length;
    if (OneIn(rng, 40)) *extent = OneIn(rng, 2) ? INT_MAX - Between(rng, 0, 3) : INT_MIN + Between(rng, 0, 3);
    if (OneIn(rng, 40)) *pos = OneIn(rng, 2) ? INT_MAX - Between(rng, 0, 40) : INT_MIN + Between(rng, 0, 40);
}

// A random stretch: the screen before it, the source, the target's origin, clip and
// colours, the rectangles, the rop and the mode.
struct StretchCase {
    Surface screen, src;
    Target target;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    DWORD rop;
    int mode;

    std::string Text() const {
        std::ostringstream text;
        text << "dst " << dx << "," << dy << " " << dw << "x" << dh << " src " << sx << "," << sy << " " << sw << "x"
             << sh << " rop " << std::hex << rop << std::dec << " mode " << mode;
        return text.str();
    }
};

StretchCase RandomStretch(std::mt19937 &rng) {
    const std::vector<uint32_t> palette = {0x000000, 0xFFFFFF, 0x123456, 0xFF00FF, 0x00FF00};
    StretchCase c;
    const int size = OneIn(rng, 10) ? 70 : 20;
    c.screen = RandomSurface(rng, Between(rng, 1, size), Between(rng, 1, size), palette);
    c.src = RandomSurface(rng, Between(rng, 1, size), Between(rng, 1, size), palette);
    Target &target = c.target;
    target.origin = POINT{Between(rng, -8, 8), Between(rng, -8, 8)};
    // Clip rectangles that may overlap, touch, leave the surface or be empty.
    if (OneIn(rng, 4)) {
        target.clip = {RECT{0, 0, c.screen.width, c.screen.height}};
    } else {
        for (int n = OneIn(rng, 10) ? 0 : Between(rng, 1, 4); n > 0; --n) {
            const LONG l = Between(rng, -3, c.screen.width), t = Between(rng, -3, c.screen.height);
            target.clip.push_back(
                RECT{l, t, l + Between(rng, -1, c.screen.width + 3), t + Between(rng, -1, c.screen.height + 3)});
        }
    }
    target.monochrome = OneIn(rng, 4);
    target.background = palette[Between(rng, 0, 4)];
    target.pattern = palette[Between(rng, 0, 4)];
    target.has_pattern = !OneIn(rng, 8);

    RandomAxis(rng, c.screen.width, &c.dx, &c.dw);
    RandomAxis(rng, c.screen.height, &c.dy, &c.dh);
    RandomAxis(rng, c.src.width, &c.sx, &c.sw);
    RandomAxis(rng, c.src.height, &c.sy, &c.sh);
    // Logical positions, so that the rectangles are where they were meant to land.
    auto logical = [](int v, LONG origin) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{v} - origin, INT_MIN, INT_MAX));
    };
    c.dx = logical(c.dx, target.origin.x);
    c.dy = logical(c.dy, target.origin.y);
    if (OneIn(rng, 40)) {
        // An origin far off, so that the logical coordinates run past the end of int.
        target.origin.x = INT_MIN + Between(rng, 0, 40);
        c.dx = INT_MAX - Between(rng, 0, 40);
    }
    c.rop = OneIn(rng, 2) ? SRCCOPY : kSourceRops[Between(rng, 0, 8)];
    c.mode = Between(rng, BLACKONWHITE, HALFTONE);
    return c;
}

TEST(GdiFastPath, StretchRowsMatchThePixelByPixelDefinition) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 8000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const StretchCase c = RandomStretch(rng);
        Surface fast = c.screen, plain = c.screen;
        Target fast_target = c.target, plain_target = c.target;
        fast_target.surface = &fast;
        plain_target.surface = &plain;
        const bool fast_ok =
            StretchSurface(fast_target, c.dx, c.dy, c.dw, c.dh, c.src, c.sx, c.sy, c.sw, c.sh, c.rop, c.mode);
        const bool plain_ok =
            reference::Stretch(plain_target, c.dx, c.dy, c.dw, c.dh, c.src, c.sx, c.sy, c.sw, c.sh, c.rop, c.mode);
        ASSERT_EQ(fast_ok, plain_ok);
        ASSERT_EQ(fast.pixels, plain.pixels) << c.Text();
    }
}

// Stretching in bands of rows on several threads gives the pixels of one thread: bands
// as small as one row, and more bands than rows.
TEST(GdiFastPath, StretchInBandsMatchesOneThread) {
    std::mt19937 rng(5150);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const StretchCase c = RandomStretch(rng);
        Surface banded = c.screen, single = c.screen;
        Target banded_target = c.target, single_target = c.target;
        banded_target.surface = &banded;
        single_target.surface = &single;
        winlayer::SetRowBandLimits(Between(rng, 2, 9), 1);
        const bool banded_ok =
            StretchSurface(banded_target, c.dx, c.dy, c.dw, c.dh, c.src, c.sx, c.sy, c.sw, c.sh, c.rop, c.mode);
        winlayer::SetRowBandLimits(1, 0);
        const bool single_ok =
            StretchSurface(single_target, c.dx, c.dy, c.dw, c.dh, c.src, c.sx, c.sy, c.sw, c.sh, c.rop, c.mode);
        winlayer::SetRowBandLimits(0, 0);
        ASSERT_EQ(banded_ok, single_ok);
        ASSERT_EQ(banded.pixels, single.pixels) << c.Text();
    }
}

// The greeting's case at a size where rounding differs on every row and column.
TEST(GdiFastPath, PictureEnlargedAndShrunkInEveryModeMatches) {
    std::mt19937 rng(7);
    const std::vector<uint32_t> palette = {0x000000, 0xFFFFFF, 0x808080, 0x2040C0};
    const Surface src = RandomSurface(rng, 192, 560, palette);
    for (int mode = BLACKONWHITE; mode <= HALFTONE; ++mode) {
        for (const auto &[w, h] : {std::pair{352, 972}, std::pair{-97, 301}, std::pair{101, -211}}) {
            Surface fast, plain;
            fast.Resize(400, 1000, 0x55);
            plain = fast;
            Target t;
            t.clip = {RECT{0, 0, 400, 1000}, RECT{10, 10, 300, 500}};
            t.surface = &fast;
            ASSERT_TRUE(StretchSurface(t, 200, 10, w, h, src, 0, 0, 192, 560, SRCCOPY, mode));
            t.surface = &plain;
            ASSERT_TRUE(reference::Stretch(t, 200, 10, w, h, src, 0, 0, 192, 560, SRCCOPY, mode));
            ASSERT_EQ(fast.pixels, plain.pixels) << "mode " << mode << " " << w << "x" << h;
        }
    }
}

// ---- RLE decoding ----------------------------------------------------------------------

// A stream of random commands: runs, absolute runs (some reaching past the row), row
// ends, deltas (some without their offsets), an occasional end-of-bitmap or stray byte,
// often cut short.
Bytes RandomRle(std::mt19937 &rng, int bits, int width) {
    Bytes s;
    for (int n = Between(rng, 0, 40); n > 0; --n) {
        switch (Between(rng, 0, 11)) {
            case 0:
            case 1:
            case 2:
            case 3:
                s.push_back(static_cast<uint8_t>(Between(rng, 1, width + 3)));
                s.push_back(static_cast<uint8_t>(rng()));
                break;
            case 4:
            case 5: {
                const int count = Between(rng, 3, width + 4);
                s.push_back(0);
                s.push_back(static_cast<uint8_t>(count));
                const int bytes = bits == 8 ? count : (count + 1) / 2;
                for (int i = 0; i < bytes + bytes % 2; ++i) s.push_back(static_cast<uint8_t>(rng()));
                break;
            }
            case 6:
            case 7:
                s.push_back(0);
                s.push_back(0);
                break;
            case 8:
                s.push_back(0);
                s.push_back(2);
                s.push_back(static_cast<uint8_t>(Between(rng, 0, 5)));
                s.push_back(static_cast<uint8_t>(Between(rng, 0, 2)));
                break;
            case 9:
                if (OneIn(rng, 4)) s.push_back(0), s.push_back(1);
                break;
            case 10: s.push_back(static_cast<uint8_t>(rng())); break;
            default:
                s.push_back(0);
                s.push_back(static_cast<uint8_t>(Between(rng, 0, 2)));
                break;
        }
    }
    if (OneIn(rng, 2)) s.push_back(0), s.push_back(1);
    if (OneIn(rng, 3) && !s.empty()) s.resize(static_cast<size_t>(Between(rng, 0, static_cast<int>(s.size()))));
    return s;
}

// A random RLE8 or RLE4 image up to 14 x 10: its stream and a colour table shorter or
// longer than the indices the stream uses, with garbage above 24 bits.
struct RleImage {
    int bits, w, h;
    Bytes stream;
    std::vector<uint32_t> colors;
};

RleImage RandomRleImage(std::mt19937 &rng) {
    RleImage image;
    image.bits = OneIn(rng, 2) ? 8 : 4;
    image.w = Between(rng, 1, 14), image.h = Between(rng, 1, 10);
    image.stream = RandomRle(rng, image.bits, image.w);
    image.colors.resize(static_cast<size_t>(Between(rng, 0, (1 << image.bits) + 2)));
    for (uint32_t &c : image.colors) c = rng();
    return image;
}

TEST(GdiFastPath, RleDecodingMatchesTheRowBufferDefinition) {
    std::mt19937 rng(4711);
    for (int round = 0; round < 6000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto [bits, w, h, stream, colors] = RandomRleImage(rng);
        uint32_t table[256] = {};
        for (size_t i = 0; i < (size_t{1} << bits); ++i) table[i] = i < colors.size() ? colors[i] & 0xFFFFFF : 0;
        const Surface start = RandomSurface(rng, w, h, {0xABCDEF, 0x000000});

        // Onto an image with a mask of the drawn pixels, as StretchDIBits decodes, with
        // and without the platform's painting of skipped pixels.
        for (const bool as_filled : {false, true}) {
            Surface image = start, expected_image = start;
            winlayer::PixelMask written, expected_written;
            DecodeRle(stream.data(), stream.size(), bits, colors, &image, &written, as_filled);
            reference::DecodeRle(stream.data(), stream.size(), bits, colors, &expected_image, &expected_written,
                                 as_filled);
            ASSERT_EQ(image.pixels, expected_image.pixels)
                << bits << "-bit " << w << "x" << h << " filled " << as_filled;
            ASSERT_EQ(written, expected_written) << bits << "-bit " << w << "x" << h << " filled " << as_filled;
        }

        // Straight onto a bitmap, which may be larger or smaller than the image.
        const Surface before = RandomSurface(rng, Between(rng, 1, 16), Between(rng, 1, 12), {0xABCDEF, 0x000000});
        Surface image;
        image.Resize(w, h, 0);
        winlayer::PixelMask written;
        reference::DecodeRle(stream.data(), stream.size(), bits, colors, &image, &written, false);
        Surface expected = before;
        for (int y = 0; y < std::min(h, before.height); ++y)
            for (int x = 0; x < std::min(w, before.width); ++x)
                if (written[static_cast<size_t>(y) * w + x]) expected.Row(y)[x] = image.Row(y)[x];

        Surface direct = before;
        DecodeRleOnto(stream.data(), stream.size(), bits, table, w, h, &direct);
        ASSERT_EQ(direct.pixels, expected.pixels)
            << bits << "-bit " << w << "x" << h << ", " << stream.size() << " bytes";
    }
}

// Decoding in bands on several threads gives the pixels and marks of one thread, at
// sizes where the bands' edges fall on every row, and over streams whose deltas, row
// ends and breaks land anywhere: each band starts from the first pass's mark.
TEST(GdiFastPath, RleInBandsMatchesOneThread) {
    std::mt19937 rng(3030);
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int bits = OneIn(rng, 2) ? 8 : 4, w = Between(rng, 1, 67), h = Between(rng, 1, 97);
        Bytes stream;
        for (int part = Between(rng, 1, h + 4); part > 0; --part) {
            const Bytes more = RandomRle(rng, bits, w);
            stream.insert(stream.end(), more.begin(), more.end());
        }
        std::vector<uint32_t> colors(size_t{1} << bits);
        for (uint32_t &c : colors) c = rng() & 0xFFFFFF;
        const Surface start = RandomSurface(rng, w, h, {0xABCDEF, 0x000000});
        const int threads = Between(rng, 2, 9);
        const int64_t band = OneIn(rng, 2) ? 1 : Between(rng, 1, 4 * w);
        auto decode = [&](bool banded, bool as_filled, Surface *image, winlayer::PixelMask *written) {
            winlayer::SetRowBandLimits(banded ? threads : 1, banded ? band : 0);
            DecodeRle(stream.data(), stream.size(), bits, colors, image, written, as_filled);
            winlayer::SetRowBandLimits(0, 0);
        };
        for (const bool as_filled : {false, true}) {
            Surface banded = start, single = start;
            winlayer::PixelMask banded_written, single_written;
            decode(true, as_filled, &banded, &banded_written);
            decode(false, as_filled, &single, &single_written);
            ASSERT_EQ(banded.pixels, single.pixels) << bits << "-bit " << w << "x" << h << " filled " << as_filled;
            ASSERT_EQ(banded_written, single_written) << bits << "-bit " << w << "x" << h;
        }
        uint32_t table[256] = {};
        std::copy(colors.begin(), colors.end(), table);
        const Surface before = RandomSurface(rng, Between(rng, 1, 70), Between(rng, 1, 100), {0xABCDEF, 0x000000});
        Surface banded = before, single = before;
        winlayer::SetRowBandLimits(threads, band);
        DecodeRleOnto(stream.data(), stream.size(), bits, table, w, h, &banded);
        winlayer::SetRowBandLimits(1, 0);
        DecodeRleOnto(stream.data(), stream.size(), bits, table, w, h, &single);
        winlayer::SetRowBandLimits(0, 0);
        ASSERT_EQ(banded.pixels, single.pixels)
            << bits << "-bit " << w << "x" << h << " onto " << before.width << "x" << before.height;
    }
}

// Random ascending, distinct indices of [0, n): usually a run, else a scattering.
std::vector<int> RandomIndices(std::mt19937 &rng, int n) {
    std::vector<int> out;
    if (OneIn(rng, 2)) {
        const int a = Between(rng, 0, n - 1), b = Between(rng, a, n - 1);
        for (int i = a; i <= b; ++i) out.push_back(i);
        return out;
    }
    for (int i = 0; i < n; ++i)
        if (OneIn(rng, 3)) out.push_back(i);
    if (out.empty()) out.push_back(Between(rng, 0, n - 1));
    return out;
}

// Chosen rows and columns of a stream, asked for in any order (bottom-up bands resume
// the walk, others start it again), on one thread or drawn in stretches on several, give
// the pixels and marks of the whole decode; with a fill colour, what it does not draw
// takes that colour.
TEST(GdiFastPath, RleWindowsMatchTheWholeDecode) {
    std::mt19937 rng(2512);
    struct Limits {
        ~Limits() { winlayer::SetRowBandLimits(0, 0); }
    } restore;
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto [bits, w, h, stream, colors] = RandomRleImage(rng);
        const bool as_filled = OneIn(rng, 2);
        if (OneIn(rng, 3))
            winlayer::SetRowBandLimits(1, 0);
        else
            winlayer::SetRowBandLimits(Between(rng, 2, 9), Between(rng, 1, 3 * w));
        Surface whole;
        whole.Resize(w, h, 0);
        winlayer::PixelMask whole_written;
        reference::DecodeRle(stream.data(), stream.size(), bits, colors, &whole, &whole_written, as_filled);

        RleWindows windows(stream.data(), stream.size(), bits, colors, w, h, as_filled);
        // Bands of rows from the bottom up, now and then one out of order.
        std::vector<std::vector<int>> requests;
        for (int top = h; top > 0;) {
            const int n = Between(rng, 1, top);
            std::vector<int> band;
            for (int r = top - n; r < top; ++r)
                if (!OneIn(rng, 4) || r == top - 1) band.push_back(r);
            requests.push_back(band);
            top -= n;
        }
        for (int extra = Between(rng, 0, 2); extra > 0; --extra) requests.push_back(RandomIndices(rng, h));
        for (const std::vector<int> &rows : requests) {
            const std::vector<int> cols = RandomIndices(rng, w);
            Surface out;
            out.Resize(static_cast<int>(cols.size()), static_cast<int>(rows.size()), 0xABCDEF);
            winlayer::PixelMask written;
            const bool filled = OneIn(rng, 3);
            const uint32_t fill = 0x123456;
            windows.Decode(rows, cols, &out, filled ? nullptr : &written, filled ? &fill : nullptr);
            for (size_t j = 0; j < rows.size(); ++j) {
                for (size_t i = 0; i < cols.size(); ++i) {
                    const size_t at = static_cast<size_t>(rows[j]) * w + static_cast<size_t>(cols[i]);
                    const bool drawn = whole_written[at] != 0;
                    if (!filled) {
                        ASSERT_EQ(written[j * cols.size() + i] != 0, drawn) << "row " << rows[j] << " col " << cols[i];
                    }
                    ASSERT_EQ(out.Row(static_cast<int>(j))[i], drawn    ? whole.pixels[at]
                                                               : filled ? fill
                                                                        : 0xABCDEFu)
                        << bits << "-bit " << w << "x" << h << " row " << rows[j] << " col " << cols[i];
                }
            }
        }
    }
}

// ---- Uncompressed rows -----------------------------------------------------------------

// A contiguous mask of 0 to 12 bits inside a pixel of `bits` bits.
DWORD RandomMask(std::mt19937 &rng, int bits) {
    const int width = Between(rng, 0, 12);
    if (width == 0) return 0;
    const int shift = Between(rng, 0, bits - width);
    return static_cast<DWORD>(((uint64_t{1} << width) - 1) << shift);
}

// Every bit count and layout, widths that end anywhere inside a byte, a word and a
// vector step, both row orders, colour tables shorter than the indices.
TEST(GdiFastPath, UncompressedRowsMatchThePixelByPixelDefinition) {
    std::mt19937 rng(31337);
    static const WORD kBits[] = {1, 4, 8, 16, 24, 32};
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const WORD bit_count = kBits[round % 6];
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 12);
        BITMAPINFOHEADER hdr{};
        hdr.biSize = sizeof hdr;
        hdr.biWidth = Between(rng, 1, OneIn(rng, 8) ? 300 : 40);
        hdr.biHeight = Between(rng, 1, 6) * (OneIn(rng, 2) ? -1 : 1);
        hdr.biPlanes = 1;
        hdr.biBitCount = bit_count;
        DWORD masks[3] = {};
        if (bit_count != 24 && bit_count >= 16 && !OneIn(rng, 3)) {
            hdr.biCompression = BI_BITFIELDS;
            for (DWORD &m : masks)
                m = OneIn(rng, 3)
                        ? (bit_count == 16 ? 0x7C00u >> Between(rng, 0, 1) : 0xFF0000u >> 8 * Between(rng, 0, 2))
                        : RandomMask(rng, bit_count);
        }
        std::memcpy(info.data(), &hdr, sizeof hdr);
        std::memcpy(info.data() + sizeof hdr, masks, sizeof masks);
        DibFormat format;
        ASSERT_TRUE(ParseDibFormat(info.data(), &format));
        Bytes bits(format.image_bytes);
        for (uint8_t &b : bits) b = static_cast<uint8_t>(rng());
        std::vector<uint32_t> colors(bit_count <= 8 ? static_cast<size_t>(Between(rng, 0, (1 << bit_count) + 1)) : 0);
        for (uint32_t &c : colors) c = rng();

        const Surface expected = reference::DecodeDibRows(format, colors, bits.data());
        // The converters of every instruction set this processor runs.
        for (const InstructionSet set :
             {InstructionSet::Best, InstructionSet::Avx2, InstructionSet::Ssse3, InstructionSet::Baseline}) {
            LimitConverters(set);
            Surface out;
            ASSERT_TRUE(DecodeDibRows(format, colors, bits.data(), bits.size(), &out));
            ASSERT_EQ(out.width, expected.width);
            ASSERT_EQ(out.pixels, expected.pixels)
                << bit_count << "-bit " << hdr.biWidth << "x" << hdr.biHeight << " set " << static_cast<int>(set)
                << std::hex << " masks " << masks[0] << " " << masks[1] << " " << masks[2];
        }
        LimitConverters(InstructionSet::Best);
    }
}

// ---- Through the API: SetDIBits and CreateDIBitmap against StretchDIBits ---------------

class GdiFastPathApi : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

// A packed header, colour table and bits.
struct Dib {
    std::vector<uint8_t> info;  // BITMAPINFO with its table or masks
    Bytes bits;
    const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(info.data()); }
};

Dib RandomDib(std::mt19937 &rng, int w, int h) {
    static const WORD kBits[] = {1, 4, 8, 16, 24, 32};
    const bool rle = OneIn(rng, 3);
    BITMAPINFOHEADER hdr{};
    hdr.biSize = sizeof hdr;
    hdr.biWidth = w;
    hdr.biPlanes = 1;
    hdr.biBitCount = rle ? (OneIn(rng, 2) ? 8 : 4) : kBits[Between(rng, 0, 5)];
    hdr.biCompression = rle ? (hdr.biBitCount == 8 ? BI_RLE8 : BI_RLE4) : BI_RGB;
    if (!rle && hdr.biBitCount != 24 && hdr.biBitCount >= 16 && OneIn(rng, 2)) hdr.biCompression = BI_BITFIELDS;
    hdr.biHeight = !rle && OneIn(rng, 2) ? -h : h;
    Dib dib;
    if (rle) {
        dib.bits = RandomRle(rng, hdr.biBitCount, w);
        if (dib.bits.empty()) dib.bits = {0, 1};
    } else {
        dib.bits.resize(DibStride(w, hdr.biBitCount) * static_cast<size_t>(h));
        for (uint8_t &b : dib.bits) b = static_cast<uint8_t>(rng());
    }
    hdr.biSizeImage = static_cast<DWORD>(dib.bits.size());
    size_t table = 0;
    if (hdr.biBitCount <= 8) {
        hdr.biClrUsed = static_cast<DWORD>(Between(rng, 0, 1 << hdr.biBitCount));
        table = 4 * (hdr.biClrUsed ? hdr.biClrUsed : (1u << hdr.biBitCount));
    }
    dib.info.resize(sizeof hdr + table + 12);
    std::memcpy(dib.info.data(), &hdr, sizeof hdr);
    for (size_t i = sizeof hdr; i < dib.info.size(); ++i) dib.info[i] = static_cast<uint8_t>(rng());
    if (hdr.biCompression == BI_BITFIELDS) {
        const DWORD masks16[3] = {0xF800, 0x07E0, 0x001F}, masks32[3] = {0xFF, 0xFF00, 0xFF0000};
        std::memcpy(dib.info.data() + sizeof hdr, hdr.biBitCount == 16 ? masks16 : masks32, 12);
    }
    return dib;
}

HBITMAP RandomBitmap(std::mt19937 &rng, int w, int h, WORD bits_pixel) {
    HBITMAP handle = CreateBitmap(w, h, 1, bits_pixel, nullptr);
    for (uint32_t &p : LookupBitmap(handle)->surface.pixels) p = OneIn(rng, 2) ? 0xFFFFFF : 0x000000;
    return handle;
}

const Surface &Pixels(HBITMAP handle) { return LookupBitmap(handle)->surface; }

// StretchDIBits at 1:1 onto a bitmap keeps, like SetDIBits, what the stream skips, and
// puts the DIB's top row on the bitmap's top row; it decodes through an image and a
// mask, so it checks the direct route.
TEST_F(GdiFastPathApi, SetDIBitsMatchesStretchDIBitsAtOneToOne) {
    std::mt19937 rng(99);
    HDC dc = CreateCompatibleDC(nullptr);
    // With a colour bitmap selected, CreateDIBitmap makes colour bitmaps.
    HBITMAP holder = CreateBitmap(1, 1, 1, 32, nullptr);
    HGDIOBJ stock = SelectObject(dc, holder);
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int w = Between(rng, 1, 20), h = Between(rng, 1, 12);
        const Dib dib = RandomDib(rng, w, h);
        const int bw = Between(rng, 1, 22), bh = Between(rng, 1, 14);
        std::mt19937 same = rng;
        HBITMAP direct = RandomBitmap(rng, bw, bh, 32);
        HBITMAP reference = RandomBitmap(same, bw, bh, 32);
        const int lines = SetDIBits(dc, direct, 0, static_cast<UINT>(h), dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
        ASSERT_EQ(lines, h) << dib.Info()->bmiHeader.biBitCount << " " << dib.Info()->bmiHeader.biCompression << " "
                            << dib.Info()->bmiHeader.biHeight << " " << GetLastError();
        HGDIOBJ old = SelectObject(dc, reference);
        ASSERT_EQ(StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), h);
        SelectObject(dc, old);
        ASSERT_EQ(Pixels(direct).pixels, Pixels(reference).pixels)
            << dib.Info()->bmiHeader.biBitCount << "-bit compression " << dib.Info()->bmiHeader.biCompression;

        // A new bitmap starts black; CreateDIBitmap draws onto that.
        HBITMAP created =
            CreateDIBitmap(dc, &dib.Info()->bmiHeader, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
        ASSERT_NE(created, nullptr);
        HBITMAP black = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, black);
        StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        SelectObject(dc, old);
        ASSERT_EQ(Pixels(created).pixels, Pixels(black).pixels);
        for (HBITMAP b : {direct, reference, created, black}) DeleteObject(b);
    }
    SelectObject(dc, stock);
    DeleteObject(holder);
    DeleteDC(dc);
}

// Decoding in bands of rows gives the pixels of one thread, for every form: straight
// into a new bitmap, and through StretchDIBits stretched onto one (small bands, so that
// small images split at every row). Then one image of each form above the default band
// size, as the layer splits it on this machine's cores.
TEST_F(GdiFastPathApi, DecodingInBandsMatchesOneThread) {
    std::mt19937 rng(8086);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP holder = CreateBitmap(1, 1, 1, 32, nullptr);
    HGDIOBJ stock = SelectObject(dc, holder);
    auto decode = [&](const Dib &dib, int w, int h, int dw, int dh, Surface *created, Surface *stretched) {
        HBITMAP bitmap =
            CreateDIBitmap(dc, &dib.Info()->bmiHeader, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
        ASSERT_NE(bitmap, nullptr);
        *created = Pixels(bitmap);
        DeleteObject(bitmap);
        HBITMAP target = CreateBitmap(std::abs(dw) + 3, std::abs(dh) + 3, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, target);
        StretchDIBits(dc, dw < 0 ? -dw : 1, dh < 0 ? -dh : 2, dw, dh, 0, 0, w, h, dib.bits.data(), dib.Info(),
                      DIB_RGB_COLORS, SRCCOPY);
        SelectObject(dc, old);
        *stretched = Pixels(target);
        DeleteObject(target);
    };
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int w = Between(rng, 1, 40), h = Between(rng, 1, 30);
        const Dib dib = RandomDib(rng, w, h);
        const int dw = Between(rng, 1, 60) * (OneIn(rng, 4) ? -1 : 1),
                  dh = Between(rng, 1, 45) * (OneIn(rng, 4) ? -1 : 1);
        Surface banded_created, banded_stretched, single_created, single_stretched;
        winlayer::SetRowBandLimits(Between(rng, 2, 9), 1);
        decode(dib, w, h, dw, dh, &banded_created, &banded_stretched);
        winlayer::SetRowBandLimits(1, 0);
        decode(dib, w, h, dw, dh, &single_created, &single_stretched);
        winlayer::SetRowBandLimits(0, 0);
        ASSERT_EQ(banded_created.pixels, single_created.pixels) << dib.Info()->bmiHeader.biBitCount << "-bit";
        ASSERT_EQ(banded_stretched.pixels, single_stretched.pixels)
            << dib.Info()->bmiHeader.biBitCount << "-bit onto " << dw << "x" << dh;
    }
    for (int form = 0; form < 12; ++form) {
        SCOPED_TRACE("large image " + std::to_string(form));
        const int w = 1031 + form, h = 517 + 3 * form;
        const Dib dib = RandomDib(rng, w, h);
        Surface banded_created, banded_stretched, single_created, single_stretched;
        decode(dib, w, h, w + w / 3, h + h / 3, &banded_created, &banded_stretched);
        winlayer::SetRowBandLimits(1, 0);
        decode(dib, w, h, w + w / 3, h + h / 3, &single_created, &single_stretched);
        winlayer::SetRowBandLimits(0, 0);
        ASSERT_EQ(banded_created.pixels, single_created.pixels) << dib.Info()->bmiHeader.biBitCount << "-bit";
        ASSERT_EQ(banded_stretched.pixels, single_stretched.pixels) << dib.Info()->bmiHeader.biBitCount << "-bit";
    }
    SelectObject(dc, stock);
    DeleteObject(holder);
    DeleteDC(dc);
}

// StretchDIBits decodes only what reaches the surface inside the clip, in bands of rows:
// with a scratch of a few pixels a band and with the default one it draws what decoding
// and drawing the whole image at once draws, over random forms (RLE streams that skip
// and break off among them), rectangles mirrored, past the image or zoomed, screens with
// origins and clips, monochrome and colour bitmaps, rops, brushes and modes.
TEST_F(GdiFastPathApi, BandedDrawsMatchTheWholeImage) {
    std::mt19937 rng(2025);
    constexpr DWORD kRops[] = {SRCCOPY,    SRCCOPY,     SRCCOPY,   SRCPAINT,   SRCAND,  SRCINVERT, SRCERASE,
                               NOTSRCCOPY, NOTSRCERASE, MERGECOPY, MERGEPAINT, PATCOPY, DSTINVERT, 0x00123456};
    const std::vector<uint32_t> shades = {0x000000, 0xFFFFFF, 0x123456, 0xFF00FF};
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int w = Between(rng, 1, OneIn(rng, 6) ? 300 : 30), h = Between(rng, 1, OneIn(rng, 6) ? 90 : 20);
        const Dib dib = RandomDib(rng, w, h);
        const int tw = Between(rng, 1, 40), th = Between(rng, 1, 30);
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        Surface *surface = nullptr;
        if (OneIn(rng, 2)) {
            winlayer::SetScreenSize(tw, th);
            std::vector<RECT> clip;
            for (int n = Between(rng, 0, 3); n >= 0; --n) {
                const LONG l = Between(rng, -3, tw), t = Between(rng, -3, th);
                clip.push_back(RECT{l, t, l + Between(rng, -1, tw + 3), t + Between(rng, -1, th + 3)});
            }
            dc = CreateScreenDC(POINT{Between(rng, -8, 8), Between(rng, -8, 8)}, clip);
            surface = &winlayer::Screen();
        } else {
            dc = CreateCompatibleDC(nullptr);
            bitmap = CreateBitmap(tw, th, 1, OneIn(rng, 3) ? 1 : 32, nullptr);
            SelectObject(dc, bitmap);
            surface = &LookupBitmap(bitmap)->surface;
        }
        for (uint32_t &p : surface->pixels) p = shades[static_cast<size_t>(Between(rng, 0, 3))];
        const Surface before = *surface;
        HBRUSH brush = CreateSolidBrush(shades[static_cast<size_t>(Between(rng, 0, 3))]);
        SelectObject(dc, OneIn(rng, 6) ? GetStockObject(NULL_BRUSH) : brush);
        LookupDC(dc)->bk_color = ColorrefFromRgb(shades[static_cast<size_t>(Between(rng, 0, 3))]);
        SetStretchBltMode(dc, Between(rng, BLACKONWHITE, HALFTONE));

        int dx, dy, dw, dh, sx, sy, sw, sh;
        RandomAxis(rng, tw, &dx, &dw);
        RandomAxis(rng, th, &dy, &dh);
        RandomAxis(rng, w, &sx, &sw);
        RandomAxis(rng, h, &sy, &sh);
        if (OneIn(rng, 5) && std::abs(int64_t{sw}) < 1000 && std::abs(int64_t{sh}) < 1000) {
            // Zoomed: a whole number of destination pixels a source pixel, or the other way.
            const int k = Between(rng, 2, OneIn(rng, 4) ? 1000 : 5);
            dw = OneIn(rng, 2) ? sw * k : sw / k + (sw < 0 ? -1 : 1);
            dh = OneIn(rng, 2) ? sh * k : sh / k + (sh < 0 ? -1 : 1);
            dx = Between(rng, -3, tw) - (dw > 0 ? Between(rng, 0, std::abs(dw)) : 0);
        }
        DWORD rop = kRops[Between(rng, 0, static_cast<int>(std::size(kRops)) - 1)];
        if (OneIn(rng, 6)) sx = sy = 0, sw = dw = w, sh = dh = h, rop = SRCCOPY;  // whole, at its own size

        // Scratch of a few pixels a band, the default, and the whole image at once.
        auto draw = [&](int64_t scratch, bool whole, Surface *after) {
            *surface = before;
            SetStretchDibBands(scratch, whole);
            const int lines =
                StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, rop);
            *after = *surface;
            return lines;
        };
        Surface whole, small, usual, threads;
        const int64_t scratch = Between(rng, 1, 64);
        const int lines = draw(0, true, &whole);
        ASSERT_EQ(draw(scratch, false, &small), lines);
        ASSERT_EQ(draw(0, false, &usual), lines);
        // Bands of a pixel and more on several threads: a HALFTONE draw in bands of
        // destination rows, each decoding and blending its own part.
        winlayer::SetRowBandLimits(Between(rng, 2, 9), Between(rng, 1, 40));
        const int banded_lines = draw(0, false, &threads);
        winlayer::SetRowBandLimits(0, 0);
        ASSERT_EQ(banded_lines, lines);
        const std::string what = std::to_string(w) + "x" + std::to_string(h) + " " +
                                 std::to_string(dib.Info()->bmiHeader.biBitCount) + "-bit onto " + std::to_string(dx) +
                                 "," + std::to_string(dy) + " " + std::to_string(dw) + "x" + std::to_string(dh) +
                                 " from " + std::to_string(sx) + "," + std::to_string(sy) + " " + std::to_string(sw) +
                                 "x" + std::to_string(sh);
        ASSERT_EQ(small.pixels, whole.pixels) << what << ", scratch " << scratch;
        ASSERT_EQ(usual.pixels, whole.pixels) << what;
        ASSERT_EQ(threads.pixels, whole.pixels) << what << " on threads";
        SetStretchDibBands(0, false);
        DeleteObject(brush);
        if (bitmap) {
            DeleteDC(dc);
            DeleteObject(bitmap);
        } else {
            DeleteScreenDC(dc);
        }
    }
}

// Some scan lines of an uncompressed DIB: those rows take the whole image's pixels,
// the others keep theirs. A 1-bit bitmap stores the nearer of black and white.
TEST_F(GdiFastPathApi, SetDIBitsOfSomeLinesAndOntoMonochromeMatchTheWholeImage) {
    std::mt19937 rng(123);
    HDC dc = CreateCompatibleDC(nullptr);
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int w = Between(rng, 1, 20), h = Between(rng, 1, 12);
        Dib dib = RandomDib(rng, w, h);
        const bool rle =
            dib.Info()->bmiHeader.biCompression == BI_RLE8 || dib.Info()->bmiHeader.biCompression == BI_RLE4;
        const int bw = Between(rng, 1, 22), bh = Between(rng, 1, 14);
        // Three bitmaps with the same black and white pixels.
        std::mt19937 same = rng, again = rng;
        HBITMAP whole = RandomBitmap(rng, bw, bh, 32);
        HBITMAP part = RandomBitmap(same, bw, bh, 32);
        HBITMAP mono = RandomBitmap(again, bw, bh, 1);
        const Surface before = Pixels(part);
        ASSERT_EQ(before.pixels, Pixels(mono).pixels);
        ASSERT_EQ(SetDIBits(dc, whole, 0, static_cast<UINT>(h), dib.bits.data(), dib.Info(), DIB_RGB_COLORS), h);
        const UINT start = static_cast<UINT>(Between(rng, 0, h - 1));
        const UINT count = static_cast<UINT>(Between(rng, 1, h + 2));
        // Scan lines count from the bottom row in both row orders: the bits handed over
        // begin at scan line `start` (bottom-up) or end on it (top-down, `count` rows,
        // of which at most h are read), and a top-down block is answered with `count`
        // (tests/wine/probes/layer_answers.txt).
        const bool top_down = dib.Info()->bmiHeader.biHeight < 0;
        const size_t stride = DibStride(w, dib.Info()->bmiHeader.biBitCount);
        const int first_top = h - static_cast<int>(start) - static_cast<int>(count);  // the block's first row
        std::vector<uint8_t> block(stride * count);
        if (top_down && !rle)
            for (int k = 0; k < static_cast<int>(count); ++k)
                if (first_top + k >= 0 && first_top + k < h)
                    std::memcpy(block.data() + stride * k, dib.bits.data() + stride * (first_top + k), stride);
        const uint8_t *handed = rle ? dib.bits.data() : top_down ? block.data() : dib.bits.data() + stride * start;
        const int set = SetDIBits(dc, part, start, count, handed, dib.Info(), DIB_RGB_COLORS);
        ASSERT_EQ(set,
                  static_cast<int>(top_down && !rle ? count : std::min<UINT>(count, static_cast<UINT>(h) - start)));
        ASSERT_EQ(SetDIBits(dc, mono, 0, static_cast<UINT>(h), dib.bits.data(), dib.Info(), DIB_RGB_COLORS), h);

        for (int y = 0; y < bh; ++y) {
            const int scan = top_down ? y : h - 1 - y;
            const int k = y - first_top;  // the block's row a top-down draw writes on row y
            const bool in_part =
                rle || (top_down ? y < h && k >= 0 && k < std::min(static_cast<int>(count), h)
                                 : scan >= static_cast<int>(start) && scan < static_cast<int>(start) + set);
            for (int x = 0; x < bw; ++x) {
                const uint32_t full = Pixels(whole).Row(y)[x];
                ASSERT_EQ(Pixels(part).Row(y)[x], in_part ? full : before.Row(y)[x]) << x << "," << y;
                // Pixels the image does not reach keep their black or white.
                const uint32_t nearest = NearestColor(MonochromeTable(), full) ? 0xFFFFFF : 0x000000;
                ASSERT_EQ(Pixels(mono).Row(y)[x], nearest) << x << "," << y;
            }
        }
        for (HBITMAP b : {whole, part, mono}) DeleteObject(b);
    }
    DeleteDC(dc);
}

}  // namespace
