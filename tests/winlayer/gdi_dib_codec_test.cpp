// The DIB codecs on their own: header checks, every uncompressed form decoded and
// encoded, and the RLE decoder on the streams Wine 8 was shown (well-formed, damaged
// and cut short at every byte) and the encoder's round trip.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"

namespace {

using winlayer::Surface;
using namespace winlayer::gdi;

using Bytes = std::vector<uint8_t>;

BITMAPINFOHEADER Header(LONG w, LONG h, WORD bits, DWORD compression = BI_RGB, DWORD clr_used = 0) {
    BITMAPINFOHEADER hdr{};
    hdr.biSize = sizeof hdr;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = bits;
    hdr.biCompression = compression;
    hdr.biClrUsed = clr_used;
    return hdr;
}

// A BITMAPINFO in a byte buffer: the header, then whatever follows it.
Bytes Info(const void *header, size_t header_size, const std::vector<uint32_t> &table_rgb = {},
           const Bytes &extra = {}) {
    Bytes info(static_cast<const uint8_t *>(header), static_cast<const uint8_t *>(header) + header_size);
    info.insert(info.end(), extra.begin(), extra.end());
    for (uint32_t rgb : table_rgb) {
        const RGBQUAD q = QuadFromRgb(rgb);
        info.insert(info.end(), reinterpret_cast<const uint8_t *>(&q), reinterpret_cast<const uint8_t *>(&q) + 4);
    }
    return info;
}

Bytes Dwords(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values)
        out.insert(out.end(), reinterpret_cast<uint8_t *>(&v), reinterpret_cast<uint8_t *>(&v) + 4);
    return out;
}

// Decodes an uncompressed DIB held as header bytes plus bits; the rows come back top first.
std::vector<std::vector<uint32_t>> Decode(const Bytes &info, const Bytes &bits, UINT usage = DIB_RGB_COLORS,
                                          const std::vector<PALETTEENTRY> &palette = {}) {
    DibFormat format;
    EXPECT_TRUE(ParseDibFormat(info.data(), &format));
    std::vector<uint32_t> colors;
    EXPECT_TRUE(ReadColorTable(reinterpret_cast<const BITMAPINFO *>(info.data()), format, usage, palette, &colors));
    Surface out;
    EXPECT_TRUE(DecodeDibRows(format, colors, bits.data(), bits.size(), &out));
    std::vector<std::vector<uint32_t>> rows;
    for (int y = 0; y < out.height; ++y) rows.emplace_back(out.Row(y), out.Row(y) + out.width);
    return rows;
}

using Rows = std::vector<std::vector<uint32_t>>;

