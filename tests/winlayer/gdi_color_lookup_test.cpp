// The nearest-colour cells of captures against the plain search of the whole table: the
// same index for every colour, over generated tables and colours, and the same bytes
// from GetDIBits at 8, 4 and 1 bits and in both RLE forms over generated bitmaps.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "common/bands.h"
#include "gdi32/colorlookup.h"
#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"

#include "canvas_fixture.h"

namespace {

using winlayer::gdi::ColorLookup;
using winlayer::gdi::NearestColor;
using winlayer::gdi::QuantizedColor;

uint32_t Jitter(std::mt19937 &rng, uint32_t rgb, int spread) {
    std::uniform_int_distribution<int> d(-spread, spread);
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int v = std::clamp(static_cast<int>((rgb >> shift) & 0xFF) + d(rng), 0, 255);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

// Tables of the shapes that make near ties: random, clustered, greys, repeated entries,
// entries on the cells' edges, one entry.
std::vector<uint32_t> MakeTable(std::mt19937 &rng, int kind) {
    std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFF);
    const size_t sizes[] = {1, 2, 3, 16, 20, 256};
    std::vector<uint32_t> t(sizes[rng() % 6]);
    for (size_t i = 0; i < t.size(); ++i) {
        switch (kind) {
            case 0: t[i] = any(rng); break;
            case 1: t[i] = Jitter(rng, 0x808080, 12); break;
            case 2: t[i] = (rng() & 0xFF) * 0x010101; break;
            case 3: t[i] = i && rng() % 3 == 0 ? t[rng() % i] : any(rng); break;
            default: t[i] = (any(rng) & 0xF8F8F8) | (rng() % 2 ? 0x070707 : 0); break;
        }
    }
    return t;
}

// Colours near the table's entries, on the cells' corners and middles, and anywhere.
uint32_t MakeColor(std::mt19937 &rng, const std::vector<uint32_t> &table) {
    switch (rng() % 4) {
        case 0: return Jitter(rng, table[rng() % table.size()], 20);
        case 1: return (rng() & 0xF8F8F8) | (rng() % 2 ? 0x070707 : 0);
        case 2: return (rng() & 0xF8F8F8) | 0x040404;
        default: return rng() & 0xFFFFFF;
    }
}

TEST(ColorLookup, EveryColourTakesTheEntryThePlainSearchTakes) {
    for (uint32_t seed = 0; seed < 300; ++seed) {
        std::mt19937 rng(seed);
        const std::vector<uint32_t> table = MakeTable(rng, static_cast<int>(seed % 5));
        for (bool quantized : {false, true}) {
            ColorLookup lookup(table, quantized);
            for (int n = 0; n < 3000; ++n) {
                const uint32_t rgb = MakeColor(rng, table) | (rng() % 2 ? 0xFF000000 : 0);
                const size_t want = NearestColor(table, quantized ? QuantizedColor(rgb & 0xFFFFFF) : rgb & 0xFFFFFF);
                ASSERT_EQ(lookup.IndexOf(rgb), want)
                    << std::hex << rgb << " seed " << std::dec << seed << (quantized ? " quantized" : "");
            }
        }
    }
}

TEST(ColorLookup, EmptyTableGivesIndexZeroAsTheSearchDoes) {
    const std::vector<uint32_t> empty;
    ColorLookup lookup(empty, false);
    EXPECT_EQ(lookup.IndexOf(0x123456), NearestColor(empty, 0x123456));
}

// Every colour of the grey diagonal and every cell of the cube, against the tables the
// layer writes for true-colour captures.
TEST(ColorLookup, PlatformTablesAgreeOnEveryCell) {
    std::vector<uint32_t> system(256);
    for (int i = 0; i < 256; ++i) system[i] = winlayer::gdi::RgbFromQuad(winlayer::gdi::SystemColorTable256()[i]);
    const std::vector<uint32_t> tables[] = {winlayer::gdi::MonochromeTable(), winlayer::gdi::VgaTable16(), system};
    std::mt19937 rng(7);
    for (const auto &table : tables) {
        for (bool quantized : {false, true}) {
            ColorLookup lookup(table, quantized);
            auto check = [&](uint32_t rgb) {
                ASSERT_EQ(lookup.IndexOf(rgb), NearestColor(table, quantized ? QuantizedColor(rgb) : rgb))
                    << std::hex << rgb;
            };
            for (uint32_t v = 0; v < 256; ++v) check(v * 0x010101);
            for (uint32_t cell = 0; cell < 32768; ++cell) {
                const uint32_t base = ((cell >> 10) << 19) | (((cell >> 5) & 31) << 11) | ((cell & 31) << 3);
                check(base);
                check(base | 0x070707);
                check(base | (rng() & 0x070707));
            }
        }
    }
}

// ---- GetDIBits against the plain search ------------------------------------------------

class CaptureMatchesPlainSearch : public ScreenTest {};

struct Query {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// A bitmap of runs and single pixels: colours near the table's, anywhere, and greys.
std::vector<uint32_t> MakePixels(std::mt19937 &rng, int w, int h, const std::vector<uint32_t> &table) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size();) {
        const uint32_t c = rng() % 3 == 0 ? (rng() & 0xFF) * 0x010101 : MakeColor(rng, table);
        for (size_t run = rng() % 4 == 0 ? rng() % 9 : 1; run > 0 && i < px.size(); --run) px[i++] = c;
    }
    return px;
}

