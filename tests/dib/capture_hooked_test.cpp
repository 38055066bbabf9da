// Device-bitmap capture under the layer's hooks: the sizes it allocates, the moveable
// growth of its locked block, run-length captures, and every failure path releasing
// what it took and putting the palette back.
#include "dib.h"
#include "dc_fixture.h"
#include "hook_fixture.h"

namespace {

using dibtest::Args;
using dibtest::Calls;
using dibtest::Number;

class CaptureHooked : public dibtest::HookedTest {
protected:
    void SetUp() override {
        HookedTest::SetUp();
        source_ = dibtest::Dib24(100, 10, [](int x, int y) {
            static const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
            return colours[(x / 7 + y) % 4];  // runs of 7, so that RLE has something to shorten
        });
        bitmap_ = dibtest::BitmapOf(source_);
        ASSERT_NE(bitmap_, nullptr);
        winlayer::ClearCallLog();
    }
    void TearDown() override {
        DeleteObject(bitmap_);
        GlobalFree(source_);
        HookedTest::TearDown();
    }
    HGLOBAL source_ = NULL;
    HBITMAP bitmap_ = NULL;
};

TEST_F(CaptureHooked, FirstBlockIsHeaderAndTableAndGrowsMoveable) {
    struct Case {
        WORD bitCount;
        long long first;
        long long full;
    };
    for (Case c : {Case{8, 40 + 1024, 40 + 1024 + 1000}, Case{24, 40, 40 + 3000}, Case{1, 48, 48 + 160}}) {
        winlayer::ClearCallLog();
        HGLOBAL dib = DibFromDdb(bitmap_, BI_RGB, c.bitCount, NULL, DIB_RGB_COLORS);
        ASSERT_NE(dib, nullptr) << c.bitCount;
        std::vector<std::string> allocs = Calls("GlobalAlloc(");
        std::vector<std::string> grows = Calls("GlobalReAlloc(");
        ASSERT_EQ(allocs.size(), 1u);
        ASSERT_EQ(grows.size(), 1u);
        EXPECT_EQ(Number(Args(allocs[0])[1]), c.first) << allocs[0];
        EXPECT_EQ(Number(Args(grows[0])[1]), c.full) << grows[0];
        EXPECT_EQ(Number(Args(grows[0])[2]), GMEM_MOVEABLE) << grows[0];
        GlobalFree(dib);
    }
}

// Wine refuses to compress in GetDIBits (its bits query returns 0, so the capture is
// null there); the layer encodes on purpose, since the toolkit asks for it. Hence this
// round trip runs on the layer only.
TEST_F(CaptureHooked, RunLengthCaptureDecodesToTheSamePixels) {
    HGLOBAL dib = DibFromDdb(bitmap_, BI_RLE8, 8, NULL, DIB_RGB_COLORS);
    ASSERT_NE(dib, nullptr);
    const BITMAPINFOHEADER *h = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
    EXPECT_EQ(h->biCompression, static_cast<DWORD>(BI_RLE8));
    EXPECT_EQ(h->biClrUsed, 256u);
    EXPECT_GT(h->biSizeImage, 0u);
    EXPECT_LT(h->biSizeImage, 1000u);
    EXPECT_GE(GlobalSize(dib), 40 + 1024 + h->biSizeImage);
    // The platform decodes it back; captured again uncompressed, the pixels are the source's.
    HBITMAP decoded = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    ASSERT_NE(decoded, nullptr);
    HGLOBAL plain = DibFromDdb(decoded, BI_RGB, 24, NULL, DIB_RGB_COLORS);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dibtest::Colours(plain), dibtest::Colours(source_));
    GlobalFree(plain);
    DeleteObject(decoded);
    GlobalFree(dib);
}