TEST(DibFormat, RefusesMalformedHeaders) {
    struct Case {
        const char *what;
        BITMAPINFOHEADER header;
    };
    // Wine refuses these sizes and a plane count of 0 (probes/headers.c).
    BITMAPINFOHEADER planes = Header(4, 4, 8);
    planes.biPlanes = 0;
    BITMAPINFOHEADER size16 = Header(4, 4, 8);
    size16.biSize = 16;
    BITMAPINFOHEADER size20 = Header(4, 4, 8);
    size20.biSize = 20;
    BITMAPINFOHEADER size39 = Header(4, 4, 8);
    size39.biSize = 39;
    const Case cases[] = {
        {"header size 16", size16},
        {"header size 20", size20},
        {"header size 39", size39},
        {"width 0", Header(0, 4, 8)},
        {"negative width", Header(-4, 4, 8)},
        {"height 0", Header(4, 0, 8)},
        {"no planes", planes},
        {"2 bits", Header(4, 4, 2)},
        {"0 bits", Header(4, 4, 0)},
        {"RLE8 at 4 bits", Header(4, 4, 4, BI_RLE8)},
        {"RLE4 at 8 bits", Header(4, 4, 8, BI_RLE4)},
        {"top-down RLE8", Header(4, -4, 8, BI_RLE8)},
        {"bitfields at 24 bits", Header(4, 4, 24, BI_BITFIELDS)},
        {"bitfields at 8 bits", Header(4, 4, 8, BI_BITFIELDS)},
        {"JPEG", Header(4, 4, 24, BI_JPEG)},
        {"image bytes past 32 bits", Header(0x40000, 0x40000, 32)},
        {"stride past 32 bits", Header(0x7FFFFFFF, 1, 32)},
        {"one row past 2^26 pixels at 1 bit", Header(8192, 8193, 1)},
        {"one column past 2^26 pixels, RLE8", Header(8193, 8192, 8, BI_RLE8)},
        {"2^28 pixels at 8 bits, top-down", Header(16384, -16384, 8)},
    };
    for (const Case &c : cases) {
        const Bytes info = Info(&c.header, sizeof c.header, {}, Dwords({0xF800, 0x07E0, 0x001F}));
        DibFormat format;
        EXPECT_FALSE(ParseDibFormat(info.data(), &format)) << c.what;
    }
    const BITMAPINFOHEADER fields = Header(4, 4, 16, BI_BITFIELDS);
    DibFormat format;
    // Wine takes masks with gaps or overlaps, reading each one's lowest run of bits only
    // (probes/odd_masks.txt); the layer refuses them: each mask's bits must be
    // contiguous, as the platform documents the format.
    EXPECT_FALSE(ParseDibFormat(Info(&fields, sizeof fields, {}, Dwords({0xF00F, 0x07E0, 0x001F})).data(), &format))
        << "a red mask with a gap";
    EXPECT_FALSE(ParseDibFormat(Info(&fields, sizeof fields, {}, Dwords({0x10000, 0x07E0, 0x001F})).data(), &format))
        << "a 16-bit mask past 16 bits";
}

TEST(DibFormat, TakesImagesUpToTheSurfaceLimit) {
    for (const BITMAPINFOHEADER &h : {Header(8192, 8192, 1), Header(8192, -8192, 24), Header(1 << 26, 1, 8, BI_RLE8),
                                      Header(1, 1 << 26, 4, BI_RLE4)}) {
        DibFormat f;
        EXPECT_TRUE(ParseDibFormat(&h, &f)) << h.biWidth << " x " << h.biHeight << " at " << h.biBitCount;
    }
}

TEST(DibFormat, NormalisesSizesAndTables) {
    DibFormat f;
    BITMAPINFOHEADER h = Header(192, 560, 8, BI_RLE8, 256);
    h.biSizeImage = 48880;
    ASSERT_TRUE(ParseDibFormat(&h, &f));
    EXPECT_EQ(f.stride, 192u);
    EXPECT_EQ(f.image_bytes, 107520u);
    EXPECT_EQ(f.size_image, 48880u);
    EXPECT_EQ(f.color_count, 256u);
    h = Header(3, -2, 24);
    ASSERT_TRUE(ParseDibFormat(&h, &f));
    EXPECT_TRUE(f.top_down);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.stride, 12u);
    h = Header(17, 5, 1);
    ASSERT_TRUE(ParseDibFormat(&h, &f));
    EXPECT_EQ(f.stride, 4u);
    EXPECT_EQ(f.color_count, 2u);
    // A declared count above 2^bits is read only as far as the pixels can reach.
    h = Header(1, 1, 4, BI_RGB, 300);
    ASSERT_TRUE(ParseDibFormat(&h, &f));
    EXPECT_EQ(UsableColorCount(f), 16u);
}

TEST(DibDecode, PalettedFormsBottomUpAndTopDown) {
    const uint32_t red = 0xFF0000, blue = 0x0000FF, green = 0x00FF00;
    // 1 bit, 10 wide: stride 4. Bottom row first in the bits.
    BITMAPINFOHEADER h1 = Header(10, 2, 1);
    EXPECT_EQ(Decode(Info(&h1, sizeof h1, {red, blue}), {0xC0, 0x40, 0, 0, 0x80, 0x00, 0, 0}),
              (Rows{{blue, red, red, red, red, red, red, red, red, red},
                    {blue, blue, red, red, red, red, red, red, red, blue}}));
    // 4 bits, top-down.
    BITMAPINFOHEADER h4 = Header(3, -2, 4, BI_RGB, 3);
    EXPECT_EQ(Decode(Info(&h4, sizeof h4, {red, blue, green}), {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0}),
              (Rows{{red, blue, green}, {green, blue, red}}));
    // 8 bits with a three-entry table: an index past it is black.
    BITMAPINFOHEADER h8 = Header(2, 2, 8, BI_RGB, 3);
    EXPECT_EQ(Decode(Info(&h8, sizeof h8, {red, blue, green}), {2, 5, 0, 0, 0, 1, 0, 0}),
              (Rows{{red, blue}, {green, 0}}));
}

