// GetDIBits as Wine 8 answers it (probe 4): the null-bits query per bit count, the
// colour tables it writes, bit count 0, the real query's pixels and padding, the
// monochrome bitmap, the RLE forms, where the layer encodes on purpose, and bitmaps of
// the depths no DC selects.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"

#include "canvas_fixture.h"

namespace {

struct Query {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// The probe's request: a zeroed header but for size, extent, planes, bit count and
// compression, and a colour table filled with 0xAB.
Query Request(LONG w, LONG h, WORD bits, DWORD compression = BI_RGB) {
    Query q;
    std::memset(&q, 0xAB, sizeof q);
    q.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, bits, compression, 0, 0, 0, 0, 0};
    return q;
}

int EntriesWritten(const Query &q) {
    int last = -1;
    for (int i = 0; i < 256; ++i) {
        uint32_t v;
        std::memcpy(&v, &q.colors[i], 4);
        if (v != 0xABABABAB) last = i;
    }
    return last + 1;
}

uint32_t Rgb(const RGBQUAD &q) { return winlayer::gdi::RgbFromQuad(q) | uint32_t{q.rgbReserved} << 24; }

class GdiDibQuery : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The probe's 17 x 5 screen-compatible bitmap: row i is RGB(50i, 255 - 40i, 0x80).
        bitmap = CreateCompatibleBitmap(screen, 17, 5);
        winlayer::Surface &s = winlayer::gdi::LookupBitmap(bitmap)->surface;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 17; ++x) s.Row(y)[x] = uint32_t(50 * y) << 16 | uint32_t(255 - 40 * y) << 8 | 0x80;
    }
    void TearDown() override {
        DeleteObject(bitmap);
        ScreenTest::TearDown();
    }
    HBITMAP bitmap = nullptr;
};

TEST_F(GdiDibQuery, NullBitsQueryPerBitCount) {
    struct Case {
        WORD bits;
        DWORD size_image;
        int entries;
    };
    for (const Case &c :
         {Case{8, 100, 256}, Case{1, 20, 2}, Case{4, 60, 16}, Case{24, 260, 0}, Case{32, 340, 0}, Case{16, 180, 0}}) {
        Query q = Request(17, 5, c.bits);
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 1)
            << c.bits;
        EXPECT_EQ(q.header.biSizeImage, c.size_image) << c.bits;
        EXPECT_EQ(q.header.biClrUsed, 0u);
        EXPECT_EQ(q.header.biClrImportant, 0u);
        EXPECT_EQ(q.header.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(q.header.biBitCount, c.bits);
        EXPECT_EQ(q.header.biXPelsPerMeter, 0);
        EXPECT_EQ(EntriesWritten(q), c.entries) << c.bits;
        if (c.bits == 1) {
            EXPECT_EQ(std::vector<uint32_t>({Rgb(q.colors[0]), Rgb(q.colors[1])}),
                      std::vector<uint32_t>({0x000000, 0xFFFFFF}));
        }
        if (c.bits == 4) {
            const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                      0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
            for (int i = 0; i < 16; ++i) EXPECT_EQ(Rgb(q.colors[i]), vga[i]) << i;
        }
        if (c.bits == 8) {
            EXPECT_EQ(Rgb(q.colors[9]), 0xA6CAF0u);
            for (uint32_t i = 10; i < 246; ++i)
                ASSERT_EQ(Rgb(q.colors[i]), ((i & 7) << 5) << 16 | (((i >> 3) & 7) << 5) << 8 | ((i >> 6) & 3) << 6);
            EXPECT_EQ(Rgb(q.colors[246]), 0xFFFBF0u);
            EXPECT_EQ(Rgb(q.colors[255]), 0xFFFFFFu);
        }
    }
}

TEST_F(GdiDibQuery, BitCountZeroDescribesTheBitmap) {
    Query q = Request(0, 0, 0);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
    EXPECT_EQ(q.header.biWidth, 17);
    EXPECT_EQ(q.header.biHeight, 5);
    EXPECT_EQ(q.header.biBitCount, 32);
    EXPECT_EQ(q.header.biCompression, static_cast<DWORD>(BI_BITFIELDS));
    EXPECT_EQ(q.header.biSizeImage, 340u);
    EXPECT_EQ(EntriesWritten(q), 0) << "no masks, no table";
}