TEST_F(CaptureHooked, OwnPaletteIsRealisedThenThePreviousPutBack) {
    const uint8_t table[] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::vector<uint8_t> bytes(40);
    BITMAPINFOHEADER h{40, 1, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    std::memcpy(bytes.data(), &h, 40);
    bytes.insert(bytes.end(), table, table + 8);
    HPALETTE palette = PaletteFromDib(reinterpret_cast<const BITMAPINFOHEADER *>(bytes.data()));
    ASSERT_NE(palette, nullptr);
    winlayer::ClearCallLog();
    HGLOBAL dib = DibFromDdb(bitmap_, BI_RGB, 8, palette, DIB_RGB_COLORS);
    ASSERT_NE(dib, nullptr);
    std::vector<std::string> selects = Calls("SelectPalette(");
    ASSERT_EQ(selects.size(), 2u);
    // A fresh memory DC holds the stock palette: that is the one put back.
    EXPECT_EQ(Number(Args(selects[0])[1]), dibtest::HandleNumber(palette));
    EXPECT_EQ(Number(Args(selects[1])[1]), dibtest::HandleNumber(GetStockObject(DEFAULT_PALETTE)));
    EXPECT_EQ(Number(Args(selects[0])[2]), FALSE);
    EXPECT_EQ(Number(Args(selects[1])[2]), FALSE);
    EXPECT_EQ(Calls("RealizePalette(").size(), 1u);
    EXPECT_EQ(Calls("DeleteDC(").size(), 1u);
    GlobalFree(dib);
    DeleteObject(palette);
}

TEST_F(CaptureHooked, EveryAllocationFailingGivesNullAndReleasesAll) {
    // The device context, the first block, its growth, and the scan lines read from the
    // bitmap (twice for a compressed capture, whose length is queried first).
    const struct {
        DWORD compression;
        unsigned allocations;
    } cases[] = {{BI_RGB, 4}, {BI_RLE8, 5}};
    for (const auto &[compression, allocations] : cases) {
        unsigned made = dibtest::SweepAllocations([&] {
            HGLOBAL dib = DibFromDdb(bitmap_, compression, 8, NULL, DIB_RGB_COLORS);
            if (dib == NULL) return false;
            GlobalFree(dib);
            return true;
        });
        EXPECT_EQ(made, allocations);
    }
}

TEST_F(CaptureHooked, EveryFailingCallGivesNullAndReleasesAll) {
    struct Case {
        const char *function;
        unsigned nth;
        bool dcMade;
    };
    const Case cases[] = {{"GetObjectA", 1, false}, {"CreateCompatibleDC", 1, false}, {"GlobalLock", 1, true},
                          {"GlobalLock", 2, true},  {"GetDIBits", 1, true},           {"GetDIBits", 2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.nth));
        dibtest::LiveCounts before = dibtest::Live();
        winlayer::ClearCallLog();
        winlayer::FailCall(c.function, c.nth);
        EXPECT_EQ(DibFromDdb(bitmap_, BI_RGB, 8, NULL, DIB_RGB_COLORS), nullptr);
        winlayer::ClearCallFailures();
        EXPECT_EQ(dibtest::Live(), before);
        EXPECT_EQ(Calls("SelectPalette(").size(), c.dcMade ? 2u : 0u);
        EXPECT_EQ(Calls("DeleteDC(").size(), c.dcMade ? 1u : 0u);
    }
}

// The bits land after the table of the first answer: a second answer that counts the
// colours otherwise is refused, one that counts them the same way (explicitly) is not.
TEST_F(CaptureHooked, ASecondAnswerCountingOtherwiseIsRefused) {
    const struct {
        DWORD reported;
        bool captured;
    } cases[] = {{16, false}, {255, false}, {256, true}, {0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reported);
        const size_t blocks = winlayer::LiveHandles(winlayer::HandleKind::GlobalBlock);
        winlayer::EditDIBitsAnswer(2, [&](BITMAPINFOHEADER *h) { h->biClrUsed = c.reported; });
        HGLOBAL dib = DibFromDdb(bitmap_, BI_RGB, 8, NULL, DIB_RGB_COLORS);
        EXPECT_EQ(dib != NULL, c.captured);
        if (dib != NULL) {
            EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER *>(GlobalLock(dib))->biClrUsed, 256u);
            GlobalFree(dib);
        }
        EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::GlobalBlock), blocks);
        EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext), 0u);
    }
}

TEST_F(CaptureHooked, NullBitmapTouchesNothing) {
    EXPECT_EQ(DibFromDdb(NULL, BI_RGB, 8, NULL, DIB_RGB_COLORS), nullptr);
    EXPECT_TRUE(winlayer::CallLog().empty());
}

}  // namespace