TEST(DibDecode, CoreHeaderReadsTriples) {
    BITMAPCOREHEADER core{sizeof(BITMAPCOREHEADER), 2, 1, 1, 8};
    Bytes info(reinterpret_cast<uint8_t *>(&core), reinterpret_cast<uint8_t *>(&core) + sizeof core);
    info.resize(info.size() + 3 * 256, 0);
    const uint8_t triple1[3] = {0x30, 0x20, 0x10};  // blue, green, red
    std::memcpy(info.data() + 12 + 3, triple1, 3);
    EXPECT_EQ(Decode(info, {1, 0, 0, 0}), (Rows{{0x102030, 0}}));
}

// DIB_PAL_COLORS: an index inside the palette is its entry; one past the end wraps
// modulo the palette's length, or the table's when that is shorter (probes/pal_colors.txt:
// {ff0000 00ff00 0000ff} with the table 0 1 2 3 4 7 255 65535 gives R G B R G G R R; the
// default palette with an 8-entry table takes 255 to entry 7). Then tables, palettes and
// indices from a fixed seed against that rule.
TEST(DibDecode, PalColorsIndexTheSelectedPaletteAndWrapPastItsEnd) {
    auto entry = [](uint32_t rgb) {
        return PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 0};
    };
    // The table holds the given indices, then zeros up to the 256 entries any table reads.
    auto decode = [](WORD bits, DWORD used, std::vector<uint16_t> indices, const std::vector<PALETTEENTRY> &palette) {
        BITMAPINFOHEADER h = Header(1, 1, bits, BI_RGB, used);
        Bytes info = Info(&h, sizeof h);
        indices.resize(256, 0);
        info.insert(info.end(), reinterpret_cast<const uint8_t *>(indices.data()),
                    reinterpret_cast<const uint8_t *>(indices.data() + indices.size()));
        DibFormat format;
        EXPECT_TRUE(ParseDibFormat(info.data(), &format));
        std::vector<uint32_t> colors;
        EXPECT_TRUE(ReadColorTable(reinterpret_cast<const BITMAPINFO *>(info.data()), format, DIB_PAL_COLORS, palette,
                                   &colors));
        return colors;
    };
    const std::vector<PALETTEENTRY> rgb = {entry(0xFF0000), entry(0x00FF00), entry(0x0000FF)};
    EXPECT_EQ(decode(8, 8, {0, 1, 2, 3, 4, 7, 255, 65535}, rgb),
              (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000}));
    const std::vector<PALETTEENTRY> &stock = DefaultPaletteEntries();
    const std::vector<uint32_t> by_eight = decode(8, 8, {0, 1, 2, 3, 4, 7, 255, 65535}, stock);
    EXPECT_EQ(by_eight[6], 0xC0C0C0u) << "255 of 20 entries with an 8-entry table is entry 7";
    EXPECT_EQ(decode(8, 256, {255, 19}, stock)[0], 0xFFFF00u) << "255 of 20 entries is entry 15";
    EXPECT_EQ(decode(1, 0, {3, 0}, {}), (std::vector<uint32_t>{0, 0})) << "no palette: black";

    std::mt19937 random(2111);
    for (int round = 0; round < 200; ++round) {
        const WORD bits = std::array<WORD, 3>{1, 4, 8}[round % 3];
        const DWORD used = random() % 2 ? 0 : 1 + static_cast<DWORD>(random() % 300);
        const size_t table = std::min<size_t>(used ? used : 256, size_t{1} << bits);
        std::vector<PALETTEENTRY> palette(1 + random() % 24);
        for (PALETTEENTRY &e : palette) e = entry(static_cast<uint32_t>(random()) & 0xFFFFFF);
        std::vector<uint16_t> indices(table);
        for (uint16_t &i : indices) i = static_cast<uint16_t>(random() % 3 ? random() % 40 : random());
        const std::vector<uint32_t> colors = decode(bits, used, indices, palette);
        ASSERT_EQ(colors.size(), table);
        const size_t wrap = std::min(palette.size(), table);
        for (size_t i = 0; i < table; ++i) {
            const PALETTEENTRY &e = palette[indices[i] < palette.size() ? indices[i] : indices[i] % wrap];
            ASSERT_EQ(colors[i], uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue)
                << "index " << indices[i] << " of " << palette.size() << " entries, table of " << table;
        }
    }
}

