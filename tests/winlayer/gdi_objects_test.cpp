// GDI objects and device contexts: stock objects, lifetimes and live counts, SelectObject
// and DeleteObject rules, GetObjectA descriptions, device caps and single pixels.
// Expected values for the display come from Wine on a 24-bit X screen.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <climits>
#include <cstring>

#include "gdi32/gdi_private.h"

namespace {

class GdiObjects : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

BITMAP DescribeBitmap(HGDIOBJ bitmap) {
    BITMAP info;
    std::memset(&info, 0xCD, sizeof info);
    EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    return info;
}

TEST_F(GdiObjects, StockObjectsHaveTheirKindsAndSurviveDeleteObject) {
    struct Case {
        int index;
        DWORD type;
    } cases[] = {{WHITE_BRUSH, OBJ_BRUSH},  {LTGRAY_BRUSH, OBJ_BRUSH}, {GRAY_BRUSH, OBJ_BRUSH},
                 {DKGRAY_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH},  {NULL_BRUSH, OBJ_BRUSH},
                 {WHITE_PEN, OBJ_PEN},      {BLACK_PEN, OBJ_PEN},      {DEFAULT_PALETTE, OBJ_PAL}};
    for (const Case &c : cases) {
        HGDIOBJ stock = GetStockObject(c.index);
        ASSERT_NE(stock, nullptr) << c.index;
        EXPECT_EQ(GetStockObject(c.index), stock);
        EXPECT_EQ(GetObjectType(stock), c.type) << c.index;
        EXPECT_TRUE(DeleteObject(stock)) << c.index;
        EXPECT_EQ(GetObjectType(stock), c.type) << "stock object " << c.index << " was deleted";
    }
    for (int unknown : {-1, 9, 14, 16}) EXPECT_EQ(GetStockObject(unknown), nullptr) << unknown;
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Brush), 0u);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Palette), 0u);

    COLORREF color = 1;
    EXPECT_TRUE(winlayer::gdi::BrushColor(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), &color));
    EXPECT_EQ(color, RGB(0, 0, 0));
    EXPECT_TRUE(winlayer::gdi::BrushColor(static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), &color));
    EXPECT_EQ(color, RGB(192, 192, 192));
    EXPECT_FALSE(winlayer::gdi::BrushColor(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), &color));
}

TEST_F(GdiObjects, SolidBrushLivesUntilDeleted) {
    HBRUSH brush = CreateSolidBrush(0x00FFA86C);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Brush), 1u);
    COLORREF color = 0;
    EXPECT_TRUE(winlayer::gdi::BrushColor(brush, &color));
    EXPECT_EQ(color, 0x00FFA86Cu);

    LOGBRUSH info{};
    EXPECT_EQ(GetObjectA(brush, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(info.lbColor, 0x00FFA86Cu);

    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Brush), 0u);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(winlayer::gdi::BrushColor(brush, &color));
    EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST_F(GdiObjects, CreationFailsOnAnAllocationFault) {
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 1024, 768}});
    LOGPALETTE description{0x300, 1, {{1, 2, 3, 0}}};
    struct Case {
        const char *name;
        HGDIOBJ (*create)(HDC, const LOGPALETTE *);
    } cases[] = {
        {"CreateSolidBrush", [](HDC, const LOGPALETTE *) -> HGDIOBJ { return CreateSolidBrush(0); }},
        {"CreateCompatibleDC", [](HDC, const LOGPALETTE *) -> HGDIOBJ { return CreateCompatibleDC(nullptr); }},
        {"CreateBitmap", [](HDC, const LOGPALETTE *) -> HGDIOBJ { return CreateBitmap(4, 4, 1, 1, nullptr); }},
        {"CreateCompatibleBitmap",
         [](HDC dc, const LOGPALETTE *) -> HGDIOBJ { return CreateCompatibleBitmap(dc, 4, 4); }},
        {"CreatePalette", [](HDC, const LOGPALETTE *d) -> HGDIOBJ { return CreatePalette(d); }},
    };
    for (const Case &c : cases) {
        winlayer::FailAllocation(1);
        SetLastError(0);
        EXPECT_EQ(c.create(screen, &description), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << c.name;
        HGDIOBJ made = c.create(screen, &description);
        EXPECT_NE(made, nullptr) << c.name << " after the fault";
        if (GetObjectType(made) == OBJ_MEMDC)
            DeleteDC(static_cast<HDC>(made));
        else
            DeleteObject(made);
    }
    winlayer::gdi::DeleteScreenDC(screen);
    for (auto kind : {winlayer::HandleKind::Brush, winlayer::HandleKind::Bitmap, winlayer::HandleKind::Palette,
                      winlayer::HandleKind::DeviceContext}) {
        EXPECT_EQ(winlayer::LiveHandles(kind), 0u);
    }
}