TEST_F(CaptureMatchesPlainSearch, EveryPalettedFormByteForByte) {
    struct Form {
        WORD bits;
        DWORD compression;
    };
    const Form forms[] = {{8, BI_RGB}, {4, BI_RGB}, {1, BI_RGB}, {8, BI_RLE8}, {4, BI_RLE4}};
    // Every third bitmap is matched and encoded in bands of a few rows.
    for (uint32_t seed = 0; seed < 60; ++seed) {
        std::mt19937 rng(seed);
        winlayer::SetRowBandLimits(seed % 3 == 0 ? 0 : 4, seed % 3 == 0 ? 0 : 1);
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 20);
        for (const Form &form : forms) {
            Query q{};
            q.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, form.bits, form.compression, 0, 0, 0, 0, 0};
            HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
            // The table the layer answers with, as the toolkit's first query sees it.
            const auto query_table = [&] {
                Query t = q;
                GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), nullptr, reinterpret_cast<BITMAPINFO *>(&t),
                          DIB_RGB_COLORS);
                std::vector<uint32_t> colors(size_t{1} << form.bits);
                for (size_t i = 0; i < colors.size(); ++i) colors[i] = winlayer::gdi::RgbFromQuad(t.colors[i]);
                return colors;
            };
            const std::vector<uint32_t> table = query_table();
            winlayer::Surface &s = winlayer::gdi::LookupBitmap(bitmap)->surface;
            const std::vector<uint32_t> pixels = MakePixels(rng, w, h, table);
            std::copy(pixels.begin(), pixels.end(), s.pixels.begin());

            // The plain search over every pixel, top row first.
            std::vector<uint8_t> indices(s.pixels.size());
            for (size_t i = 0; i < indices.size(); ++i) {
                const uint32_t rgb = s.pixels[i] & 0xFFFFFF;
                indices[i] = static_cast<uint8_t>(NearestColor(table, form.bits == 8 ? QuantizedColor(rgb) : rgb));
            }
            std::vector<uint8_t> want;
            if (form.compression == BI_RGB) {
                const size_t stride = ((static_cast<size_t>(w) * form.bits + 31) & ~size_t{31}) / 8;
                want.assign(stride * static_cast<size_t>(h), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint8_t v = indices[static_cast<size_t>(y) * w + x];
                        uint8_t *row = want.data() + static_cast<size_t>(h - 1 - y) * stride;
                        const int per_byte = 8 / form.bits;
                        const int shift = 8 - form.bits * (x % per_byte + 1);
                        row[x / per_byte] |= static_cast<uint8_t>(v << shift);
                    }
            } else {
                want = winlayer::gdi::EncodeRle(indices, w, h, form.bits);
            }

            Query size = q;
            ASSERT_EQ(GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), nullptr, reinterpret_cast<BITMAPINFO *>(&size),
                                DIB_RGB_COLORS),
                      1);
            std::vector<uint8_t> got(size.header.biSizeImage + 16, 0xCD);
            ASSERT_EQ(GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), got.data(),
                                reinterpret_cast<BITMAPINFO *>(&size), DIB_RGB_COLORS),
                      h);
            got.resize(size.header.biSizeImage);
            EXPECT_EQ(got, want) << "seed " << seed << ", " << form.bits << " bits, compression " << form.compression;
            DeleteObject(bitmap);
        }
    }
    winlayer::SetRowBandLimits(0, 0);
}

}  // namespace
