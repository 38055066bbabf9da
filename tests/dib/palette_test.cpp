// Logical palettes built from colour tables, and colour tables rewritten from palettes
// or as palette indices: the same answers on the layer and on the real platform.
#include "dib.h"
#include "bmp_fixture.h"
#include "dc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A header of biSize bytes (extra ones 0x5A) followed by count RGBQUADs whose
// reserved byte is set, so that a copied reserved byte would show in peFlags.
std::vector<uint8_t> HeaderWithTable(WORD bitCount, DWORD clrUsed, size_t count, DWORD headerSize = 40) {
    BITMAPINFOHEADER h{};
    h.biSize = headerSize;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biClrUsed = clrUsed;
    std::vector<uint8_t> bytes;
    bmp::Append(bytes, &h, sizeof(h));
    bytes.resize(headerSize, 0x5A);
    for (size_t i = 0; i < count; ++i) {
        uint8_t quad[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), 0x77};
        bmp::Append(bytes, quad, 4);
    }
    return bytes;
}

UINT EntryCount(HPALETTE palette) { return GetPaletteEntries(palette, 0, 0, NULL); }

struct PaletteSize {
    WORD bitCount;
    DWORD clrUsed;
    UINT entries;  // 0: no palette
};

void PrintTo(const PaletteSize &c, std::ostream *os) { *os << c.bitCount << " bits, biClrUsed " << c.clrUsed; }

class PaletteFromDibSize : public testing::TestWithParam<PaletteSize> {};

TEST_P(PaletteFromDibSize, OneEntryPerColourAndRedBlueExchanged) {
    PaletteSize c = GetParam();
    std::vector<uint8_t> bytes = HeaderWithTable(c.bitCount, c.clrUsed, c.entries);
    HPALETTE palette = PaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER *>(bytes.data()));
    if (c.entries == 0) {
        EXPECT_EQ(palette, nullptr);
        return;
    }
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(EntryCount(palette), c.entries);
    std::vector<PALETTEENTRY> entries(c.entries);
    ASSERT_EQ(GetPaletteEntries(palette, 0, c.entries, entries.data()), c.entries);
    for (UINT i = 0; i < c.entries; ++i) {
        const uint8_t *quad = bytes.data() + 40 + 4 * i;
        ASSERT_EQ(entries[i].peRed, quad[2]) << i;
        ASSERT_EQ(entries[i].peGreen, quad[1]) << i;
        ASSERT_EQ(entries[i].peBlue, quad[0]) << i;
        ASSERT_EQ(entries[i].peFlags, 0) << i;
    }
    DeleteObject(palette);
}

INSTANTIATE_TEST_SUITE_P(ColourCounts, PaletteFromDibSize,
                         testing::Values(PaletteSize{8, 0, 256}, PaletteSize{4, 0, 16}, PaletteSize{1, 0, 2},
                                         PaletteSize{24, 0, 0}, PaletteSize{24, 236, 236}, PaletteSize{8, 20, 20}));

TEST(PaletteFromDib, NullHeaderGivesNull) { EXPECT_EQ(PaletteFromDib(nullptr), nullptr); }

TEST(PaletteFromDib, FindsTheTableThroughALongerHeader) {
    std::vector<uint8_t> bytes = HeaderWithTable(4, 0, 16, 108);
    HPALETTE palette = PaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER *>(bytes.data()));
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[16];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 16, entries), 16u);
    EXPECT_EQ(entries[0].peRed, 255);  // not the header's 0x5A filler
    EXPECT_EQ(entries[15].peGreen, 45);
    EXPECT_EQ(entries[15].peBlue, 15);
    DeleteObject(palette);
}

// ---- FillDibColorTable ----

// A packed DIB of 2 x 2 pixels whose table and bits are all 0xEE.
HGLOBAL FilledDib(WORD bitCount, DWORD clrUsed, DWORD tableEntries) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biClrUsed = clrUsed;
    h.biSizeImage = 2 * dibtest::Stride(2, bitCount);
    std::vector<uint8_t> bytes;
    bmp::Append(bytes, &h, sizeof(h));
    bytes.resize(40 + 4 * tableEntries + h.biSizeImage, 0xEE);
    return dibtest::BlockOf(bytes);
}

std::vector<PALETTEENTRY> DefaultPalette() {
    std::vector<PALETTEENTRY> entries(256);
    entries.resize(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 256, entries.data()));
    return entries;
}

TEST(FillDibColorTable, PaletteIndicesFillHalfTheTableSpace) {
    HGLOBAL dib = FilledDib(4, 0, 16);
    std::vector<uint8_t> before = bmp::BlockBytes(dib);
    ASSERT_TRUE(FillDibColorTable(dib, NULL, DIB_PAL_COLORS));
    std::vector<uint8_t> after = bmp::BlockBytes(dib);
    for (WORD i = 0; i < 16; ++i) {
        WORD index;
        std::memcpy(&index, after.data() + 40 + 2 * i, 2);
        EXPECT_EQ(index, i);
    }
    // The other 32 bytes of the table, the header and the bits are as they were.
    EXPECT_TRUE(std::equal(after.begin() + 72, after.end(), before.begin() + 72));
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 40, before.begin()));
    GlobalFree(dib);
}