// Wine reads every header of 40 bytes and more as an info header, with the colour
// table right after it and the masks at byte 40, and any plane count but 0
// (probes/headers.c: sizes 40 to 1000, planes 2 and 65535).
TEST(DibFormat, ReadsLongerHeadersAsInfoHeaders) {
    const struct {
        DWORD size;
        WORD planes;
    } cases[] = {{41, 1}, {52, 1}, {56, 1}, {64, 1}, {66, 1}, {200, 1}, {1000, 1}, {40, 2}, {64, 3}, {40, 65535}};
    for (const auto &c : cases) {
        std::vector<uint8_t> info(c.size + 8, 0);
        BITMAPINFOHEADER h = Header(2, 1, 8);
        h.biSize = c.size;
        h.biPlanes = c.planes;
        h.biClrUsed = 2;
        std::memcpy(info.data(), &h, sizeof h);
        const DWORD table[2] = {0x112233, 0x445566};
        std::memcpy(info.data() + c.size, table, sizeof table);
        std::vector<uint32_t> colors;
        DibFormat format;
        ASSERT_TRUE(ParseDibFormat(info.data(), &format)) << c.size << " planes " << c.planes;
        ASSERT_TRUE(
            ReadColorTable(reinterpret_cast<const BITMAPINFO *>(info.data()), format, DIB_RGB_COLORS, {}, &colors));
        EXPECT_EQ(colors, (std::vector<uint32_t>{0x112233, 0x445566})) << c.size;
    }
    // 5-6-5 masks at byte 40 of a 52-byte (version 2) header, nothing after it.
    std::vector<uint8_t> v2(52, 0);
    BITMAPINFOHEADER h = Header(1, 1, 16, BI_BITFIELDS);
    h.biSize = 52;
    std::memcpy(v2.data(), &h, sizeof h);
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(v2.data() + 40, masks, sizeof masks);
    DibFormat format;
    ASSERT_TRUE(ParseDibFormat(v2.data(), &format));
    EXPECT_EQ(format.masks[0], 0xF800u);
    EXPECT_EQ(format.table_offset, 52u);
}

TEST(DibDecode, HighColourForms) {
    // 5-5-5 by default: channels widen by repeating their top bits.
    BITMAPINFOHEADER h16 = Header(4, 1, 16);
    EXPECT_EQ(Decode(Info(&h16, sizeof h16), {0xFF, 0x7F, 0x00, 0x7C, 0x01, 0x00, 0xE0, 0x03}),
              (Rows{{0xFFFFFF, 0xFF0000, 0x000008, 0x00FF00}}));
    // 5-6-5 bitfields after a 40-byte header.
    BITMAPINFOHEADER h565 = Header(4, 1, 16, BI_BITFIELDS);
    EXPECT_EQ(Decode(Info(&h565, sizeof h565, {}, Dwords({0xF800, 0x07E0, 0x001F})),
                     {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x21, 0x08}),
              (Rows{{0xFF0000, 0x00FF00, 0x0000FF, 0x080408}}));
    BITMAPINFOHEADER h24 = Header(2, 1, 24);
    EXPECT_EQ(Decode(Info(&h24, sizeof h24), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0}), (Rows{{0x030201, 0x060504}}));
    BITMAPINFOHEADER h32 = Header(1, 2, 32);
    // The fourth byte of the 0x00RRGGBB layout is kept, as Wine keeps it (probes/headers.c).
    EXPECT_EQ(Decode(Info(&h32, sizeof h32), {0x01, 0x02, 0x03, 0xFF, 0x04, 0x05, 0x06, 0x77}),
              (Rows{{0x77060504}, {0xFF030201}}));
    BITMAPINFOHEADER h32f = Header(1, 1, 32, BI_BITFIELDS);
    EXPECT_EQ(
        Decode(Info(&h32f, sizeof h32f, {}, Dwords({0xFF000000, 0x00FF0000, 0x0000FF00})), {0x99, 0x33, 0x22, 0x11}),
        (Rows{{0x112233}}));
}