TEST_F(GdiObjects, MemoryDcStartsWithTheStockMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext), 1u);
    HGDIOBJ stock = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP info = DescribeBitmap(stock);
    EXPECT_EQ(info.bmType, 0);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmWidthBytes, 2);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmBits, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u) << "the stock bitmap is not counted";

    // Any DC serves as the reference; a handle that is no DC does not.
    HDC second = CreateCompatibleDC(dc);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(CreateCompatibleDC(static_cast<HDC>(GetStockObject(WHITE_BRUSH))), nullptr);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext), 0u);
    EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_BITMAP));
}

TEST_F(GdiObjects, CreateCompatibleDcCanBeMadeToFail) {
    winlayer::FailCall("CreateCompatibleDC", 1);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(dc, nullptr);
    DeleteDC(dc);
}

TEST_F(GdiObjects, BitmapIsSelectedIntoOneMemoryDcAtATime) {
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ stock = GetCurrentObject(first, OBJ_BITMAP);

    EXPECT_EQ(SelectObject(first, bitmap), stock);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "already held by another DC";
    EXPECT_EQ(SelectObject(first, bitmap), bitmap) << "selecting it again into its own DC is fine";
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap is not deleted";
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_EQ(SelectObject(second, bitmap), stock);
    EXPECT_EQ(SelectObject(first, stock), stock) << "the stock bitmap may sit in several DCs";

    // Deleting the DC lets the bitmap go.
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_EQ(SelectObject(first, bitmap), stock);
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u);
}

