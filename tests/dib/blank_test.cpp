// Blank packed DIBs: the size of the block, the header and the default colour table,
// and the requests that have no sensible block.
#include "dib.h"
#include "dc_fixture.h"

#include <gtest/gtest.h>

namespace {

// The default colours as 0x00RRGGBB.
const uint32_t kDefault[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                               0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct Blank {
    int bitCount;
    LONG width, height;
    SIZE_T size;
    DWORD colours;
};

void PrintTo(const Blank &c, std::ostream *os) {
    *os << "NewDib(" << c.bitCount << ", " << c.width << ", " << c.height << ")";
}

class NewDibLayout : public testing::TestWithParam<Blank> {};

TEST_P(NewDibLayout, SizeHeaderAndTable) {
    Blank c = GetParam();
    HGLOBAL dib = NewDib(c.bitCount, c.width, c.height);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(GlobalSize(dib), c.size);
    const uint8_t *block = static_cast<const uint8_t *>(GlobalLock(dib));
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof(h));
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, c.colours);
    EXPECT_EQ(h.biClrImportant, 0u);
    for (DWORD i = 0; i < c.colours; ++i) {
        const uint8_t *quad = block + 40 + 4 * i;
        uint32_t expected = c.bitCount == 1 ? (i ? 0xFFFFFF : 0) : kDefault[i % 16];
        ASSERT_EQ((uint32_t(quad[2]) << 16) | (quad[1] << 8) | quad[0], expected) << i;
        ASSERT_EQ(quad[3], 0) << i;
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewDibLayout,
                         testing::Values(Blank{8, 10, 10, 1184, 256}, Blank{1, 33, 2, 64, 2}, Blank{4, 3, 2, 112, 16},
                                         Blank{24, 1, 1, 44, 0}, Blank{16, 3, 3, 40 + 8 * 3, 0},
                                         Blank{32, 2, 5, 40 + 8 * 5, 0}),
                         [](const testing::TestParamInfo<Blank> &info) {
                             return "Bits" + std::to_string(info.param.bitCount);
                         });

TEST(NewDib, EightBitTableRepeatsTheSixteenColours) {
    HGLOBAL dib = NewDib(8, 10, 10);
    ASSERT_NE(dib, nullptr);
    const uint8_t *table = static_cast<const uint8_t *>(GlobalLock(dib)) + 40;
    EXPECT_EQ(table[4 * 16 + 2] | table[4 * 16 + 1] | table[4 * 16], 0);        // 16: black
    EXPECT_EQ(table[4 * 33 + 2], 0x80);                                         // 33: dark red
    EXPECT_EQ(table[4 * 255] & table[4 * 255 + 1] & table[4 * 255 + 2], 0xFF);  // 255: white
    GlobalUnlock(dib);
    GlobalFree(dib);
}

TEST(NewDib, RefusesRequestsWithoutASensibleBlock) {
    struct Request {
        int bitCount;
        LONG width, height;
    };
    const Request refused[] = {{0, 4, 4},
                               {2, 4, 4},
                               {3, 4, 4},
                               {64, 4, 4},
                               {-8, 4, 4},
                               {8, 0, 4},
                               {8, 4, 0},
                               {8, -4, 4},
                               {8, 4, -4},
                               {24, 0x7FFFFFFF, 1},
                               {32, 0x10000, 0x10000},
                               {8, 0x40000000, 4},
                               {1, 0x7FFFFFFF, 0x7FFFFFFF}};
    for (const Request &r : refused)
        EXPECT_EQ(NewDib(r.bitCount, r.width, r.height), nullptr) << r.bitCount << " " << r.width << " " << r.height;
}

TEST(NewDib, DrawsAsItsTableSays) {
    // A 4-bit blank whose bits are filled by hand shows the default colours on a device.
    HGLOBAL dib = NewDib(4, 16, 1);
    ASSERT_NE(dib, nullptr);
    uint8_t *bits = static_cast<uint8_t *>(GlobalLock(dib)) + 40 + 64;
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<uint8_t>((2 * i) << 4 | (2 * i + 1));
    GlobalUnlock(dib);
    dibtest::Canvas canvas(16, 1);
    ASSERT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, 16, 1, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(canvas.Pixel(x, 0), kDefault[x]) << x;
    GlobalFree(dib);
}

}  // namespace
