// CreateDIBitmap and SetDIBits: the bitmap's depth follows the DC as Wine's does, RLE
// pictures decode with skipped pixels black on a new bitmap and untouched on an
// existing one, bad headers fail with ERROR_INVALID_PARAMETER, and every bit count
// GetDIBits writes (RLE included) comes back through CreateDIBitmap unchanged.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <cstring>
#include <vector>

#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"

#include "canvas_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A DIB as one buffer: header, 256-entry colour table, then the bits.
struct Dib {
    // The colour table must follow the header with no gap, because Info() passes this struct off
    // as a BITMAPINFO, which declares just one colour entry. Tests also overwrite colors with WORD
    // palette indices or bitfield masks, both of which belong at this same spot behind the 40-byte
    // header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    Bytes bits;

    // Fields not set here stay zero, so biClrUsed starts at 0, meaning the full table for the bit
    // count. Tests that need an odd header build a plain one first and then patch info.
    Dib(LONG w, LONG h, WORD bit_count, DWORD compression, Bytes data) : bits(std::move(data)) {
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = w;
        info.header.biHeight = h;
        info.header.biPlanes = 1;
        info.header.biBitCount = bit_count;
        info.header.biCompression = compression;
        // The length of a compressed stream can't be worked out from width and height, so RLE
        // headers have to state it. The size is read from bits because data has already been moved
        // from.
        if (compression == BI_RLE8 || compression == BI_RLE4) info.header.biSizeImage = static_cast<DWORD>(bits.size());
        // The probes' table: entry i = RGB(0x10 + i, 0xA0 + i, 0x40 + 3i).
        for (int i = 0; i < 256; ++i)
            info.colors[i] =
                RGBQUAD{static_cast<BYTE>(0x40 + 3 * i), static_cast<BYTE>(0xA0 + i), static_cast<BYTE>(0x10 + i), 0};
    }
    // The pointer refers into this object, so later changes to the header or table are seen by the
    // next call, and it must not outlive the Dib.
    const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(&info); }
};

// Inverts the probes' table by searching it. Entry 1, for example, is 0x11A143. Blue wraps from
// entry 64 on, but red takes 256 different values over the table, so no two entries share a colour
// and the first match is the sole one.
int ProbeIndex(uint32_t rgb) {
    for (int i = 0; i < 256; ++i)
        if (rgb == ((((0x10u + i) & 0xFF) << 16) | (((0xA0u + i) & 0xFF) << 8) | ((0x40u + 3 * i) & 0xFF))) return i;
    return -1;
}

