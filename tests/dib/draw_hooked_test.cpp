// Stretched drawing and blank DIBs under the layer's hooks: what reaches StretchDIBits
// when the shorthands do not apply, the palette calls made and not made, the lock
// failing, and every allocation of NewDib failing.
#include "dib.h"
#include "dc_fixture.h"
#include "hook_fixture.h"

namespace {

using dibtest::Args;
using dibtest::Calls;
using dibtest::Canvas;
using dibtest::Number;

class DrawHooked : public dibtest::HookedTest {
protected:
    void SetUp() override {
        HookedTest::SetUp();
        dib_ = dibtest::Dib24(100, 50, [](int x, int y) { return uint32_t(x * 2) << 16 | uint32_t(y * 4); });
        const uint8_t bytes[48] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0,   0,   0,   0,
                                   0,  0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
        palette_ = PaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER *>(bytes));
        ASSERT_NE(palette_, nullptr);
    }
    void TearDown() override {
        DeleteObject(palette_);
        GlobalFree(dib_);
        HookedTest::TearDown();
    }
    // The extents StretchDIBits received: destination width, height, source width, height.
    std::vector<long long> StretchExtents() {
        std::vector<std::string> calls = Calls("StretchDIBits(");
        if (calls.size() != 1) return {};
        std::vector<std::string> a = Args(calls[0]);
        return {Number(a[3]), Number(a[4]), Number(a[7]), Number(a[8])};
    }
    HGLOBAL dib_ = NULL;
    HPALETTE palette_ = NULL;
};

TEST_F(DrawHooked, ShorthandsApplyOnlyToBothExtentsTogether) {
    struct Case {
        int width, height, srcWidth, srcHeight;
        std::vector<long long> passed;
    };
    const Case cases[] = {
        {-2, -2, -1, -1, {200, 100, 100, 50}},  // both shorthands
        {40, 40, -1, 20, {40, 40, -1, 20}},     // one source side: passed on
        {-2, 50, -1, -1, {-2, 50, 100, 50}},    // one destination side: passed on
        {-3, -1, 10, 20, {30, 20, 10, 20}},     // zoom of a given source size
        {30, 30, 20, -1, {30, 30, 20, -1}},
    };
    Canvas canvas(220, 120);
    for (const Case &c : cases) {
        winlayer::ClearCallLog();
        DrawDibStretched(canvas.dc(), 0, 0, c.width, c.height, dib_, NULL, 0, 0, c.srcWidth, c.srcHeight, SRCCOPY,
                         DIB_RGB_COLORS);
        EXPECT_EQ(StretchExtents(), c.passed) << c.width << " " << c.height << " " << c.srcWidth << " " << c.srcHeight;
    }
}

TEST_F(DrawHooked, NullPaletteMakesNoPaletteCalls) {
    Canvas canvas(100, 50);
    winlayer::ClearCallLog();
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib_, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, 5, 5, NULL, NULL, 0, 0, -1, -1, BLACKNESS, DIB_RGB_COLORS));
    EXPECT_TRUE(Calls("SelectPalette(").empty());
    EXPECT_TRUE(Calls("RealizePalette(").empty());
}

TEST_F(DrawHooked, WithoutADibThePaletteIsNotTouched) {
    Canvas canvas(10, 10);
    winlayer::ClearCallLog();
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, 5, 5, NULL, palette_, 0, 0, -1, -1, BLACKNESS, DIB_RGB_COLORS));
    EXPECT_TRUE(Calls("SelectPalette(").empty());
    EXPECT_TRUE(Calls("RealizePalette(").empty());
    ASSERT_EQ(Calls("PatBlt(").size(), 1u);
}

TEST_F(DrawHooked, PaletteSelectedInTheForegroundRealisedAndPutBack) {
    Canvas canvas(100, 50);
    HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_PAL);
    winlayer::ClearCallLog();
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib_, palette_, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    std::vector<std::string> selects = Calls("SelectPalette(");
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(Number(Args(selects[0])[1]), dibtest::HandleNumber(palette_));
    EXPECT_EQ(Number(Args(selects[1])[1]), dibtest::HandleNumber(before));
    EXPECT_EQ(Number(Args(selects[0])[2]), FALSE);
    EXPECT_EQ(Number(Args(selects[1])[2]), FALSE);
    EXPECT_EQ(Calls("RealizePalette(").size(), 1u);  // the previous one is not realised again
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), before);
}