TEST(DibDecode, LongerHeadersHoldTheirMasksAndMoveTheTable) {
    BITMAPV4HEADER v4{};
    v4.bV4Size = sizeof v4;
    v4.bV4Width = 2;
    v4.bV4Height = 1;
    v4.bV4Planes = 1;
    v4.bV4BitCount = 16;
    v4.bV4V4Compression = BI_BITFIELDS;
    v4.bV4RedMask = 0xF800;
    v4.bV4GreenMask = 0x07E0;
    v4.bV4BlueMask = 0x001F;
    EXPECT_EQ(Decode(Info(&v4, sizeof v4), {0x00, 0xF8, 0x1F, 0x00}), (Rows{{0xFF0000, 0x0000FF}}));

    BITMAPV5HEADER v5{};
    v5.bV5Size = sizeof v5;
    v5.bV5Width = 2;
    v5.bV5Height = 1;
    v5.bV5Planes = 1;
    v5.bV5BitCount = 8;
    v5.bV5ClrUsed = 2;
    EXPECT_EQ(Decode(Info(&v5, sizeof v5, {0x123456, 0xABCDEF}), {1, 0, 0, 0}), (Rows{{0xABCDEF, 0x123456}}));
}

TEST(DibDecode, RefusesBitsShorterThanTheImage) {
    BITMAPINFOHEADER h = Header(3, 2, 24);
    DibFormat f;
    ASSERT_TRUE(ParseDibFormat(&h, &f));
    const Bytes bits(23, 0);  // two rows of 12 bytes need 24
    Surface out;
    EXPECT_FALSE(DecodeDibRows(f, {}, bits.data(), bits.size(), &out));
}

// A colour as 5-5-5 keeps it: each channel's top five bits, repeated downwards.
uint32_t Quantise555(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const uint32_t v = ((rgb >> shift) & 0xFF) >> 3;
        out |= ((v << 3) | (v >> 2)) << shift;
    }
    return out;
}

TEST(DibEncode, EveryBitCountRoundTripsAndPadsWithZeros) {
    const std::vector<uint32_t> table = VgaTable16();
    Surface src;
    src.Resize(5, 3);
    for (size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = table[(i * 7) % 16];
    for (WORD bits : {1, 4, 8, 16, 24, 32}) {
        for (LONG height : {3, -3}) {
            BITMAPINFOHEADER h = Header(5, height, bits);
            DibFormat f;
            ASSERT_TRUE(ParseDibFormat(&h, &f));
            const std::vector<uint32_t> colors = bits == 1 ? MonochromeTable() : table;
            Bytes out(f.image_bytes, 0xCD);
            ASSERT_TRUE(EncodeDibRows(f, colors, src, out.data(), out.size())) << bits;
            EXPECT_FALSE(EncodeDibRows(f, colors, src, out.data(), out.size() - 1)) << "one byte short";
            Surface back;
            ASSERT_TRUE(DecodeDibRows(f, colors, out.data(), out.size(), &back));
            for (size_t i = 0; i < src.pixels.size(); ++i) {
                uint32_t want = bits == 1 ? colors[NearestColor(colors, src.pixels[i])] : src.pixels[i];
                if (bits == 16) want = Quantise555(want);
                ASSERT_EQ(back.pixels[i], want) << bits << " bits, pixel " << i;
            }
            const size_t used = (5 * bits + 7) / 8;
            for (size_t row = 0; row < 3; ++row)
                for (size_t b = used; b < f.stride; ++b) EXPECT_EQ(out[row * f.stride + b], 0) << bits;
        }
    }
}

TEST(DibEncode, PalettedPixelsTakeTheNearestColour) {
    std::vector<uint32_t> system(256);
    for (int i = 0; i < 256; ++i) system[i] = RgbFromQuad(SystemColorTable256()[i]);
    EXPECT_EQ(NearestColor(system, 0xC85F80), 0x9Eu);  // as Wine maps it: C06080
    EXPECT_EQ(NearestColor(MonochromeTable(), 0x808080), 1u);
    EXPECT_EQ(NearestColor(MonochromeTable(), 0x7F7F7F), 0u);
}

TEST(DibTables, SystemTableAsWineReportsIt) {
    const RGBQUAD *t = SystemColorTable256();
    const uint32_t ends[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                             0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                             0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(RgbFromQuad(t[i]), ends[i]) << i;
        EXPECT_EQ(RgbFromQuad(t[246 + i]), ends[10 + i]) << 246 + i;
    }
    EXPECT_EQ(RgbFromQuad(t[10]), 0x402000u);
    EXPECT_EQ(RgbFromQuad(t[0x9E]), 0xC06080u);
    EXPECT_EQ(RgbFromQuad(t[245]), 0xA0C0C0u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i].rgbReserved, 0) << i;
}