// The tests judge a bitmap by reading it back: Pixels fetches it through GetDIBits, and Rows turns
// that result into indices that can be compared with the numbers in the encoded streams.
class GdiDibCreate : public ScreenTest {
protected:
    // The bitmap's pixels (0x00RRGGBB) through GetDIBits at 32 bits, top row first.
    std::vector<uint32_t> Pixels(HBITMAP bitmap, int w, int h) {
        // A BITMAPINFO has colour data directly behind its header, so the three DWORDs keep that
        // space inside the struct although a BI_RGB query passes no masks.
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } query{};
        // The negative height asks for top-down rows. At 32 bits a row needs no padding, so pixel
        // (x, y) is simply px[y * w + x].
        query.header = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // The filler has a non-zero top byte, so a pixel the call failed to write can't be
        // mistaken for black or for any other 0x00RRGGBB colour.
        std::vector<uint32_t> px(static_cast<size_t>(w * h), 0xEEEEEEEE);
        // EXPECT rather than ASSERT, since gtest's fatal assertions can't be used in a function
        // that returns a value.
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, h, px.data(), reinterpret_cast<BITMAPINFO *>(&query), DIB_RGB_COLORS),
                  h);
        return px;
    }

    // DIB rows as probe-table indices, bottom row first as Wine's probes print them;
    // -1 for black, -2 for white.
    std::vector<std::vector<int>> Rows(HBITMAP bitmap, int w, int h) {
        const std::vector<uint32_t> px = Pixels(bitmap, w, h);
        std::vector<std::vector<int>> rows;
        for (int y = h - 1; y >= 0; --y) {
            std::vector<int> row;
            for (int x = 0; x < w; ++x) {
                const uint32_t p = px[static_cast<size_t>(y * w + x)];
                // Black and white can be tested first without hiding a table entry: red is 0 only
                // at entry 240, whose green is 0x90, and 0xFF only at entry 239, whose green is
                // 0x8F.
                row.push_back(p == 0 ? -1 : p == 0xFFFFFF ? -2 : ProbeIndex(p));
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// Pads head with rest_value up to width: RowOf({9, 9, 9}, -1) is three 9s and thirteen -1s. A head
// longer than width would be cut off.
std::vector<int> RowOf(std::initializer_list<int> head, int rest_value, int width = 16) {
    std::vector<int> row(head);
    row.resize(static_cast<size_t>(width), rest_value);
    return row;
}

// Row 0 is a run of four 1s, an absolute run of five (2 to 6) with a pad byte to keep it
// word-aligned, then seven 7s, 16 pixels in all. 0, 0 ends a line. The next rows hold sixteen 8s,
// three 9s and two 10s, and 0, 1 ends the bitmap. The last two rows stop early on purpose, to
// leave pixels skipped.
const Bytes kRle8 = {4, 1, 0, 5, 2, 3, 4, 5, 6, 0, 7, 7, 0, 0, 16, 8, 0, 0, 3, 9, 0, 0, 2, 10, 0, 1};

TEST_F(GdiDibCreate, Rle8OnTheScreenGivesA32BitBitmapWithSkippedPixelsBlack) {
    const Dib dib(16, 4, 8, BI_RLE8, kRle8);
    HBITMAP bitmap = CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 4);
    // 16 pixels of 4 bytes each.
    EXPECT_EQ(bm.bmWidthBytes, 64);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmPlanes, 1);
    // A device-dependent bitmap exposes no bits pointer, unlike a DIB section.
    EXPECT_EQ(bm.bmBits, nullptr);
    // The stream never reaches the ends of the last two rows, so their -1s show what a new bitmap
    // holds where nothing was decoded.
    EXPECT_EQ(Rows(bitmap, 16, 4), (std::vector<std::vector<int>>{{1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7},
                                                                  RowOf({}, 8),
                                                                  RowOf({9, 9, 9}, -1),
                                                                  RowOf({10, 10}, -1)}));
    // The last logged call is the GetDIBits made inside Rows, so this check has to come straight
    // after it. rfind with position 0 tests for a prefix.
    EXPECT_EQ(winlayer::CallLog().back().rfind("GetDIBits(", 0), 0u);
    DeleteObject(bitmap);
}

TEST_F(GdiDibCreate, Rle4WithAbsoluteRunsAndDelta) {
    // Each RLE4 run alternates two nibbles: 5, 0x12 gives 1 2 1 2 1. The absolute run 0, 3 reads 3
    // 4 5 from two bytes, which needs no extra padding. In the third row 3, 0x9A ends at x = 3,
    // then the delta 0, 2, 2, 1 moves two right and one up to x = 5 of the fourth row, where 0xBC
    // puts 11 and 12.
    const Dib rle4(16, 4, 4, BI_RLE4,
                   {5, 0x12, 0, 3, 0x34, 0x50, 8, 0x67, 0, 0, 16, 0x88, 0, 0, 3, 0x9A, 0, 2, 2, 1, 2, 0xBC, 0, 1});
    HBITMAP bitmap = CreateDIBitmap(screen, &rle4.info.header, CBM_INIT, rle4.bits.data(), rle4.Info(), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Rows(bitmap, 16, 4), (std::vector<std::vector<int>>{{1, 2, 1, 2, 1, 3, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7},
                                                                  RowOf({}, 8),
                                                                  RowOf({9, 10, 9}, -1),
                                                                  RowOf({-1, -1, -1, -1, -1, 11, 12}, -1)}));
    DeleteObject(bitmap);
}

TEST_F(GdiDibCreate, ShortColourTableServesTheIndicesItHolds) {
    Dib dib(16, 4, 8, BI_RLE8, {4, 1, 2, 4, 1, 7, 0, 1});
    // Indices 0 to 4 remain valid. The buffer still holds a colour for index 7 (0x17A755), so a
    // black pixel proves that biClrUsed sets the limit and not the memory behind it.
    dib.info.header.biClrUsed = 5;
    HBITMAP bitmap = CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Rows(bitmap, 16, 4)[0], RowOf({1, 1, 1, 1, 4, 4, -1}, -1)) << "index 7 lies past the table: black";
    DeleteObject(bitmap);
}