TEST(FillDibColorTable, NoTableMeansNothingWrittenAndTrue) {
    HGLOBAL dib = FilledDib(24, 0, 0);
    std::vector<uint8_t> before = bmp::BlockBytes(dib);
    EXPECT_TRUE(FillDibColorTable(dib, NULL, DIB_RGB_COLORS));
    EXPECT_TRUE(FillDibColorTable(dib, NULL, DIB_PAL_COLORS));
    EXPECT_EQ(bmp::BlockBytes(dib), before);
    GlobalFree(dib);
}

TEST(FillDibColorTable, NullPaletteCopiesTheStockColours) {
    std::vector<PALETTEENTRY> stock = DefaultPalette();
    ASSERT_EQ(stock.size(), 20u);
    HGLOBAL dib = FilledDib(4, 0, 16);
    ASSERT_TRUE(FillDibColorTable(dib, NULL, DIB_RGB_COLORS));
    std::vector<uint8_t> after = bmp::BlockBytes(dib);
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t *quad = after.data() + 40 + 4 * i;
        EXPECT_EQ(quad[0], stock[i].peBlue) << i;
        EXPECT_EQ(quad[1], stock[i].peGreen) << i;
        EXPECT_EQ(quad[2], stock[i].peRed) << i;
        EXPECT_EQ(quad[3], 0) << i;
    }
    // Two of the stock colours as the platform has them: C0C0C0 and C0DCC0.
    EXPECT_EQ(after[40 + 4 * 7 + 2], 0xC0);
    EXPECT_EQ(after[40 + 4 * 8 + 1], 0xDC);
    EXPECT_TRUE(std::all_of(after.begin() + 40 + 64, after.end(), [](uint8_t b) { return b == 0xEE; }));
    GlobalFree(dib);
}

TEST(FillDibColorTable, EntriesThePaletteLacksKeepTheirColours) {
    HGLOBAL dib = FilledDib(8, 256, 256);
    ASSERT_TRUE(FillDibColorTable(dib, NULL, DIB_RGB_COLORS));
    std::vector<uint8_t> after = bmp::BlockBytes(dib);
    EXPECT_EQ(after[40 + 4 * 19 + 2], 0xFF);  // white, the stock palette's last entry
    EXPECT_EQ(after[40 + 4 * 19 + 3], 0);
    EXPECT_TRUE(std::all_of(after.begin() + 40 + 4 * 20, after.end(), [](uint8_t b) { return b == 0xEE; }));
    GlobalFree(dib);
}

TEST(FillDibColorTable, AnOwnPaletteFillsAtMost256Entries) {
    std::vector<uint8_t> source = HeaderWithTable(8, 0, 256);
    HPALETTE palette = PaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER *>(source.data()));
    ASSERT_NE(palette, nullptr);
    HGLOBAL dib = FilledDib(8, 300, 300);
    ASSERT_TRUE(FillDibColorTable(dib, palette, DIB_RGB_COLORS));
    std::vector<uint8_t> after = bmp::BlockBytes(dib);
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t *quad = after.data() + 40 + 4 * i;
        const uint8_t *original = source.data() + 40 + 4 * i;
        ASSERT_EQ(quad[0], original[0]) << i;
        ASSERT_EQ(quad[1], original[1]) << i;
        ASSERT_EQ(quad[2], original[2]) << i;
        ASSERT_EQ(quad[3], 0) << i;
    }
    EXPECT_TRUE(std::all_of(after.begin() + 40 + 4 * 256, after.end(), [](uint8_t b) { return b == 0xEE; }));
    BITMAPINFOHEADER h;
    std::memcpy(&h, after.data(), 40);
    EXPECT_EQ(h.biClrUsed, 300u);
    GlobalFree(dib);
    DeleteObject(palette);
}

TEST(FillDibColorTable, NullDibIsFalse) {
    EXPECT_FALSE(FillDibColorTable(NULL, NULL, DIB_RGB_COLORS));
    EXPECT_FALSE(FillDibColorTable(NULL, NULL, DIB_PAL_COLORS));
}

TEST(FillDibColorTable, ATableLongerThanTheBlockIsRefused) {
    HGLOBAL dib = FilledDib(8, 0, 0);  // 256 colours by the rule, room for none
    DWORD size = static_cast<DWORD>(GlobalSize(dib));
    ASSERT_LT(size, 40u + 4 * 256);
    std::vector<uint8_t> before = bmp::BlockBytes(dib);
    EXPECT_FALSE(FillDibColorTable(dib, NULL, DIB_PAL_COLORS));
    EXPECT_EQ(bmp::BlockBytes(dib), before);
    GlobalFree(dib);
}

}  // namespace