// ---- RLE ------------------------------------------------------------------------------

// The colour table of the probes: entry i = RGB(0x10 + i, 0xA0 + i, 0x40 + 3i).
std::vector<uint32_t> ProbeTable() {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i)
        t[i] = (((0x10 + i) & 0xFF) << 16) | (((0xA0 + i) & 0xFF) << 8) | ((0x40 + 3 * i) & 0xFF);
    return t;
}

constexpr uint32_t kUntouched = 0x123456;  // in no probe table entry

// Decoded rows as table indices, bottom row first as the probes print them; -1 for a
// pixel the stream left alone.
std::vector<std::vector<int>> DecodeRleRows(const Bytes &stream, int bits, int w, int h, size_t size) {
    const std::vector<uint32_t> table = ProbeTable();
    Surface out;
    out.Resize(w, h, kUntouched);
    winlayer::PixelMask written;
    DecodeRle(stream.data(), size, bits, table, &out, &written);
    std::vector<std::vector<int>> rows;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<int> row;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = out.Row(y)[x];
            int index = -1;
            for (int i = 0; i < 256; ++i)
                if (table[i] == p) index = i;
            EXPECT_EQ(index >= 0, written[static_cast<size_t>(y) * w + x] != 0);
            row.push_back(index);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<int> RowOf(std::initializer_list<int> head, int width) {
    std::vector<int> row(head);
    row.resize(static_cast<size_t>(width), -1);
    return row;
}
std::vector<int> Fill(int value, int count, int width) {
    std::vector<int> row(static_cast<size_t>(count), value);
    row.resize(static_cast<size_t>(width), -1);
    return row;
}

struct RleCase {
    const char *what;
    int bits;
    Bytes stream;
    std::vector<std::vector<int>> rows;  // bottom row first
};

// The streams of Wine probe 3 (16 x 4), with what Wine drew.
TEST(RleDecode, MatchesWineOnEveryProbeStream) {
    const RleCase cases[] = {
        {"runs, absolute run with padding, end-of-row",
         8,
         {4, 1, 0, 5, 2, 3, 4, 5, 6, 0, 7, 7, 0, 0, 16, 8, 0, 0, 3, 9, 0, 0, 2, 10, 0, 1},
         {{1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7}, Fill(8, 16, 16), Fill(9, 3, 16), Fill(10, 2, 16)}},
        {"delta moves right and up",
         8,
         {2, 1, 0, 2, 3, 1, 2, 2, 0, 0, 4, 3, 0, 1},
         {Fill(1, 2, 16), RowOf({-1, -1, -1, -1, -1, 2, 2}, 16), Fill(3, 4, 16), Fill(-1, 0, 16)}},
        {"encoded run past the width is cut",
         8,
         {20, 5, 0, 0, 3, 6, 0, 1},
         {Fill(5, 16, 16), Fill(6, 3, 16), Fill(-1, 0, 16), Fill(-1, 0, 16)}},
        {"after a run past the width, the row takes nothing more",
         8,
         {20, 5, 3, 6, 0, 1},
         {Fill(5, 16, 16), Fill(-1, 0, 16), Fill(-1, 0, 16), Fill(-1, 0, 16)}},
        {"absolute run past the width",
         8,
         {14, 1, 0, 4, 2, 3, 4, 5, 2, 6, 0, 1},
         {RowOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3}, 16), Fill(-1, 0, 16), Fill(-1, 0, 16),
          Fill(-1, 0, 16)}},
        {"no end-of-bitmap: the unfinished row is dropped",
         8,
         {16, 1, 0, 0, 16, 2},
         {Fill(1, 16, 16), Fill(-1, 0, 16), Fill(-1, 0, 16), Fill(-1, 0, 16)}},
        {"RLE4 runs alternate nibbles",
         4,
         {5, 0x12, 0, 3, 0x34, 0x50, 8, 0x67, 0, 0, 16, 0x88, 0, 0, 3, 0x9A, 0, 0, 2, 0xBC, 0, 1},
         {{1, 2, 1, 2, 1, 3, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7},
          Fill(8, 16, 16),
          RowOf({9, 10, 9}, 16),
          RowOf({11, 12}, 16)}},
        {"RLE4 odd absolute run padded to 4 bytes",
         4,
         {0, 5, 0x12, 0x34, 0x50, 0, 11, 0xEF, 0, 1},
         {{1, 2, 3, 4, 5, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14},
          Fill(-1, 0, 16),
          Fill(-1, 0, 16),
          Fill(-1, 0, 16)}},
        {"RLE4 run past the width",
         4,
         {20, 0x12, 0, 0, 3, 0x33, 0, 1},
         {{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, Fill(3, 3, 16), Fill(-1, 0, 16), Fill(-1, 0, 16)}},
    };
    for (const RleCase &c : cases) EXPECT_EQ(DecodeRleRows(c.stream, c.bits, 16, 4, c.stream.size()), c.rows) << c.what;
}