TEST_F(DrawHooked, LockFailingIsFalseWithThePaletteBack) {
    Canvas canvas(100, 50);
    HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_PAL);
    winlayer::ClearCallLog();
    winlayer::FailCall("GlobalLock", 1);
    EXPECT_FALSE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib_, palette_, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    winlayer::ClearCallFailures();
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), before);
    EXPECT_EQ(Calls("SelectPalette(").size(), 2u);
    EXPECT_TRUE(Calls("StretchDIBits(").empty());
    EXPECT_EQ(canvas.CountOther(0, 0, 100, 50, 0xFFFFFF), 0);
}

TEST_F(DrawHooked, StretchFailingIsFalseWithThePaletteBack) {
    Canvas canvas(100, 50);
    HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_PAL);
    winlayer::FailCall("StretchDIBits", 1);
    EXPECT_FALSE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib_, palette_, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    winlayer::ClearCallFailures();
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), before);
}

// The toolkit allocates nothing to draw; the platform decodes the picture once, and when
// that fails the call is FALSE with the palette put back.
TEST_F(DrawHooked, DrawingAllocatesOnlyThePlatformsDecodedPicture) {
    Canvas canvas(100, 50);
    HGDIOBJ before = GetCurrentObject(canvas.dc(), OBJ_PAL);
    EXPECT_EQ(dibtest::SweepAllocations([&] {
                  return DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib_, palette_, 0, 0, -1, -1, SRCCOPY,
                                          DIB_RGB_COLORS) != FALSE;
              }),
              1u);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), before);
}

TEST_F(DrawHooked, AZoomBeyondIntRangeIsFalse) {
    Canvas canvas(10, 10);
    winlayer::ClearCallLog();
    EXPECT_FALSE(
        DrawDibStretched(canvas.dc(), 0, 0, -0x7FFFFFFF, -2, dib_, palette_, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_TRUE(Calls("StretchDIBits(").empty());
    EXPECT_EQ(Calls("SelectPalette(").size(), 2u);
}

// ---- NewDib ----

TEST_F(DrawHooked, NewDibFailingAllocationOrLockLeavesNothing) {
    unsigned made = dibtest::SweepAllocations([] {
        HGLOBAL dib = NewDib(8, 10, 10);
        if (dib == NULL) return false;
        GlobalFree(dib);
        return true;
    });
    EXPECT_EQ(made, 1u);
    dibtest::LiveCounts before = dibtest::Live();
    winlayer::FailCall("GlobalLock", 1);
    EXPECT_EQ(NewDib(8, 10, 10), nullptr);
    winlayer::ClearCallFailures();
    EXPECT_EQ(dibtest::Live(), before);
}

TEST_F(DrawHooked, NewDibAllocatesMoveableWithoutZeroing) {
    winlayer::ClearCallLog();
    HGLOBAL dib = NewDib(4, 3, 2);
    ASSERT_NE(dib, nullptr);
    std::vector<std::string> allocs = Calls("GlobalAlloc(");
    ASSERT_EQ(allocs.size(), 1u);
    EXPECT_EQ(Number(Args(allocs[0])[0]), GMEM_MOVEABLE);
    EXPECT_EQ(Number(Args(allocs[0])[1]), 112);
    EXPECT_EQ(GlobalFlags(dib) & GMEM_LOCKCOUNT, 1u);  // handed over locked
    GlobalFree(dib);
}

}  // namespace

namespace {

// A width-0 block with biHeight INT_MIN holds no bits, so it fits; its whole image has no
// height an int can carry, so it is refused before the platform is asked, whatever the
// destination.
TEST_F(DrawHooked, AWholeImageOfTheMostNegativeHeightIsNotDrawn) {
    const uint8_t bytes[40] = {40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 24};
    HGLOBAL dib = dibtest::BlockOf(std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    ASSERT_EQ(reinterpret_cast<const BITMAPINFOHEADER *>(bytes)->biHeight, INT_MIN);
    Canvas canvas(10, 10);
    const struct { int width, height; } destinations[] = {{10, 10}, {-1, -1}, {-2, 5}};
    for (const auto &d : destinations) {
        SCOPED_TRACE(std::to_string(d.width) + " x " + std::to_string(d.height));
        winlayer::ClearCallLog();
        EXPECT_FALSE(
            DrawDibStretched(canvas.dc(), 0, 0, d.width, d.height, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
        EXPECT_TRUE(Calls("StretchDIBits(").empty());
    }
    GlobalFree(dib);
}

}  // namespace
