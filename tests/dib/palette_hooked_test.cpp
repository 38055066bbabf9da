// Palettes and colour tables under the layer's faults: every allocation failing in
// turn, a block that cannot be locked, and the palette left unselected.
#include "dib.h"
#include "dc_fixture.h"
#include "hook_fixture.h"

namespace {

using dibtest::HookedTest;

class PaletteHooked : public HookedTest {};

std::vector<uint8_t> Header8() {
    std::vector<uint8_t> bytes(40 + 1024, 0x11);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 8;
    std::memcpy(bytes.data(), &h, sizeof(h));
    return bytes;
}

TEST_F(PaletteHooked, PaletteFromDibReleasesEverythingWhenAnAllocationFails) {
    std::vector<uint8_t> bytes = Header8();
    const BITMAPINFOHEADER *header = reinterpret_cast<const BITMAPINFOHEADER *>(bytes.data());
    unsigned made = dibtest::SweepAllocations([&] {
        HPALETTE palette = PaletteFromDib(header);
        if (palette == NULL) return false;
        DeleteObject(palette);
        return true;
    });
    EXPECT_EQ(made, 2u);  // the description, then the palette
}

TEST_F(PaletteHooked, PaletteFromDibFreesTheDescription) {
    std::vector<uint8_t> bytes = Header8();
    dibtest::LiveCounts before = dibtest::Live();
    HPALETTE palette = PaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER *>(bytes.data()));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::LocalBlock), before.local);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Palette), before.palettes + 1);
    DeleteObject(palette);
}

TEST_F(PaletteHooked, FillDibColorTableAllocatesNothing) {
    HGLOBAL dib = dibtest::BlockOf(Header8());
    for (WORD usage : {WORD(DIB_RGB_COLORS), WORD(DIB_PAL_COLORS)})
        EXPECT_EQ(dibtest::SweepAllocations([&] { return FillDibColorTable(dib, NULL, usage) != FALSE; }), 0u);
    GlobalFree(dib);
}

TEST_F(PaletteHooked, FillDibColorTableIsFalseWhenTheBlockCannotBeLocked) {
    HGLOBAL dib = dibtest::BlockOf(Header8());
    winlayer::FailCall("GlobalLock", 1);
    EXPECT_FALSE(FillDibColorTable(dib, NULL, DIB_RGB_COLORS));
    winlayer::ClearCallFailures();
    const uint8_t *block = static_cast<const uint8_t *>(GlobalLock(dib));
    EXPECT_EQ(block[40], 0x11);
    GlobalFree(dib);
}

TEST_F(PaletteHooked, FillDibColorTableNeitherSelectsNorAllocates) {
    HGLOBAL dib = dibtest::BlockOf(Header8());
    dibtest::LiveCounts before = dibtest::Live();
    winlayer::ClearCallLog();
    EXPECT_TRUE(FillDibColorTable(dib, NULL, DIB_RGB_COLORS));
    EXPECT_TRUE(FillDibColorTable(dib, NULL, DIB_PAL_COLORS));
    EXPECT_TRUE(dibtest::Calls("SelectPalette(").empty());
    EXPECT_TRUE(dibtest::Calls("RealizePalette(").empty());
    EXPECT_EQ(dibtest::Live(), before);
    GlobalFree(dib);
}

}  // namespace