TEST_F(GdiObjects, SelectObjectRefusesWhatADcCannotHold) {
    HDC memory = CreateCompatibleDC(nullptr);
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 10, 10}});
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    HBITMAP deep24 = CreateBitmap(2, 2, 1, 24, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));

    EXPECT_EQ(SelectObject(screen, bitmap), nullptr) << "only memory DCs hold bitmaps";
    EXPECT_EQ(SelectObject(memory, deep24), nullptr) << "not the DC's format";
    EXPECT_EQ(SelectObject(memory, GetStockObject(DEFAULT_PALETTE)), nullptr) << "palettes go through SelectPalette";
    EXPECT_EQ(SelectObject(memory, screen), nullptr);
    EXPECT_EQ(SelectObject(nullptr, brush), nullptr);
    EXPECT_EQ(SelectObject(memory, nullptr), nullptr);

    EXPECT_EQ(SelectObject(screen, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteObject(brush)) << "a selected brush is not deleted";
    EXPECT_EQ(SelectObject(screen, GetStockObject(BLACK_BRUSH)), brush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(SelectObject(memory, GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));

    winlayer::gdi::DeleteScreenDC(screen);
    DeleteDC(memory);
    DeleteObject(bitmap);
    DeleteObject(deep24);
}

TEST_F(GdiObjects, GetObjectDescribesBitmapsWithDeviceRowWidths) {
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 1024, 768}});
    HDC mono_dc = CreateCompatibleDC(nullptr);
    HDC colour_dc = CreateCompatibleDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 3, 3);
    SelectObject(colour_dc, colour);
    struct Case {
        HBITMAP bitmap;
        LONG width, height, width_bytes;
        WORD bits_pixel;
    } cases[] = {
        {CreateCompatibleBitmap(screen, 16, 4), 16, 4, 64, 32},  // as Wine reports it
        {CreateCompatibleBitmap(screen, 17, 5), 17, 5, 68, 32},
        {CreateBitmap(17, 5, 1, 1, nullptr), 17, 5, 4, 1},  // 17 bits in two 16-bit words
        {CreateBitmap(16, 2, 1, 1, nullptr), 16, 2, 2, 1},
        {CreateBitmap(3, 2, 1, 24, nullptr), 3, 2, 10, 24},       // 9 bytes padded to 10
        {CreateCompatibleBitmap(mono_dc, 9, 2), 9, 2, 2, 1},      // the DC holds a monochrome bitmap
        {CreateCompatibleBitmap(colour_dc, 9, 2), 9, 2, 36, 32},  // the DC holds a colour bitmap
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.bitmap, nullptr);
        BITMAP info = DescribeBitmap(c.bitmap);
        EXPECT_EQ(info.bmType, 0);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_EQ(info.bmWidthBytes, c.width_bytes) << c.width << " x " << c.bits_pixel;
        EXPECT_EQ(info.bmPlanes, 1);
        EXPECT_EQ(info.bmBitsPixel, c.bits_pixel);
        EXPECT_EQ(info.bmBits, nullptr);
        EXPECT_TRUE(DeleteObject(c.bitmap));
    }

    // The 32-bit platform's BITMAP is 24 bytes: that much is a whole description.
    BITMAP info{};
    EXPECT_EQ(GetObjectA(colour, 24, &info), 24);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(GetObjectA(colour, 23, &info), 0);
    EXPECT_EQ(GetObjectA(colour, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(GetObjectA(nullptr, sizeof info, &info), 0);

    winlayer::FailCall("GetObjectA", 1);
    EXPECT_EQ(GetObjectA(colour, sizeof info, &info), 0);
    winlayer::gdi::DeleteScreenDC(screen);
    DeleteDC(mono_dc);
    DeleteDC(colour_dc);
    DeleteObject(colour);
}

TEST_F(GdiObjects, EmptyOrInvalidBitmapSizes) {
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 1024, 768}});
    HBITMAP stock = static_cast<HBITMAP>(winlayer::gdi::StockBitmap());
    EXPECT_EQ(CreateBitmap(0, 5, 1, 1, nullptr), stock);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 5, 0), stock);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u);
    // A negative extent makes the bitmap of its magnitude, as Wine does (the differential's
    // cbmpsize pairs); INT_MIN has none.
    HBITMAP negative = CreateBitmap(-3, 5, 1, 1, nullptr);
    ASSERT_NE(negative, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(negative, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 5);
    DeleteObject(negative);
    EXPECT_EQ(CreateBitmap(INT_MIN, 5, 1, 1, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 2, 1, nullptr), nullptr) << "planes other than 1";
    EXPECT_EQ(CreateBitmap(4, 4, 1, 33, nullptr), nullptr) << "no depth above 32 bits";
    EXPECT_EQ(CreateBitmap(1 << 16, 1 << 16, 1, 32, nullptr), nullptr) << "too large";
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
    winlayer::gdi::DeleteScreenDC(screen);
}