// Streams on an 8 x 3 image, as Wine 8 decoded them under CreateDIBitmap.
TEST(RleDecode, DeltasPastTheImage) {
    EXPECT_EQ(DecodeRleRows({2, 1, 0, 2, 9, 1, 2, 3, 0, 0, 2, 4, 0, 1}, 8, 8, 3, 14),
              (std::vector<std::vector<int>>{Fill(1, 2, 8), Fill(-1, 0, 8), Fill(4, 2, 8)}))
        << "a delta past the width drops the rest of its row";
    EXPECT_EQ(DecodeRleRows({2, 1, 0, 2, 3, 9, 2, 3, 0, 1}, 8, 8, 3, 10),
              (std::vector<std::vector<int>>{Fill(1, 2, 8), Fill(-1, 0, 8), Fill(-1, 0, 8)}))
        << "a delta past the top ends the drawing";
    EXPECT_EQ(DecodeRleRows({2, 1, 0, 2, 3, 1, 2, 3, 0, 0, 2, 4, 0, 1}, 8, 8, 3, 14),
              (std::vector<std::vector<int>>{Fill(1, 2, 8), RowOf({-1, -1, -1, -1, -1, 3, 3}, 8), Fill(4, 2, 8)}));
}

// Every length of a stream cut short: a row is kept once the stream has left it, by
// end-of-row, delta (even with its offsets missing) or end-of-bitmap, as Wine 8 does.
TEST(RleDecode, TruncatedAtEveryByte) {
    struct Cut {
        size_t from;  // first length with these rows
        std::vector<std::vector<int>> rows;
    };
    auto check = [](const Bytes &stream, int bits, const std::vector<Cut> &cuts) {
        for (size_t n = 0; n <= stream.size(); ++n) {
            std::vector<std::vector<int>> want = {Fill(-1, 0, 8), Fill(-1, 0, 8), Fill(-1, 0, 8)};
            for (const Cut &cut : cuts)
                if (n >= cut.from) want = cut.rows;
            EXPECT_EQ(DecodeRleRows(stream, bits, 8, 3, n), want) << bits << " bits, " << n << " bytes";
        }
    };
    const std::vector<int> row0 = {1, 1, 1, 2, 3, 4, -1, -1};
    check({3, 1, 0, 3, 2, 3, 4, 0, 0, 2, 1, 1, 2, 5, 0, 0, 4, 6, 0, 1}, 8,
          {{10, {row0, Fill(-1, 0, 8), Fill(-1, 0, 8)}},
           {16, {row0, RowOf({-1, -1, -1, -1, -1, -1, -1, 5}, 8), Fill(-1, 0, 8)}},
           {20, {row0, RowOf({-1, -1, -1, -1, -1, -1, -1, 5}, 8), Fill(6, 4, 8)}}});
    check({8, 1, 0, 0, 8, 2, 0, 0}, 8,
          {{4, {Fill(1, 8, 8), Fill(-1, 0, 8), Fill(-1, 0, 8)}}, {8, {Fill(1, 8, 8), Fill(2, 8, 8), Fill(-1, 0, 8)}}});
    check({0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, 8, {{10, {RowOf({1, 2, 3, 4, 5}, 8), Fill(-1, 0, 8), Fill(-1, 0, 8)}}});
    const std::vector<int> row4 = {1, 2, 1, 3, 4, 5, 6, 7};
    check({3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 4, 0x89, 0, 1}, 4,
          {{10, {row4, Fill(-1, 0, 8), Fill(-1, 0, 8)}}, {14, {row4, RowOf({8, 9, 8, 9}, 8), Fill(-1, 0, 8)}}});
}

// Arbitrary bytes never take the decoder outside its buffers (run under the sanitizers
// to see it); a fixed generator keeps the run repeatable.
TEST(RleDecode, ArbitraryStreamsStayInBounds) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
    const std::vector<uint32_t> table = ProbeTable();
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes stream(static_cast<size_t>(next() % 64));
        for (uint8_t &b : stream) b = next() % 4 == 0 ? next() % 3 : next();
        Surface out;
        out.Resize(1 + next() % 9, 1 + next() % 5, kUntouched);
        winlayer::PixelMask written;
        DecodeRle(stream.data(), stream.size(), trial % 2 ? 4 : 8, table, &out, &written);
        ASSERT_EQ(written.size(), out.pixels.size());
    }
}