TEST_F(GdiDibQuery, PresetCountsAreOverwritten) {
    Query q = Request(17, 5, 8);
    q.header.biClrUsed = 16;
    q.header.biSizeImage = 123;
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 1);
    EXPECT_EQ(q.header.biClrUsed, 0u);
    EXPECT_EQ(q.header.biSizeImage, 100u);
}

TEST_F(GdiDibQuery, PalColorsTableIsConsecutiveIndices) {
    Query q = Request(17, 5, 8);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_PAL_COLORS), 1);
    WORD words[256];
    std::memcpy(words, q.colors, sizeof words);
    for (WORD i = 0; i < 256; ++i) ASSERT_EQ(words[i], i);
}

// With DIB_PAL_COLORS, pixels are matched against the selected palette's entries and
// black for the indices past its end (probes/pal_colors.txt: an 8 x 1 bitmap of black,
// white, red, green, blue, 808080, yellow and 404040; with {ff0000 00ff00 0000ff} black
// is index 3, the first past the palette).
TEST_F(GdiDibQuery, PalColorsMatchThePaletteAndBlackPastItsEnd) {
    const struct {
        std::vector<uint32_t> palette;  // empty: the default palette
        WORD bits;
        std::vector<unsigned> indices;
    } cases[] = {
        {{0xFF0000, 0x00FF00, 0x0000FF}, 1, {0, 0, 0, 1, 0, 0, 0, 0}},
        {{0xFF0000, 0x00FF00, 0x0000FF}, 4, {3, 0, 0, 1, 2, 0, 0, 3}},
        {{0xFF0000, 0x00FF00, 0x0000FF}, 8, {3, 0, 0, 1, 2, 0, 0, 3}},
        {{0x000000, 0xFF0000, 0xFFFFFF, 0x00FF00, 0x0000FF}, 1, {0, 1, 1, 0, 0, 1, 1, 0}},
        {{0x000000, 0xFF0000, 0xFFFFFF, 0x00FF00, 0x0000FF}, 4, {0, 2, 1, 3, 4, 2, 1, 0}},
        {{0x000000, 0xFF0000, 0xFFFFFF, 0x00FF00, 0x0000FF}, 8, {0, 2, 1, 3, 4, 2, 2, 0}},
        {{0xFFFFFF, 0x000000}, 1, {1, 0, 1, 1, 1, 0, 0, 1}},
        {{0xFFFFFF, 0x000000}, 4, {1, 0, 1, 1, 1, 0, 0, 1}},
        {{0xFFFFFF, 0x000000}, 8, {1, 0, 1, 1, 1, 0, 0, 1}},
        {{0x123456}, 1, {1, 0, 1, 0, 0, 0, 0, 0}},
        {{0x123456}, 4, {1, 0, 1, 0, 0, 0, 0, 0}},
        {{0x123456}, 8, {1, 0, 1, 0, 0, 0, 0, 0}},
        {{}, 1, {0, 1, 1, 0, 0, 1, 1, 0}},
        {{}, 4, {0, 10, 13, 14, 4, 12, 15, 0}},
        {{}, 8, {0, 19, 13, 14, 16, 12, 15, 12}},
    };
    HBITMAP row = CreateCompatibleBitmap(screen, 8, 1);
    const uint32_t colours[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFF00, 0x404040};
    std::copy_n(colours, 8, winlayer::gdi::LookupBitmap(row)->surface.Row(0));
    HDC dc = CreateCompatibleDC(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.palette.size() << " entries, " << c.bits << " bits");
        HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
        if (!c.palette.empty()) {
            std::vector<uint8_t> description(4 + 4 * c.palette.size());
            const WORD head[2] = {0x300, static_cast<WORD>(c.palette.size())};
            std::memcpy(description.data(), head, 4);
            for (size_t i = 0; i < c.palette.size(); ++i) {
                const PALETTEENTRY e{static_cast<BYTE>(c.palette[i] >> 16), static_cast<BYTE>(c.palette[i] >> 8),
                                     static_cast<BYTE>(c.palette[i]), 0};
                std::memcpy(description.data() + 4 + 4 * i, &e, 4);
            }
            palette = CreatePalette(reinterpret_cast<const LOGPALETTE *>(description.data()));
        }
        HPALETTE previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        Query q = Request(8, 1, c.bits);
        uint8_t bits[8] = {};
        ASSERT_EQ(GetDIBits(dc, row, 0, 1, bits, reinterpret_cast<BITMAPINFO *>(&q), DIB_PAL_COLORS), 1);
        std::vector<unsigned> indices;
        for (int x = 0; x < 8; ++x)
            indices.push_back(c.bits == 8   ? bits[x]
                              : c.bits == 4 ? (bits[x / 2] >> (x % 2 ? 0 : 4)) & 15u
                                            : (bits[0] >> (7 - x)) & 1u);
        EXPECT_EQ(indices, c.indices);
        SelectPalette(dc, previous, FALSE);
        DeleteObject(palette);
    }
    DeleteDC(dc);
    DeleteObject(row);
}