// Any bit count up to 32 makes a bitmap of the next depth one can have, 0 one of 4 bits;
// only bitmaps of 1 and 32 bits go into a DC, the others are refused with
// ERROR_INVALID_HANDLE (probes/create_bitmap.txt).
TEST_F(GdiObjects, CreateBitmapTakesEveryBitCountUpTo32) {
    const struct {
        UINT asked;
        WORD depth;
    } cases[] = {{0, 4},   {1, 1},   {2, 4},   {3, 4},   {4, 4},   {5, 8},   {7, 8},   {8, 8},  {9, 16},
                 {15, 16}, {16, 16}, {17, 24}, {23, 24}, {24, 24}, {25, 32}, {31, 32}, {32, 32}};
    HDC dc = CreateCompatibleDC(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        HBITMAP bitmap = CreateBitmap(6, 3, 1, c.asked, nullptr);
        ASSERT_NE(bitmap, nullptr);
        BITMAP info = DescribeBitmap(bitmap);
        EXPECT_EQ(info.bmBitsPixel, c.depth);
        EXPECT_EQ(info.bmWidthBytes, (6 * c.depth + 15) / 16 * 2);
        EXPECT_EQ(info.bmPlanes, 1);
        SetLastError(0);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        if (c.depth == 1 || c.depth == 32) {
            EXPECT_NE(previous, nullptr);
            SelectObject(dc, previous);
        } else {
            EXPECT_EQ(previous, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        }
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    for (UINT asked : {33u, 48u, 0xFFFFFFFFu}) {
        SetLastError(0);
        EXPECT_EQ(CreateBitmap(4, 1, 1, asked, nullptr), nullptr) << asked;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(CreateBitmap(4, 1, 2, 4, nullptr), nullptr) << "two planes of 4 bits";
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u);
    DeleteDC(dc);
}

TEST_F(GdiObjects, CreateBitmapReadsDeviceRowsTopFirst) {
    // 1 bpp, 10 x 2: each row one 16-bit word, top row first, leftmost pixel in the high bit.
    const uint8_t mono_bits[] = {0b10100000, 0b01000000, 0b01000000, 0b00000000};
    HBITMAP mono = CreateBitmap(10, 2, 1, 1, mono_bits);
    // 32 bpp, 2 x 1, bytes blue, green, red, unused.
    const uint8_t colour_bits[] = {0x30, 0x20, 0x10, 0, 0x03, 0x02, 0x01, 0};
    HBITMAP colour = CreateBitmap(2, 1, 1, 32, colour_bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(dc, mono);
    const COLORREF W = RGB(255, 255, 255), B = RGB(0, 0, 0);
    const COLORREF top[10] = {W, B, W, B, B, B, B, B, B, W};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixel(dc, x, 0), top[x]) << x;
    EXPECT_EQ(GetPixel(dc, 0, 1), B);
    EXPECT_EQ(GetPixel(dc, 1, 1), W);
    SelectObject(dc, colour);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x01, 0x02, 0x03));
    SelectObject(dc, stock);
    DeleteDC(dc);
    DeleteObject(mono);
    DeleteObject(colour);
}

TEST_F(GdiObjects, DeviceCapsAreThoseOfATrueColourDisplay) {
    HDC screen = winlayer::gdi::CreateScreenDC(POINT{0, 0}, {RECT{0, 0, 1024, 768}});
    HDC memory = CreateCompatibleDC(nullptr);
    struct Case {
        int index, value;
    } cases[] = {{BITSPIXEL, 32},
                 {PLANES, 1},
                 {RASTERCAPS, 0xBE99},
                 {SIZEPALETTE, 0},
                 {NUMCOLORS, -1},
                 {COLORRES, 24},
                 {HORZRES, winlayer::ScreenWidth()},
                 {VERTRES, winlayer::ScreenHeight()}};
    for (HDC dc : {screen, memory}) {
        for (const Case &c : cases) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    }
    winlayer::gdi::DeleteScreenDC(screen);
    DeleteDC(memory);
}

