// Logical palettes on the true-colour display: the stock default palette as Wine reports
// it, creation and reading back, selection into DCs and realisation.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <cstring>
#include <vector>

#include "gdi32/gdi_private.h"

namespace {

class GdiPalette : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

uint32_t Rgb(const PALETTEENTRY &e) { return uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue; }

// A palette of n entries, entry i = (i, 255 - i, i / 2), flags on the first four.
HPALETTE MakePalette(WORD n, std::vector<PALETTEENTRY> *entries = nullptr) {
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    auto *description = reinterpret_cast<LOGPALETTE *>(block.data());
    description->palVersion = 0x300;
    description->palNumEntries = n;
    const BYTE flags[4] = {0, PC_RESERVED, PC_EXPLICIT, PC_NOCOLLAPSE};
    for (WORD i = 0; i < n; ++i) {
        description->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i),
                                                   static_cast<BYTE>(i / 2), i < 4 ? flags[i] : BYTE{0}};
    }
    if (entries) entries->assign(description->palPalEntry, description->palPalEntry + n);
    return CreatePalette(description);
}

TEST_F(GdiPalette, DefaultPaletteIsTheTwentyStaticColours) {
    const uint32_t wine[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                               0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                               0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    PALETTEENTRY buffer[256];
    std::memset(buffer, 0xAB, sizeof buffer);
    ASSERT_EQ(GetPaletteEntries(stock, 0, 256, buffer), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Rgb(buffer[i]), wine[i]) << i;
        EXPECT_EQ(buffer[i].peFlags, 0) << i;
    }
    EXPECT_EQ(buffer[20].peRed, 0xAB) << "nothing written past the palette";
    ASSERT_EQ(winlayer::gdi::DefaultPaletteEntries().size(), 20u);

    WORD count = 0;
    EXPECT_EQ(GetObjectA(stock, sizeof count, &count), 2);
    EXPECT_EQ(count, 20);
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u) << "the stock palette stays valid";
}

TEST_F(GdiPalette, GetPaletteEntriesClampsToThePalette) {
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HPALETTE mine = MakePalette(256);
    HPALETTE four = MakePalette(4);
    struct Case {
        HPALETTE palette;
        UINT start, count, delivered;
    } cases[] = {{stock, 0, 256, 20}, {stock, 15, 10, 5}, {stock, 25, 10, 0}, {stock, 20, 1, 0}, {mine, 0, 256, 256},
                 {mine, 0, 300, 256}, {mine, 250, 10, 6}, {mine, 256, 1, 0},  {four, 0, 256, 4}, {four, 3, 0, 4}};
    PALETTEENTRY buffer[300];
    for (const Case &c : cases) {
        EXPECT_EQ(GetPaletteEntries(c.palette, c.start, c.count, buffer), c.delivered) << c.start << "+" << c.count;
    }
    // A count of 0 asks for the size, as a null buffer does (tests/wine/probes/layer_answers.txt).
    EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u) << "a null buffer asks for the size";
    EXPECT_EQ(GetPaletteEntries(mine, 7, 3, nullptr), 256u);
    EXPECT_EQ(GetPaletteEntries(nullptr, 0, 1, buffer), 0u);
    DeleteObject(mine);
    DeleteObject(four);
}

TEST_F(GdiPalette, CreatePaletteCopiesEntriesWithTheirFlags) {
    std::vector<PALETTEENTRY> given;
    HPALETTE palette = MakePalette(256, &given);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Palette), 1u);
    WORD count = 0;
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 256);
    PALETTEENTRY back[256];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, back), 256u);
    EXPECT_EQ(std::memcmp(back, given.data(), sizeof back), 0);
    EXPECT_EQ(back[1].peFlags, PC_RESERVED);
    EXPECT_EQ(back[3].peFlags, PC_NOCOLLAPSE);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Palette), 0u);
}

TEST_F(GdiPalette, CreatePaletteRefusesEmptyOrMalformedDescriptions) {
    LOGPALETTE empty{0x300, 0, {{0, 0, 0, 0}}};
    LOGPALETTE wrong_version{0x200, 1, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    EXPECT_EQ(CreatePalette(&empty), nullptr);
    EXPECT_EQ(CreatePalette(&wrong_version), nullptr);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Palette), 0u);
}

TEST_F(GdiPalette, SelectPaletteReturnsThePreviousOne) {
    HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HPALETTE mine = MakePalette(256);
    HDC memory = CreateCompatibleDC(nullptr);
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 10, 10}});
    for (HDC dc : {memory, screen}) {
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), stock);
        EXPECT_EQ(SelectPalette(dc, stock, FALSE), stock);
        EXPECT_EQ(SelectPalette(dc, mine, FALSE), stock);
        // What Wine answers on a true-colour display, foreground or background.
        EXPECT_EQ(RealizePalette(dc), 0u);
        EXPECT_EQ(RealizePalette(dc), 0u);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), mine);
        EXPECT_EQ(winlayer::gdi::SelectedPaletteEntries(winlayer::gdi::LookupDC(dc)).size(), 256u);
        EXPECT_FALSE(DeleteObject(mine)) << "selected into a DC";
        EXPECT_EQ(SelectPalette(dc, stock, TRUE), mine);
        EXPECT_EQ(RealizePalette(dc), 0u);
        EXPECT_EQ(winlayer::gdi::SelectedPaletteEntries(winlayer::gdi::LookupDC(dc)).size(), 20u);
    }
    EXPECT_EQ(SelectPalette(memory, static_cast<HPALETTE>(GetStockObject(BLACK_BRUSH)), FALSE), nullptr);
    EXPECT_EQ(SelectPalette(nullptr, mine, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(nullptr), GDI_ERROR);
    EXPECT_EQ(GetCurrentObject(memory, OBJ_PAL), stock) << "a refused selection changes nothing";
    EXPECT_TRUE(DeleteObject(mine));
    winlayer::gdi::DeleteScreenDC(screen);
    DeleteDC(memory);
}

TEST_F(GdiPalette, PaletteCallsAreRecorded) {
    HDC dc = CreateCompatibleDC(nullptr);
    winlayer::ClearCallLog();
    HPALETTE previous = SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(dc);
    const auto &log = winlayer::CallLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2],
              "SelectPalette(" + winlayer::FormatHandle(dc) + ", " + winlayer::FormatHandle(previous) + ", 0)");
    EXPECT_EQ(log.back(), "RealizePalette(" + winlayer::FormatHandle(dc) + ")");
    DeleteDC(dc);
}

}  // namespace