// A DIB without width or height gives the 1 x 1 monochrome bitmap of
// CreateCompatibleBitmap(hdc, 0, 0), whatever else its header says; a negative width
// is still refused (probes/no_width.txt). The layer sets error 87 where Wine sets none.
TEST_F(GdiDibCreate, NoWidthOrHeightGivesTheZeroSizeBitmap) {
    // The reference handle. The cases below compare handles, not just properties, so each must
    // return this very object.
    HBITMAP zero = CreateCompatibleBitmap(screen, 0, 0);
    ASSERT_NE(zero, nullptr);
    struct Odd {
        const char *what;
        LONG w, h;
        WORD bits;
        DWORD compression;
    };
    const Odd cases[] = {
        {"0 x 1", 0, 1, 24, BI_RGB},
        {"2 x 0", 2, 0, 24, BI_RGB},
        {"0 x 603717634, an unknown compression", 0, 0x23FC0002, 24, 0x02000000},
        {"0 x 1 at 7 bits", 0, 1, 7, BI_RGB},
        {"-2 x 0", -2, 0, 24, BI_RGB},
    };
    for (const Odd &c : cases) {
        // Starts from a valid 4 x 1 picture with enough bits, then spoils the header fields, so
        // the size of the buffer plays no part in the result.
        Dib dib(4, 1, 24, BI_RGB, Bytes(16, 0x5A));
        dib.info.header.biWidth = c.w;
        dib.info.header.biHeight = c.h;
        dib.info.header.biBitCount = c.bits;
        dib.info.header.biCompression = c.compression;
        // The answer must be the same whether or not the caller asks for the bits to be decoded.
        for (DWORD init : {DWORD{0}, DWORD{CBM_INIT}}) {
            HBITMAP bitmap =
                CreateDIBitmap(screen, &dib.info.header, init, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
            EXPECT_EQ(bitmap, zero) << c.what;
            BITMAP b{};
            ASSERT_TRUE(GetObjectA(bitmap, sizeof b, &b)) << c.what;
            // One comparison covers width, height and depth: the product of the three is 1 only if
            // each of them is 1, given that sizes are positive.
            EXPECT_EQ(b.bmWidth * b.bmHeight * b.bmBitsPixel, 1) << c.what;
        }
    }
    // Keeps its height of 1, in contrast to the -2 x 0 case above: a zero height wins over a
    // negative width, but a negative width alone is refused.
    Dib negative(4, 1, 24, BI_RGB, Bytes(16, 0));
    negative.info.header.biWidth = -2;
    EXPECT_EQ(
        CreateDIBitmap(screen, &negative.info.header, CBM_INIT, negative.bits.data(), negative.Info(), DIB_RGB_COLORS),
        nullptr);
    // Nothing in this test deletes a bitmap, so a freshly made one would be counted here.
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u) << "the zero-size bitmap is a stock one";
}

TEST_F(GdiDibCreate, RefusesWhatWineRefuses) {
    struct Case {
        const char *what;
        Dib dib;
        DWORD init;
    };
    Dib no_size(16, 4, 8, BI_RLE8, kRle8);
    // Undoes the size the constructor filled in for RLE.
    no_size.info.header.biSizeImage = 0;
    // RLE streams are defined for bottom-up pictures only, so a negative height can't go with
    // them.
    Dib top_down(16, -4, 8, BI_RLE8, kRle8);
    Dib two_bits(4, 4, 2, BI_RGB, Bytes(16, 0));
    // Valid in every respect, so the refusals that use it can come only from the extra init flag
    // or from the unknown usage value.
    Dib fine(4, 4, 8, BI_RGB, Bytes(16, 0));
    const Case cases[] = {
        {"RLE8 with biSizeImage 0", no_size, CBM_INIT},
        {"top-down RLE8", top_down, CBM_INIT},
        {"2 bits per pixel", two_bits, CBM_INIT},
        {"a flag besides CBM_INIT", fine, CBM_INIT | 2},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that an error code left by the previous one can't satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(CreateDIBitmap(screen, &c.dib.info.header, c.init, c.dib.bits.data(), c.dib.Info(), DIB_RGB_COLORS),
                  nullptr)
            << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
    }
    EXPECT_EQ(CreateDIBitmap(screen, nullptr, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateDIBitmap(screen, &fine.info.header, CBM_INIT, fine.bits.data(), fine.Info(), 2), nullptr)
        << "usage 2";
    // A refused call must not leave a half-made bitmap behind.
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u);
}