TEST_F(GdiObjects, MonochromeBitmapsHoldOnlyBlackAndWhite) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(dc, 4, 1);
    SelectObject(dc, mono);
    struct Case {
        COLORREF written, stored;
    } cases[] = {{RGB(255, 255, 255), RGB(255, 255, 255)},
                 {RGB(255, 0, 0), RGB(0, 0, 0)},
                 {RGB(254, 255, 255), RGB(255, 255, 255)},
                 {RGB(0x80, 0x80, 0x80), RGB(255, 255, 255)},
                 {RGB(0x7F, 0x80, 0x80), RGB(255, 255, 255)},
                 {RGB(0x7F, 0x7F, 0x80), RGB(0, 0, 0)},
                 {RGB(0, 0, 0), RGB(0, 0, 0)}};
    // A pixel set on a 1-bit bitmap is the nearer of black and white, its channels
    // summing to more than 382 for white (tests/wine/probes/layer_answers.txt).

    for (const Case &c : cases) {
        EXPECT_EQ(SetPixel(dc, 1, 0, c.written), c.stored);
        EXPECT_EQ(GetPixel(dc, 1, 0), c.stored);
    }
    // Outside the bitmap nothing is set, and the answer is the colour it would have set,
    // as Wine answers (the differential's pixel pairs).
    EXPECT_EQ(SetPixel(dc, 4, 0, RGB(0x90, 0x90, 0x90)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(dc, 4, 0, RGB(0x70, 0x70, 0x70)), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    DeleteDC(dc);
    DeleteObject(mono);
}

TEST_F(GdiObjects, ScreenDcDrawsAtItsOriginInsideItsClip) {
    winlayer::SetScreenSize(64, 48);
    HDC dc = winlayer::gdi::CreateScreenDC(POINT{10, 5}, {RECT{10, 5, 20, 15}, RECT{30, 5, 32, 6}});
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext), 1u) << "a DC not given back is a leak";
    EXPECT_EQ(SetPixel(dc, 2, 3, RGB(0x11, 0x22, 0x33)), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(winlayer::ScreenPixel(12, 8), 0x112233u);
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(SetPixel(dc, 20, 0, RGB(1, 1, 1)), RGB(1, 1, 1)) << "the second clip rectangle";
    EXPECT_EQ(winlayer::ScreenPixel(30, 5), 0x010101u);
    EXPECT_EQ(SetPixel(dc, 12, 3, RGB(1, 1, 1)), CLR_INVALID) << "outside the clip";
    EXPECT_EQ(winlayer::ScreenPixel(22, 8), 0u);
    EXPECT_EQ(SetPixel(dc, -11, 0, RGB(1, 1, 1)), CLR_INVALID) << "off the screen";

    winlayer::gdi::SetScreenDCGeometry(dc, POINT{0, 0}, {RECT{0, 0, 64, 48}});
    EXPECT_EQ(GetPixel(dc, 12, 8), RGB(0x11, 0x22, 0x33));
    EXPECT_FALSE(DeleteDC(dc)) << "given back through user32, not deleted";
    winlayer::gdi::DeleteScreenDC(dc);
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext), 0u);
}

TEST_F(GdiObjects, ResetDeletesEverythingButStockObjects) {
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, CreateBitmap(2, 2, 1, 1, nullptr));
    CreateSolidBrush(0);
    LOGPALETTE description{0x300, 1, {{1, 2, 3, 0}}};
    CreatePalette(&description);
    winlayer::Reset();
    for (auto kind : {winlayer::HandleKind::Brush, winlayer::HandleKind::Bitmap, winlayer::HandleKind::Palette,
                      winlayer::HandleKind::DeviceContext}) {
        EXPECT_EQ(winlayer::LiveHandles(kind), 0u);
    }
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), black);
    EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_BRUSH));
}

TEST_F(GdiObjects, CallsAreRecorded) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(16754796);
    winlayer::ClearCallLog();
    SelectObject(dc, brush);
    DeleteDC(dc);
    const auto &log = winlayer::CallLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "SelectObject(" + winlayer::FormatHandle(dc) + ", " + winlayer::FormatHandle(brush) + ")");
    EXPECT_EQ(log[1].rfind("DeleteDC(0x", 0), 0u);
}

}  // namespace