TEST_F(GdiDibQuery, SizesOfTheGreetingsPicture) {
    HBITMAP big = CreateCompatibleBitmap(screen, 192, 560);
    for (auto [bits, size] : {std::pair{8, 107520u}, {1, 13440u}, {4, 53760u}, {24, 322560u}, {32, 430080u}}) {
        Query q = Request(192, 560, static_cast<WORD>(bits));
        EXPECT_EQ(GetDIBits(screen, big, 0, 560, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 1);
        EXPECT_EQ(q.header.biSizeImage, size) << bits;
    }
    DeleteObject(big);
}

TEST_F(GdiDibQuery, RealBitsMapToTheNearestEntryBottomUpWithZeroPadding) {
    struct Case {
        WORD bits;
        std::vector<uint8_t> first;  // the first bytes written, as Wine wrote them
    };
    std::vector<uint8_t> eight(22, 0x9E);  // C85F80 -> C06080
    const uint8_t tail[] = {0, 0, 0, 0xA5, 0xA5};
    for (size_t i = 0; i < sizeof(tail); ++i) eight[17 + i] = tail[i];
    const Case cases[] = {
        {8, eight},
        {1, {0xFF, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x80, 0x00}},
        {4, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x70, 0x00, 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        Query q = Request(17, 5, c.bits);
        std::vector<uint8_t> bits(512, 0xCD);
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, bits.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
        EXPECT_EQ(std::vector<uint8_t>(bits.begin(), bits.begin() + static_cast<long>(c.first.size())), c.first)
            << c.bits;
        EXPECT_EQ(bits[q.header.biSizeImage], 0xCD) << "nothing past the image";
    }
}

// Indices Wine chose (probes/nearest.txt): at 8 bits the colour is first cut to five
// bits a channel and centred in its step, so ties and near ties fall otherwise than by
// plain distance; 4 and 1 bits take the plain nearest entry.
TEST_F(GdiDibQuery, CapturesPickTheEntryWineMatches) {
    struct Case {
        uint32_t rgb;
        uint8_t index8, index4, index1;
    };
    const Case cases[] = {
        {0x000020, 64, 0, 0},   {0x0000A0, 192, 4, 0}, {0x001030, 72, 0, 0},  {0x001060, 136, 4, 0},
        {0xD0BC20, 119, 11, 1}, {0x50877B, 163, 7, 0}, {0x3068DE, 218, 6, 0}, {0xD0DD6F, 191, 8, 1},
        {0x8F10F1, 204, 13, 1}, {0x5150B6, 219, 7, 0}, {0x6F105C, 75, 5, 0},  {0x8F7B60, 164, 7, 0},
    };
    constexpr int n = sizeof cases / sizeof *cases;
    HBITMAP row = CreateCompatibleBitmap(screen, n, 1);
    winlayer::Surface &s = winlayer::gdi::LookupBitmap(row)->surface;
    for (int i = 0; i < n; ++i) s.Row(0)[i] = cases[i].rgb;
    for (WORD bits : {8, 4, 1}) {
        Query q = Request(n, 1, bits);
        std::vector<uint8_t> out(16, 0);
        ASSERT_EQ(GetDIBits(screen, row, 0, 1, out.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 1);
        for (int i = 0; i < n; ++i) {
            const int index = bits == 8   ? out[i]
                              : bits == 4 ? (out[i / 2] >> (i % 2 ? 0 : 4)) & 15
                                          : (out[i / 8] >> (7 - i % 8)) & 1;
            const int expected = bits == 8 ? cases[i].index8 : bits == 4 ? cases[i].index4 : cases[i].index1;
            EXPECT_EQ(index, expected) << std::hex << cases[i].rgb << " at " << std::dec << bits << " bits";
        }
    }
    DeleteObject(row);
}

TEST_F(GdiDibQuery, TopDownRequestAndPartialScanLines) {
    Query q = Request(17, -5, 32);
    std::vector<uint32_t> px(17 * 5, 0);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, px.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
    EXPECT_EQ(px[0], 0x00FF80u) << "top row first";
    EXPECT_EQ(px[17 * 4], 0xC85F80u);
    // Scan lines 1 and 2 of a bottom-up request: the second and third rows from the bottom.
    q = Request(17, 5, 32);
    std::vector<uint32_t> part(17 * 2 + 1, 0xDEADBEEF);
    EXPECT_EQ(GetDIBits(screen, bitmap, 1, 2, part.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 2);
    EXPECT_EQ(part[0], 0x968780u);   // scan line 1 is row 3 from the top: RGB(150, 135, 128)
    EXPECT_EQ(part[17], 0x64AF80u);  // scan line 2 is row 2: RGB(100, 175, 128)
    EXPECT_EQ(part[34], 0xDEADBEEFu);
    EXPECT_EQ(GetDIBits(screen, bitmap, 5, 2, part.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 0);
}

TEST_F(GdiDibQuery, MonochromeBitmapReadsBlackAndWhite) {
    uint8_t rows[20];
    for (int i = 0; i < 20; ++i) rows[i] = static_cast<uint8_t>(0xF0 ^ i);
    HBITMAP mono = CreateBitmap(17, 5, 1, 1, rows);
    Query q = Request(17, 5, 1);
    EXPECT_EQ(GetDIBits(screen, mono, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 1);
    EXPECT_EQ(q.header.biSizeImage, 20u);
    std::vector<uint8_t> bits(24, 0xCD);
    EXPECT_EQ(GetDIBits(screen, mono, 0, 5, bits.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
    EXPECT_EQ(bits, (std::vector<uint8_t>{0xE0, 0xE1, 0x80, 0, 0xFC, 0xFD, 0x80, 0, 0xF8, 0xF9, 0x80, 0,
                                          0xF4, 0xF5, 0x80, 0, 0xF0, 0xF1, 0x80, 0, 0xCD, 0xCD, 0xCD, 0xCD}));
    EXPECT_EQ(Rgb(q.colors[0]), 0x000000u);
    EXPECT_EQ(Rgb(q.colors[1]), 0xFFFFFFu);
    q = Request(17, 5, 0);
    EXPECT_EQ(GetDIBits(screen, mono, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
    EXPECT_EQ(q.header.biBitCount, 1);
    EXPECT_EQ(q.header.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(EntriesWritten(q), 0);
    DeleteObject(mono);
}

TEST_F(GdiDibQuery, WorksOnABitmapSelectedIntoADc) {
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ stock = SelectObject(memory, bitmap);
    Query q = Request(17, 5, 32);
    std::vector<uint32_t> px(17 * 5);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, px.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
    SelectObject(memory, stock);
    DeleteDC(memory);
}

// Wine's GetDIBits refuses to compress (the real query returns 0). The toolkit's
// DibFromDdb asks for RLE, so the layer encodes: the null-bits query reports the exact
// length of the stream, and the real query writes it and returns the line count.
TEST_F(GdiDibQuery, RleRequestsGiveTheExactCompressedStream) {
    for (auto [bits, compression] : {std::pair<WORD, DWORD>{8, BI_RLE8}, {4, BI_RLE4}}) {
        Query q = Request(17, 5, bits, compression);
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 1);
        EXPECT_EQ(q.header.biCompression, compression);
        EXPECT_EQ(EntriesWritten(q), bits == 8 ? 256 : 16);
        // Five flat rows: a run of 17 and end-of-row each, end-of-bitmap last.
        const DWORD length = q.header.biSizeImage;
        EXPECT_EQ(length, 5u * 4 + 2);
        std::vector<uint8_t> stream(length + 4, 0xCD);
        Query tight = q;
        tight.header.biSizeImage = length - 1;
        EXPECT_EQ(
            GetDIBits(screen, bitmap, 0, 5, stream.data(), reinterpret_cast<BITMAPINFO *>(&tight), DIB_RGB_COLORS), 0)
            << "a buffer shorter than the stream";
        EXPECT_EQ(stream[0], 0xCD);
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, stream.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS),
                  5);
        EXPECT_EQ(q.header.biSizeImage, length);
        EXPECT_EQ(stream[0], 17);
        EXPECT_EQ(stream[1], bits == 8 ? 0x9E : 0x77);
        EXPECT_EQ(stream[length - 2], 0);
        EXPECT_EQ(stream[length - 1], 1);
        EXPECT_EQ(stream[length], 0xCD);
    }
}

// Wine 8 answers a BI_BITFIELDS request at 16 bits with zeros and no masks; the layer
// writes the masks of the form it uses (5-5-5, or 8-8-8 at 32 bits) and the pixels in it.
TEST_F(GdiDibQuery, BitfieldsRequestsGetTheirMasks) {
    struct Case {
        WORD bits;
        DWORD masks[3];
        uint32_t first;  // the bottom-left pixel, C85F80, in that form
    };
    for (const Case &c : {Case{16, {0x7C00, 0x03E0, 0x001F}, 0x6570}, Case{32, {0xFF0000, 0xFF00, 0xFF}, 0xC85F80}}) {
        Query q = Request(17, 5, c.bits, BI_BITFIELDS);
        std::vector<uint8_t> bits(400, 0);
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, bits.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
        DWORD masks[3];
        std::memcpy(masks, q.colors, sizeof masks);
        EXPECT_EQ(std::vector<DWORD>(masks, masks + 3), std::vector<DWORD>(c.masks, c.masks + 3)) << c.bits;
        uint32_t first = 0;
        std::memcpy(&first, bits.data(), c.bits / 8);
        EXPECT_EQ(first, c.first) << c.bits;
    }
}

TEST_F(GdiDibQuery, FailuresReturnZero) {
    Query q = Request(17, 5, 8);
    std::vector<uint8_t> bits(100);
    winlayer::FailCall("GetDIBits", 1);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, bits.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, bits.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 5);
    EXPECT_EQ(GetDIBits(screen, nullptr, 0, 5, bits.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, bits.data(), reinterpret_cast<BITMAPINFO *>(&q), 7), 0);
    q = Request(17, 5, 24, BI_RLE8);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 0);
    q = Request(17, 5, 3);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 5, nullptr, reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 0);
}

// ---- Bitmaps of 4, 8, 16 and 24 bits (probes/create_bitmap.txt) ------------------------

const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                           0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
uint32_t SystemColor(size_t i) { return winlayer::gdi::RgbFromQuad(winlayer::gdi::SystemColorTable256()[i]); }
uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }

// What GetDIBits at 32 bits gives for pixel x of a device row of the depth: the VGA
// colour or system-table entry of an index, 5-5-5 widened (bit 15 unused), the bytes of
// 24 bits, and all four bytes of 32.
uint32_t DeviceColour(WORD depth, const uint8_t *row, int x) {
    switch (depth) {
        case 4: return kVga[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15];
        case 8: return SystemColor(row[x]);
        case 16: {
            const uint32_t w = uint32_t{row[2 * x + 1]} << 8 | row[2 * x];
            return Widen5((w >> 10) & 31) << 16 | Widen5((w >> 5) & 31) << 8 | Widen5(w & 31);
        }
        case 24: return uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
        default: {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
    }
}

// Bitmaps made from random device rows (a fixed seed) give their colours back at 32
// bits, their own indices at 4 and 8 bits (also where the system table holds a colour
// twice), their own words at 16 bits (the unused top bit too, as Wine hands it back:
// probes/create_bitmap.txt), and describe themselves at bit count 0.
TEST_F(GdiDibQuery, DeepBitmapsGiveBackTheirPixels) {
    std::mt19937 random(2109);
    for (int round = 0; round < 40; ++round) {
        const WORD depth = std::array<WORD, 5>{4, 8, 16, 24, 32}[round % 5];
        const int w = 1 + static_cast<int>(random() % 23), h = 1 + static_cast<int>(random() % 4);
        SCOPED_TRACE(testing::Message() << w << " x " << h << " at " << depth << " bits");
        const size_t stride = static_cast<size_t>((w * depth + 15) / 16) * 2;
        std::vector<uint8_t> rows(stride * h);
        for (uint8_t &b : rows) b = static_cast<uint8_t>(random());
        if (depth == 8 && round < 10) {
            // The entries whose colour comes again earlier in the table.
            const uint8_t twice[] = {32, 36, 128, 132, 160, 164, 248};
            for (size_t i = 0; i < sizeof twice && i < static_cast<size_t>(w); ++i) rows[i] = twice[i];
        }
        HBITMAP deep = CreateBitmap(w, h, 1, depth, rows.data());
        ASSERT_NE(deep, nullptr);

        Query q = Request(w, h, 32);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        ASSERT_EQ(GetDIBits(screen, deep, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(pixels[(h - 1 - y) * w + x], DeviceColour(depth, rows.data() + stride * y, x))
                    << x << "," << y;

        if (depth == 4 || depth == 8 || depth == 16) {
            Query own = Request(w, h, depth);
            const size_t dib_stride = (static_cast<size_t>(w) * depth + 31) / 32 * 4;
            std::vector<uint8_t> back(dib_stride * h);
            ASSERT_EQ(GetDIBits(screen, deep, 0, h, back.data(), reinterpret_cast<BITMAPINFO *>(&own), DIB_RGB_COLORS),
                      h);
            for (int y = 0; y < h; ++y) {
                const size_t bytes = (static_cast<size_t>(w) * depth + 7) / 8;
                const uint8_t *want = rows.data() + stride * y, *got = back.data() + dib_stride * (h - 1 - y);
                for (size_t i = 0; i < bytes; ++i) {
                    const uint8_t mask = i + 1 == bytes && depth == 4 && w % 2 ? 0xF0 : 0xFF;
                    ASSERT_EQ(got[i], want[i] & mask) << "byte " << i << " of row " << y;
                }
            }
        }

        Query described = Request(0, 0, 0);
        EXPECT_EQ(GetDIBits(screen, deep, 0, h, nullptr, reinterpret_cast<BITMAPINFO *>(&described), DIB_RGB_COLORS),
                  h);
        EXPECT_EQ(described.header.biBitCount, depth);
        EXPECT_EQ(described.header.biCompression,
                  static_cast<DWORD>(depth == 16 || depth == 32 ? BI_BITFIELDS : BI_RGB));
        EXPECT_EQ(described.header.biSizeImage, (static_cast<DWORD>(w) * depth + 31) / 32 * 4 * h);
        EXPECT_TRUE(DeleteObject(deep));
    }
}

// SetDIBits writes each colour as the depth keeps it: the recorded answers first, then
// random colours, each of which must come back as the nearest colour the depth has.
TEST_F(GdiDibQuery, SetDIBitsKeepsTheColoursOfTheDepth) {
    const uint32_t given[6] = {0x123456, 0x808080, 0x7F7F7F, 0xFF8040, 0x0A0B0C, 0xFEFDFC};
    const struct {
        WORD depth;
        uint32_t kept[6];
    } recorded[] = {
        {4, {0x000080, 0x808080, 0x808080, 0x808000, 0x000000, 0xFFFFFF}},
        {8, {0x204040, 0x808080, 0x808080, 0xE08040, 0x000000, 0xFFFFFF}},
        {16, {0x103152, 0x848484, 0x7B7B7B, 0xFF8442, 0x080808, 0xFFFFFF}},
        {24, {0x123456, 0x808080, 0x7F7F7F, 0xFF8040, 0x0A0B0C, 0xFEFDFC}},
    };
    auto write_read = [&](WORD depth, const std::vector<uint32_t> &colours) {
        const int w = static_cast<int>(colours.size());
        HBITMAP deep = CreateBitmap(w, 1, 1, depth, nullptr);
        BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), w, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(SetDIBits(screen, deep, 0, 1, colours.data(), reinterpret_cast<BITMAPINFO *>(&h), DIB_RGB_COLORS), 1);
        std::vector<uint32_t> back(colours.size());
        Query q = Request(w, 1, 32);
        EXPECT_EQ(GetDIBits(screen, deep, 0, 1, back.data(), reinterpret_cast<BITMAPINFO *>(&q), DIB_RGB_COLORS), 1);
        DeleteObject(deep);
        return back;
    };
    for (const auto &r : recorded) {
        EXPECT_EQ(write_read(r.depth, std::vector<uint32_t>(given, given + 6)),
                  std::vector<uint32_t>(r.kept, r.kept + 6))
            << r.depth << " bits";
    }

    std::mt19937 random(2110);
    std::vector<uint32_t> colours(64);
    for (uint32_t &c : colours) c = static_cast<uint32_t>(random()) & 0xFFFFFF;
    auto distance = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift : {0, 8, 16}) {
            const int e = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            d += e * e;
        }
        return d;
    };
    auto nearest_holds = [&](const std::vector<uint32_t> &table, uint32_t wanted, uint32_t kept) {
        if (std::find(table.begin(), table.end(), kept) == table.end()) return false;
        for (uint32_t t : table)
            if (distance(t, wanted) < distance(kept, wanted)) return false;
        return true;
    };
    const std::vector<uint32_t> vga(kVga, kVga + 16);
    std::vector<uint32_t> system(256);
    for (size_t i = 0; i < 256; ++i) system[i] = SystemColor(i);
    const std::vector<uint32_t> at4 = write_read(4, colours), at8 = write_read(8, colours),
                                at16 = write_read(16, colours), at24 = write_read(24, colours);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        EXPECT_TRUE(nearest_holds(vga, c, at4[i])) << std::hex << c << " kept as " << at4[i];
        // 8 bits match the colour with five bits a channel kept and the middle of the rest.
        EXPECT_TRUE(nearest_holds(system, (c & 0xF8F8F8) | 0x040404, at8[i])) << std::hex << c << " kept as " << at8[i];
        EXPECT_EQ(at16[i], Widen5(c >> 19) << 16 | Widen5((c >> 11) & 31) << 8 | Widen5((c >> 3) & 31))
            << std::hex << c;
        EXPECT_EQ(at24[i], c);
    }

    // An RLE stream that skips pixels leaves their entries as they were.
    const uint8_t entries[4] = {248, 32, 7, 9};
    HBITMAP deep = CreateBitmap(4, 1, 1, 8, entries);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[1];
    } rle = {{sizeof(BITMAPINFOHEADER), 4, 1, 1, 8, BI_RLE8, 8, 0, 0, 1, 0}, {{0x00, 0x80, 0x00, 0}}};
    const uint8_t stream[8] = {0, 2, 1, 0, 1, 0, 0, 1};  // to x 1, one pixel of entry 0, end of bitmap
    EXPECT_EQ(SetDIBits(screen, deep, 0, 1, stream, reinterpret_cast<BITMAPINFO *>(&rle), DIB_RGB_COLORS), 1);
    Query own = Request(4, 1, 8);
    uint8_t back[4] = {};
    EXPECT_EQ(GetDIBits(screen, deep, 0, 1, back, reinterpret_cast<BITMAPINFO *>(&own), DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{248, 2, 7, 9})) << "008000 is entry 2 first";
    DeleteObject(deep);
}

}  // namespace