// An image larger than any surface the layer makes is refused before anything is
// decoded, by CreateDIBitmap and by StretchDIBits alike (found by fuzzing: a 100 M-pixel
// wide RLE4 header took minutes to stretch).
TEST_F(GdiDibCreate, ImagesBeyondTheLargestSurfaceAreRefused) {
    const std::vector<uint8_t> stream = {0, 1};  // end of bitmap at once
    // 0x06000000 is 100,663,296 pixels wide. The stream itself ends at once, so only the
    // dimensions can be the reason for refusal.
    Dib huge(0x06000000, 2, 4, BI_RLE4, stream);
    EXPECT_EQ(CreateDIBitmap(screen, &huge.info.header, CBM_INIT, huge.bits.data(), huge.Info(), DIB_RGB_COLORS),
              nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(dc, target);
    // The destination is a mere 8 x 8; it is the source picture that exceeds the limit, and 0 scan
    // lines is the failure result.
    EXPECT_EQ(
        StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 0x06000000, 2, huge.bits.data(), huge.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
    // The target must be out of the DC before it is deleted, as a selected bitmap can't be.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

TEST_F(GdiDibCreate, FailedAllocationLeavesNothingBehind) {
    const Dib dib(16, 4, 8, BI_RLE8, kRle8);
    // Armed after the Dib has made its own allocations, so that the failure meets CreateDIBitmap.
    winlayer::FailAllocation(1);
    SetLastError(0);
    EXPECT_EQ(CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(winlayer::LiveHandles(winlayer::HandleKind::Bitmap), 0u);
}

TEST_F(GdiDibCreate, DepthFollowsTheDeviceContext) {
    const Dib dib(16, 4, 8, BI_RLE8, kRle8);
    // Uses one and the same picture for each DC, so a difference in depth can come only from the
    // DC. bm is a copy, hence still readable after the bitmap is deleted.
    auto depth = [&](HDC dc) {
        HBITMAP bitmap = CreateDIBitmap(dc, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
        BITMAP bm{};
        GetObjectA(bitmap, sizeof bm, &bm);
        DeleteObject(bitmap);
        return std::make_pair(bm.bmBitsPixel, bm.bmWidthBytes);
    };
    // At one bit per pixel, 16 pixels fill 2 bytes; at 32 bits the same row takes the 64 bytes
    // expected further down.
    EXPECT_EQ(depth(nullptr), std::make_pair(WORD{1}, LONG{2})) << "no DC: monochrome, as Wine";
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_EQ(depth(memory), std::make_pair(WORD{1}, LONG{2})) << "memory DC with its stock monochrome bitmap";
    HBITMAP colour = CreateCompatibleBitmap(screen, 2, 2);
    // Selecting a colour bitmap changes the answer for the same memory DC, so depth goes by the
    // bitmap currently selected and not by how the DC was made.
    HGDIOBJ stock = SelectObject(memory, colour);
    EXPECT_EQ(depth(memory), std::make_pair(WORD{32}, LONG{64}));
    SelectObject(memory, stock);
    DeleteObject(colour);
    DeleteDC(memory);
}

TEST_F(GdiDibCreate, MonochromeBitmapKeepsTheNearerOfBlackAndWhite) {
    Dib dib(4, 1, 8, BI_RGB, {0, 1, 2, 3});
    dib.info.colors[0] = RGBQUAD{0x10, 0x10, 0x10, 0};
    dib.info.colors[1] = RGBQUAD{0xF0, 0xF0, 0xF0, 0};
    dib.info.colors[2] = RGBQUAD{0x00, 0x00, 0xFF, 0};  // pure red is nearer black
    dib.info.colors[3] = RGBQUAD{0xFF, 0xFF, 0x00, 0};  // cyan is nearer white
    // A null DC gives the monochrome bitmap this test needs. The channel sums are 48, 720, 255 and
    // 510 against a midpoint of 384, hence black, white, black, white.
    HBITMAP bitmap = CreateDIBitmap(nullptr, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Pixels(bitmap, 4, 1), (std::vector<uint32_t>{0, 0xFFFFFF, 0, 0xFFFFFF}));
    DeleteObject(bitmap);
}

TEST_F(GdiDibCreate, PalColorsIndexThePaletteSelectedIntoTheDc) {
    // LOGPALETTE declares a single entry, so the other two follow it in memory to make up the
    // count of 3.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[2];
    } description{{0x300, 3, {{0x11, 0x22, 0x33, 0}}}, {{0x44, 0x55, 0x66, 0}, {0x77, 0x88, 0x99, 0}}};
    HPALETTE palette = CreatePalette(&description.head);
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    Dib dib(3, 1, 8, BI_RGB, {0, 1, 2, 0});
    dib.info.header.biClrUsed = 3;
    // With DIB_PAL_COLORS the table is an array of WORD indices into the DC's palette instead of
    // RGBQUADs. Pixel 0 reads table slot 0, which names palette entry 2, 0x778899; pixels 1 and 2
    // lead to entries 0 and 1.
    const WORD indices[3] = {2, 0, 1};
    std::memcpy(dib.info.colors, indices, sizeof indices);
    HBITMAP bitmap = CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_PAL_COLORS);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Pixels(bitmap, 3, 1), (std::vector<uint32_t>{0x778899, 0x112233, 0x445566}));
    // The palette has to leave the DC before it can be deleted.
    SelectPalette(screen, previous, FALSE);
    DeleteObject(bitmap);
    DeleteObject(palette);
}

// Indices past the realised palette's end, as Wine drew, decoded and set them
// (probes/pal_colors.txt; 8 x 1 DIBs of pixels 0..7, the 1-bit ones 0 1 0 1 ...): they
// wrap modulo the palette's length, or the table's when that is shorter. Where the
// palette is longer than the table, Wine takes an index inside the palette modulo the
// table's length too (16 of the 20 default entries with a 16-entry table is entry 0
// there); the layer keeps the entry the index names, as the documentation has it, and
// the cases say so where the answers part.
TEST_F(GdiDibCreate, PalColorsPastThePaletteWrapInEveryDecoder) {
    // A case picks its palette by position in this array; the empty list stands for the stock
    // palette, which has 20 entries.
    const std::vector<uint32_t> palettes[] = {{0xFF0000, 0x00FF00, 0x0000FF},
                                              {0x000000, 0xFF0000, 0xFFFFFF, 0x00FF00, 0x0000FF},
                                              {0xFFFFFF, 0x000000},
                                              {0x123456},
                                              {}};  // the default palette
    // Example with 3 entries: 7 % 3 = 1 is green and 255 % 3 = 0 is red. With the default palette
    // and a 16-entry table, 20 lies past the palette and becomes 20 % 16 = 4, 0x000080. Index 16
    // lies inside the palette, so Wine's 16 % 16 = 0 gives black while the layer keeps entry 16,
    // 0x0000FF; such pixels are listed in layer. A used of 0, or one above what the depth can
    // address, means the full 2, 16 or 256 entries.
    const struct {
        int palette;
        WORD bits;
        DWORD used;
        std::vector<WORD> table;
        std::vector<uint32_t> wine;
        std::vector<std::pair<int, uint32_t>> layer;  // pixels where the layer keeps the index's own entry
    } cases[] = {
        {0,
         8,
         8,
         {0, 1, 2, 3, 4, 7, 255, 65535},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000},
         {}},
        {1,
         8,
         8,
         {0, 1, 2, 3, 4, 7, 255, 65535},
         {0x000000, 0xFF0000, 0xFFFFFF, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x000000},
         {}},
        {2,
         8,
         8,
         {0, 1, 2, 3, 4, 7, 255, 65535},
         {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x000000},
         {}},
        {3,
         8,
         8,
         {0, 1, 2, 3, 4, 7, 255, 65535},
         {0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456},
         {}},
        {4,
         8,
         8,
         {0, 1, 2, 3, 4, 7, 255, 65535},
         {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0},
         {}},
        {4,
         8,
         16,
         {255, 65535, 20, 21, 39, 40, 15, 16},
         {0xFFFF00, 0xFFFF00, 0x000080, 0x800080, 0xC0C0C0, 0xC0DCC0, 0xFFFF00, 0x000000},
         {{7, 0x0000FF}}},
        {4,
         8,
         256,
         {255, 65535, 20, 21, 39, 40, 15, 16},
         {0xFFFF00, 0xFFFF00, 0x000000, 0x800000, 0xFFFFFF, 0x000000, 0xFFFF00, 0x0000FF},
         {}},
        {4,
         8,
         0,
         {255, 65535, 20, 21, 39, 40, 15, 16},
         {0xFFFF00, 0xFFFF00, 0x000000, 0x800000, 0xFFFFFF, 0x000000, 0xFFFF00, 0x0000FF},
         {}},
        {4,
         4,
         0,
         {255, 65535, 20, 21, 39, 40, 15, 16},
         {0xFFFF00, 0xFFFF00, 0x000080, 0x800080, 0xC0C0C0, 0xC0DCC0, 0xFFFF00, 0x000000},
         {{7, 0x0000FF}}},
        {4,
         4,
         300,
         {255, 65535, 20, 21, 39, 40, 15, 16},
         {0xFFFF00, 0xFFFF00, 0x000080, 0x800080, 0xC0C0C0, 0xC0DCC0, 0xFFFF00, 0x000000},
         {{7, 0x0000FF}}},
        {4,
         4,
         12,
         {255, 65535, 20, 21, 39, 40, 15, 16},
         {0x808000, 0x808000, 0xC0DCC0, 0xA6CAF0, 0x808000, 0x000080, 0x808000, 0x000080},
         {{6, 0xFFFF00}, {7, 0x0000FF}}},
        {0,
         4,
         0,
         {255, 65535, 20, 21, 39, 40, 15, 16},
         {0xFF0000, 0xFF0000, 0x0000FF, 0xFF0000, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00},
         {}},
        {0, 1, 0, {3, 0}, {0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000}, {}},
        {4,
         1,
         0,
         {3, 0},
         {0x800000, 0x000000, 0x800000, 0x000000, 0x800000, 0x000000, 0x800000, 0x000000},
         {{0, 0x808000}, {2, 0x808000}, {4, 0x808000}, {6, 0x808000}}},
        {0,
         1,
         0,
         {2, 4},
         {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000},
         {{0, 0x0000FF}, {2, 0x0000FF}, {4, 0x0000FF}, {6, 0x0000FF}}},
        {4,
         1,
         0,
         {2, 4},
         {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000},
         {{0, 0x008000},
          {1, 0x000080},
          {2, 0x008000},
          {3, 0x000080},
          {4, 0x008000},
          {5, 0x000080},
          {6, 0x008000},
          {7, 0x000080}}},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    // Made from the screen so that it has full colour; the memory DC's own monochrome bitmap would
    // lose the colours being compared. It also gives CreateDIBitmap its depth, so it stays
    // selected for the whole loop.
    HBITMAP canvas = CreateCompatibleBitmap(screen, 8, 1);
    HGDIOBJ stock = SelectObject(dc, canvas);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "palette " << c.palette << ", " << c.bits << " bits, biClrUsed " << c.used);
        HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
        if (!palettes[c.palette].empty()) {
            // Builds a LOGPALETTE by hand for a length known only at run time: 4 bytes for version
            // and count, then 4 bytes per entry.
            std::vector<uint8_t> description(4 + 4 * palettes[c.palette].size());
            const WORD head[2] = {0x300, static_cast<WORD>(palettes[c.palette].size())};
            std::memcpy(description.data(), head, 4);
            for (size_t i = 0; i < palettes[c.palette].size(); ++i) {
                const uint32_t rgb = palettes[c.palette][i];
                const PALETTEENTRY e{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb),
                                     0};
                std::memcpy(description.data() + 4 + 4 * i, &e, 4);
            }
            palette = CreatePalette(reinterpret_cast<const LOGPALETTE *>(description.data()));
        }
        HPALETTE previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        // Four bytes hold a padded row of 8 pixels at 1 or 4 bits; at 8 bits the row needs eight
        // and is replaced.
        Bytes pixels(4, 0);
        if (c.bits == 8) pixels = {0, 1, 2, 3, 4, 5, 6, 7};
        if (c.bits == 4) pixels = {0x01, 0x23, 0x45, 0x67};
        // 0x55 is 01010101, and the highest bit is the leftmost pixel, so the row reads 0 1 0 1
        // and so on.
        if (c.bits == 1) pixels[0] = 0x55;
        Dib dib(8, 1, c.bits, BI_RGB, pixels);
        dib.info.header.biClrUsed = c.used;
        // Removes the constructor's RGB colours, which would otherwise be read as WORD indices in
        // the slots behind the case's own table.
        std::memset(dib.info.colors, 0, sizeof dib.info.colors);
        std::memcpy(dib.info.colors, c.table.data(), 2 * c.table.size());
        std::vector<uint32_t> expected = c.wine;
        // Begins with Wine's row and replaces just the pixels where the layer answers differently.
        for (const auto &[x, rgb] : c.layer) expected[static_cast<size_t>(x)] = rgb;

        // The same DIB goes through three separate entry points, which must agree. The copy covers
        // all eight canvas pixels, so nothing from the previous case remains.
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 1, 0, 0, 8, 1, dib.bits.data(), dib.Info(), DIB_PAL_COLORS, SRCCOPY), 1);
        EXPECT_EQ(Pixels(canvas, 8, 1), expected) << "StretchDIBits";
        HBITMAP made = CreateDIBitmap(dc, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_PAL_COLORS);
        EXPECT_EQ(Pixels(made, 8, 1), expected) << "CreateDIBitmap";
        HBITMAP set = CreateCompatibleBitmap(screen, 8, 1);
        EXPECT_EQ(SetDIBits(dc, set, 0, 1, dib.bits.data(), dib.Info(), DIB_PAL_COLORS), 1);
        EXPECT_EQ(Pixels(set, 8, 1), expected) << "SetDIBits";
        DeleteObject(made);
        DeleteObject(set);
        SelectPalette(dc, previous, FALSE);
        // The default palette comes here too, and later cases fetch it again with GetStockObject,
        // so deleting a stock object must leave it usable.
        DeleteObject(palette);
    }
    SelectObject(dc, stock);
    DeleteObject(canvas);
    DeleteDC(dc);
}