TEST(RleEncode, CompactAndDecodesBackToTheSamePixels) {
    // One flat row: a run, end-of-row, end-of-bitmap.
    EXPECT_EQ(EncodeRle(std::vector<uint8_t>(16, 7), 16, 1, 8), (Bytes{16, 7, 0, 0, 0, 1}));
    // Mixed pixels go into an absolute run padded to 16 bits.
    EXPECT_EQ(EncodeRle({1, 2, 3}, 3, 1, 8), (Bytes{0, 3, 1, 2, 3, 0, 0, 0, 0, 1}));
    EXPECT_EQ(EncodeRle({1, 2}, 2, 1, 8), (Bytes{1, 1, 1, 2, 0, 0, 0, 1}));

    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int bits : {8, 4}) {
        for (int trial = 0; trial < 50; ++trial) {
            const int w = 1 + static_cast<int>(next() % 300), h = 1 + static_cast<int>(next() % 4);
            std::vector<uint8_t> indices(static_cast<size_t>(w * h));
            uint8_t value = 0;
            for (uint8_t &v : indices) {
                if (next() % 3 == 0) value = static_cast<uint8_t>(next() % (bits == 8 ? 256 : 16));
                v = value;
            }
            const Bytes stream = EncodeRle(indices, w, h, bits);
            std::vector<uint32_t> identity(256);
            for (uint32_t i = 0; i < 256; ++i) identity[i] = i;
            Surface out;
            out.Resize(w, h, 0xFFFFFF);
            winlayer::PixelMask written;
            DecodeRle(stream.data(), stream.size(), bits, identity, &out, &written);
            for (size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(out.pixels[i], indices[i]) << bits << " " << i;
            EXPECT_LE(stream.size(), static_cast<size_t>(h) * (2 + w + (w + 253) / 254 * 3) + 2);
        }
    }
}

}  // namespace