TEST_F(GdiDibCreate, SetDIBitsLeavesPixelsTheStreamSkips) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 4);
    // Fills the surface with white directly. White reads as -2 in Rows, which keeps an untouched
    // pixel apart from one that was set to black.
    winlayer::gdi::LookupBitmap(bitmap)->surface.Resize(16, 4, 0xFFFFFF);
    // Four 1s and an end of line, then the delta 0, 2, 2, 1 goes from the start of row 1 to x = 2
    // in row 2, where three 2s follow. Row 1, row 3 and the rest of the other two are never
    // addressed.
    const Dib dib(16, 4, 8, BI_RLE8, {4, 1, 0, 0, 0, 2, 2, 1, 3, 2, 0, 1});
    EXPECT_EQ(SetDIBits(screen, bitmap, 0, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 4);
    EXPECT_EQ(Rows(bitmap, 16, 4),
              (std::vector<std::vector<int>>{RowOf({1, 1, 1, 1}, -2), RowOf({-2, -2, -2, -2, -2, -2, -2, -2}, -2),
                                             RowOf({-2, -2, 2, 2, 2}, -2), RowOf({}, -2)}));
    DeleteObject(bitmap);
}

TEST_F(GdiDibCreate, SetDIBitsWritesTheScanLinesItIsGiven) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 4);
    winlayer::gdi::LookupBitmap(bitmap)->surface.Resize(2, 4, 0xFFFFFF);
    // Scan lines 1 and 2 of a bottom-up 2 x 4 DIB: the bits hold just those two rows.
    const Dib dib(2, 4, 8, BI_RGB, {5, 5, 0, 0, 6, 6, 0, 0});
    EXPECT_EQ(SetDIBits(screen, bitmap, 1, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(Rows(bitmap, 2, 4), (std::vector<std::vector<int>>{{-2, -2}, {5, 5}, {6, 6}, {-2, -2}}));
    // Valid scan lines are 0 to 3, so starting at 4 leaves none to copy.
    EXPECT_EQ(SetDIBits(screen, bitmap, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 0) << "past the top";
    DeleteObject(bitmap);
}

// A bitmap of VGA colours, read out at each bit count and built again from the result.
TEST_F(GdiDibCreate, EveryGetDIBitsFormRoundTripsThroughCreateDIBitmap) {
    // A width of 9 forces row padding at every uncompressed depth below 32 bits; at 8 bits, for
    // instance, 9 bytes grow to 12.
    const int w = 9, h = 3;
    std::vector<uint32_t> source(static_cast<size_t>(w * h));
    // Every VGA colour is also in the 8-bit system table, so only 1 and 16 bits lose detail.
    for (size_t i = 0; i < source.size(); ++i) source[i] = winlayer::gdi::VgaTable16()[(i * 5 + i / w) % 16];
    HBITMAP original = CreateCompatibleBitmap(screen, w, h);
    // Writes the pixels straight into the surface, so the source is exact and owes nothing to the
    // functions under test.
    winlayer::gdi::LookupBitmap(original)->surface.pixels.assign(source.begin(), source.end());

    struct Form {
        WORD bits;
        DWORD compression;
    };
    for (const Form form : {Form{1, BI_RGB}, Form{4, BI_RGB}, Form{8, BI_RGB}, Form{16, BI_RGB}, Form{24, BI_RGB},
                            Form{32, BI_RGB}, Form{8, BI_RLE8}, Form{4, BI_RLE4}}) {
        Dib dib(w, h, form.bits, form.compression, {});
        // With no bits pointer the call only completes the header. It has to come first, since it
        // supplies the buffer size, which for RLE depends on the picture.
        ASSERT_EQ(GetDIBits(screen, original, 0, h, nullptr, reinterpret_cast<BITMAPINFO *>(&dib.info), DIB_RGB_COLORS),
                  1);
        const DWORD size = dib.info.header.biSizeImage;
        ASSERT_GT(size, 0u);
        // The eight extra bytes are a guard: if any of them changes from 0xCD, the second call
        // wrote more than it had announced.
        dib.bits.assign(size + 8, 0xCD);
        ASSERT_EQ(GetDIBits(screen, original, 0, h, dib.bits.data(), reinterpret_cast<BITMAPINFO *>(&dib.info),
                            DIB_RGB_COLORS),
                  h)
            << form.bits << " bits, compression " << form.compression;
        EXPECT_EQ(dib.info.header.biSizeImage, size);
        for (size_t i = size; i < dib.bits.size(); ++i) EXPECT_EQ(dib.bits[i], 0xCD) << "written past biSizeImage";
        // Reuses the header and colour table as GetDIBits left them, so the round trip tests those
        // along with the bits.
        HBITMAP copy = CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
        ASSERT_NE(copy, nullptr);
        const std::vector<uint32_t> back = Pixels(copy, w, h);
        for (size_t i = 0; i < source.size(); ++i) {
            uint32_t want = source[i];
            // At 1 bit the expected colour depends on the sum of the channels, with 384 as the
            // lowest white: 0x808080 is just white, and pure red with 255 is black.
            if (form.bits == 1) want = (want >> 16) + ((want >> 8) & 0xFF) + (want & 0xFF) >= 3 * 0x80 ? 0xFFFFFF : 0;
            if (form.bits == 16) {
                want = 0;
                for (int shift : {16, 8, 0}) {
                    // Each channel keeps its top 5 bits, and the upper three of those are repeated
                    // below to reach 8 bits again: 0x80 becomes 16 and returns as 0x84, while 0xFF
                    // returns as 0xFF.
                    const uint32_t v = ((source[i] >> shift) & 0xFF) >> 3;
                    want |= ((v << 3) | (v >> 2)) << shift;
                }
            }
            ASSERT_EQ(back[i], want) << form.bits << " bits, compression " << form.compression << ", pixel " << i;
        }
        DeleteObject(copy);
    }
    DeleteObject(original);
}

}  // namespace

// Wine keeps the fourth byte of 32-bit pixels in the 0x00RRGGBB layout, whatever the
// header says of alpha, and gives 0 for any other layout (probes/headers.c).
TEST_F(GdiDibCreate, ThirtyTwoBitPixelsKeepTheirFourthByteOnlyInTheNativeLayout) {
    struct Case {
        const char *what;
        DWORD compression;
        DWORD masks[3];
        uint32_t expected;
    };
    // The four bytes form the little-endian value 0x80B08044. With red and blue swapped, red is
    // 0x44 and blue 0xB0, and the fourth byte is dropped. With 10-bit channels, red is 11, green
    // 32 and blue 68; shifting each right by 2 gives 0x02, 0x08 and 0x11.
    const Case cases[] = {
        {"BI_RGB", BI_RGB, {0, 0, 0}, 0x80B08044},
        {"bitfields, native masks", BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, 0x80B08044},
        {"bitfields, blue and red swapped", BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, 0x004480B0},
        {"bitfields, 10-10-10", BI_BITFIELDS, {0x3FF00000, 0xFFC00, 0x3FF}, 0x00020811},
    };
    for (const Case &c : cases) {
        Dib dib(1, 1, 32, c.compression, {0x44, 0x80, 0xB0, 0x80});
        // For BI_BITFIELDS the three masks occupy the start of the colour table. The BI_RGB case
        // copies zeros there, and its format takes no masks.
        std::memcpy(dib.info.colors, c.masks, sizeof c.masks);
        HBITMAP bitmap =
            CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
        ASSERT_NE(bitmap, nullptr) << c.what;
        // Read back at 32 bits with a filler of 0xCD, so a fourth byte of 0 must have been written
        // by the call.
        Dib back(1, 1, 32, BI_RGB, Bytes(4, 0xCD));
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 1, back.bits.data(), reinterpret_cast<BITMAPINFO *>(&back.info),
                            DIB_RGB_COLORS),
                  1);
        uint32_t pixel;
        std::memcpy(&pixel, back.bits.data(), 4);
        EXPECT_EQ(pixel, c.expected) << c.what;
        DeleteObject(bitmap);
    }
}

// Wine makes no device bitmap of bitfields with an empty mask, though StretchDIBits
// draws them (probes/headers.txt: "no blue", "no masks", "565 no green").
TEST_F(GdiDibCreate, BitfieldsWithAnEmptyMaskMakeNoBitmap) {
    // One empty mask is enough for a refusal, at 16 as well as at 32 bits.
    const struct {
        WORD bits;
        DWORD masks[3];
    } cases[] = {{32, {0xFF0000, 0xFF00, 0}}, {32, {0, 0, 0}}, {16, {0xF800, 0, 0x001F}}};
    for (const auto &c : cases) {
        // Four bytes suffice for both depths, as a single 16-bit pixel is padded to a full DWORD.
        Dib dib(1, 1, c.bits, BI_BITFIELDS, {0x44, 0x80, 0xB0, 0x80});
        std::memcpy(dib.info.colors, c.masks, sizeof c.masks);
        SetLastError(0);
        EXPECT_EQ(CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
                  nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}
