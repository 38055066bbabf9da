// The packed-DIB core on any Win32 platform: header blocks read from memory images,
// the program's own picture loaded from its resource, device bitmaps made from packed
// DIBs, and the byte copier.
#include "file_fixture.h"
#include "dc_fixture.h"
#include "dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

namespace {

using bmp::Block;

// What a header block must look like after reading one image.
struct HeaderCase {
    std::string name;
    bmp::Image image;
    std::vector<uint8_t> header_bytes;  // non-empty: stored instead of the 40-byte header
    SIZE_T block_size;
    DWORD bits_offset;
    DWORD biSize;
    DWORD biClrUsed;
    DWORD biSizeImage;
};

bmp::Image WithTable(bmp::Image image, size_t entries) {
    image.table = bmp::Table(entries);
    return image;
}

bmp::Image Picture(bool file_header) {
    bmp::Image image = WithTable(bmp::Info(192, 560, 8, BI_RLE8), 256);
    image.info.biSizeImage = 48880;
    image.info.biClrUsed = 256;
    image.fileHeader = file_header;
    return image;
}

std::vector<HeaderCase> HeaderCases() {
    std::vector<HeaderCase> cases;
    cases.push_back({"picture layout", Picture(true), {}, 1064, 1078, 40, 256, 48880});
    cases.push_back({"no file header", Picture(false), {}, 1064, 1064, 40, 256, 48880});
    bmp::Image zero_offset = Picture(true);
    zero_offset.offBits = 0;
    zero_offset.gap = {9, 9, 9, 9};  // ignored: the bits follow the table when bfOffBits is 0
    cases.push_back({"bfOffBits 0", zero_offset, {}, 1064, 14 + 40 + 1024, 40, 256, 48880});
    bmp::Image gapped = Picture(true);
    gapped.gap.assign(10, 0);
    cases.push_back({"bfOffBits past a gap", gapped, {}, 1064, 1088, 40, 256, 48880});

    bmp::Image core8 = bmp::Info(192, 560, 8);
    core8.fileHeader = false;
    for (int i = 0; i < 256; ++i)
        core8.table.insert(core8.table.end(), {uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i)});
    cases.push_back(
        {"core header, 8 bits", core8, bmp::CoreHeader(192, 560, 8), 40 + 1024, 12 + 768, 40, 256, 192 * 560});
    bmp::Image core24 = bmp::Info(3, 2, 24);
    core24.fileHeader = false;
    cases.push_back({"core header, 24 bits", core24, bmp::CoreHeader(3, 2, 24), 40, 12, 40, 0, 24});
    bmp::Image core4 = bmp::Info(5, 5, 4);
    core4.table.assign(48, 7);
    cases.push_back(
        {"core header, 4 bits, file header", core4, bmp::CoreHeader(5, 5, 4), 40 + 64, 14 + 12 + 48, 40, 16, 20});

    bmp::Image used16 = WithTable(bmp::Info(3, 1, 24), 16);
    used16.info.biClrUsed = 16;
    cases.push_back({"24 bits with a 16-entry table", used16, {}, 40 + 64, 14 + 40 + 64, 40, 16, 12});
    cases.push_back({"0 bits: one colour", WithTable(bmp::Info(1, 1, 0), 1), {}, 44, 14 + 44, 40, 1, 0});

    for (DWORD size : {108u, 124u}) {
        bmp::Image longer = WithTable(bmp::Info(2, 2, 8), 256);
        longer.info.biSize = size;
        longer.extraHeader = bmp::Pattern(size - 40);
        cases.push_back(
            {"header of " + std::to_string(size) + " bytes", longer, {}, size + 1024, 14 + size + 1024, size, 256, 8});
    }

    cases.push_back({"default size, 8 bits", WithTable(bmp::Info(192, 560, 8), 256), {}, 1064, 1078, 40, 256, 107520});
    cases.push_back({"default size, 1 bit", WithTable(bmp::Info(1, 1, 1), 2), {}, 48, 14 + 48, 40, 2, 4});
    cases.push_back({"default size, 24 bits", bmp::Info(3, 1, 24), {}, 40, 54, 40, 0, 12});
    cases.push_back({"negative height takes its absolute value", bmp::Info(3, -2, 24), {}, 40, 54, 40, 0, 24});
    return cases;
}

TEST(ReadDibHeaderFromMemory, NormalisesEveryHeaderForm) {
    for (const HeaderCase &c : HeaderCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = bmp::Bytes(c.image, c.header_bytes.empty() ? nullptr : &c.header_bytes);
        bytes.resize(bytes.size() + 64);  // room for the bits the header claims
        Block block(ReadDibHeaderFromMemory(bytes.data()));
        ASSERT_NE(block.handle, nullptr);
        EXPECT_EQ(GlobalSize(block.handle), c.block_size);
        EXPECT_EQ(g_dibBitsOffset, c.bits_offset);
        const BITMAPINFOHEADER *h = block.header();
        EXPECT_EQ(h->biSize, c.biSize);
        EXPECT_EQ(h->biClrUsed, c.biClrUsed);
        EXPECT_EQ(h->biSizeImage, c.biSizeImage);
        EXPECT_EQ(h->biWidth, c.image.info.biWidth);
        EXPECT_EQ(h->biHeight, c.image.info.biHeight);
    }
}

TEST(ReadDibHeaderFromMemory, WidensACoreHeaderAndItsTriples) {
    bmp::Image image = bmp::Info(0, 0, 0);
    image.fileHeader = false;
    image.table = {1, 2, 3, 4, 5, 6};  // two RGBTRIPLEs
    std::vector<uint8_t> core = bmp::CoreHeader(0xFFFF, 0x8000, 1);
    std::vector<uint8_t> bytes = bmp::Bytes(image, &core);
    bytes.resize(bytes.size() + 64);  // the memory reader takes 40 header bytes whatever the size
    Block block(ReadDibHeaderFromMemory(bytes.data()));
    ASSERT_NE(block.handle, nullptr);
    const BITMAPINFOHEADER *h = block.header();
    // Core sizes are unsigned 16-bit: never negative, rows always bottom-up.
    EXPECT_EQ(h->biWidth, 0xFFFF);
    EXPECT_EQ(h->biHeight, 0x8000);
    EXPECT_EQ(h->biBitCount, 1);
    EXPECT_EQ(h->biCompression, DWORD(BI_RGB));
    EXPECT_EQ(h->biClrUsed, 2u);
    EXPECT_EQ(h->biClrImportant, 2u);
    EXPECT_EQ(h->biXPelsPerMeter, 0);
    EXPECT_EQ(h->biSizeImage, 8192u * 0x8000u);
    std::vector<uint8_t> table(block.data() + 40, block.data() + 48);
    EXPECT_EQ(table, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST(ReadDibHeaderFromMemory, CopiesLongerHeadersAndTablesByteForByte) {
    bmp::Image image = WithTable(bmp::Info(2, 2, 4), 16);
    image.info.biSize = 124;
    image.extraHeader = bmp::Pattern(84, 3);
    std::vector<uint8_t> bytes = bmp::Bytes(image);
    Block block(ReadDibHeaderFromMemory(bytes.data()));
    ASSERT_NE(block.handle, nullptr);
    std::vector<uint8_t> stored(bytes.begin() + 14, bytes.begin() + 14 + 124 + 64);
    std::vector<uint8_t> held(block.data(), block.data() + 124 + 64);
    // Only the defaults differ: biSizeImage (offset 20) and biClrUsed (offset 32).
    for (size_t i : {20, 21, 22, 23, 32, 33, 34, 35}) held[i] = stored[i];
    EXPECT_EQ(held, stored);
}

TEST(ReadDibHeaderFromMemory, KeepsTheMasksOfABitfieldsHeader) {
    for (WORD bits : {16, 32}) {
        SCOPED_TRACE(bits);
        bmp::Image image = bmp::Info(4, 4, bits, BI_BITFIELDS);
        image.masks = bits == 16 ? bmp::Bytes32({0xF800, 0x07E0, 0x001F}) : bmp::Bytes32({0xFF0000, 0xFF00, 0xFF});
        image.gap.assign(6, 0xEE);
        std::vector<uint8_t> bytes = bmp::Bytes(image);
        Block block(ReadDibHeaderFromMemory(bytes.data()));
        ASSERT_NE(block.handle, nullptr);
        const BITMAPV4HEADER *v4 = reinterpret_cast<const BITMAPV4HEADER *>(block.data());
        EXPECT_EQ(v4->bV4Size, 108u);
        EXPECT_EQ(v4->bV4V4Compression, DWORD(BI_BITFIELDS));
        EXPECT_EQ(v4->bV4ClrUsed, 0u);
        EXPECT_EQ(v4->bV4RedMask, bits == 16 ? 0xF800u : 0xFF0000u);
        EXPECT_EQ(v4->bV4GreenMask, bits == 16 ? 0x07E0u : 0xFF00u);
        EXPECT_EQ(v4->bV4BlueMask, bits == 16 ? 0x001Fu : 0xFFu);
        EXPECT_EQ(v4->bV4AlphaMask, 0u);
        EXPECT_EQ(v4->bV4CSType, DWORD(0x73524742));  // LCS_sRGB, "sRGB"
        EXPECT_EQ(GlobalSize(block.handle), SIZE_T(108));
        EXPECT_EQ(g_dibBitsOffset, 14u + 40 + 12 + 6);  // still bfOffBits
    }
}

TEST(ReadDibHeaderFromMemory, RefusesHeadersItCannotHold) {
    struct Refused {
        std::string name;
        DWORD biSize;
        DWORD clrUsed;
        LONG width;
        LONG height;
        WORD bits;
    };
    const Refused cases[] = {
        {"header size 0", 0, 0, 1, 1, 8},
        {"header size 11", 11, 0, 1, 1, 8},
        {"header size 13", 13, 0, 1, 1, 8},
        {"header size 39", 39, 0, 1, 1, 8},
        {"colour count beyond 16 bits", 40, 65536, 1, 1, 8},
        {"image size beyond 32 bits", 40, 0, 0x7FFFFFFF, 0x7FFFFFFF, 32},
        {"row beyond 32 bits", 40, 0, 0x7FFFFFFF, 1, 64},
    };
    g_dibBitsOffset = 12345;
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.name);
        bmp::Image image = bmp::Info(c.width, c.height, c.bits);
        image.info.biSize = c.biSize;
        image.info.biClrUsed = c.clrUsed;
        std::vector<uint8_t> bytes = bmp::Bytes(image);
        bytes.resize(bytes.size() + 2048);
        EXPECT_EQ(ReadDibHeaderFromMemory(bytes.data()), nullptr);
        EXPECT_EQ(g_dibBitsOffset, 12345u);  // a failed read leaves it alone
    }
    EXPECT_EQ(ReadDibHeaderFromMemory(nullptr), nullptr);
}

// The program's own picture, from its own resource set.
TEST(LoadDibResource, LoadsTheGreetingPictureWithItsBitsStillCompressed) {
    HMODULE module = GetModuleHandleA(NULL);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
    ASSERT_NE(found, nullptr);
    const uint8_t *image = static_cast<const uint8_t *>(LockResource(LoadResource(module, found)));
    ASSERT_NE(image, nullptr);
    BITMAPINFOHEADER stored;
    memcpy(&stored, image + 14, sizeof(stored));

    Block block(LoadDibResource(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500)));
    ASSERT_NE(block.handle, nullptr);
    EXPECT_EQ(g_dibBitsOffset, 1078u);
    EXPECT_EQ(GlobalSize(block.handle), SIZE_T(40 + 1024 + stored.biSizeImage));
    const BITMAPINFOHEADER *h = block.header();
    EXPECT_EQ(h->biCompression, DWORD(BI_RLE8));
    EXPECT_EQ(h->biWidth, 192);
    EXPECT_EQ(h->biHeight, 560);
    std::vector<uint8_t> expected(image + 14, image + 1078);
    expected.insert(expected.end(), image + 1078, image + 1078 + stored.biSizeImage);
    std::vector<uint8_t> held(block.data(), block.data() + expected.size());
    EXPECT_EQ(held, expected);
}

TEST(LoadDibResource, MissingResourceGivesNull) {
    HMODULE module = GetModuleHandleA(NULL);
    EXPECT_EQ(LoadDibResource(module, MAKEINTRESOURCEA(4242), MAKEINTRESOURCEA(500)), nullptr);
    EXPECT_EQ(LoadDibResource(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(4242)), nullptr);
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF color = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return color;
}

TEST(DdbFromDib, DecodesTheGreetingPicture) {
    HMODULE module = GetModuleHandleA(NULL);
    Block block(LoadDibResource(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500)));
    ASSERT_NE(block.handle, nullptr);
    HBITMAP bitmap = DdbFromDib(block.handle, NULL, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info;
    ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), int(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 192);
    EXPECT_EQ(info.bmHeight, 560);
    EXPECT_GE(info.bmBitsPixel, 24);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(DdbFromDib(NULL, NULL, DIB_RGB_COLORS), nullptr);
}

// A 40-byte BI_BITFIELDS image keeps its masks, so that the colours come out right.
TEST(DdbFromDib, DrawsBitfieldImagesWithTheirMasks) {
    bmp::Image image = bmp::Info(2, 1, 16, BI_BITFIELDS);
    image.masks = bmp::Bytes32({0xF800, 0x07E0, 0x001F});  // 5-6-5
    image.bits = {0x00, 0xF8, 0xE0, 0x07};                 // red, green
    std::vector<uint8_t> bytes = bmp::Bytes(image);
    Block header(ReadDibHeaderFromMemory(bytes.data()));
    ASSERT_NE(header.handle, nullptr);
    PackedDib grown = GlobalReAlloc(header.handle, 108 + 4, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    header.handle = grown;
    uint8_t *block = static_cast<uint8_t *>(GlobalLock(grown));
    memcpy(block + 108, bytes.data() + g_dibBitsOffset, 4);

    HBITMAP bitmap = DdbFromDib(grown, NULL, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(bitmap, 1, 0), RGB(0, 255, 0));
    DeleteObject(bitmap);
}

// The platform reads every row that the header describes: a block whose bits fall short
// of them (a hostile biSizeImage) is refused rather than read past its end.
TEST(DdbFromDib, RefusesABlockShorterThanItsRows) {
    bmp::Image image = bmp::Info(100, 100, 24);
    image.info.biSizeImage = 12;
    image.bits.assign(12, 0);
    std::vector<uint8_t> bytes = bmp::Bytes(image);
    Block header(ReadDibHeaderFromMemory(bytes.data()));
    ASSERT_NE(header.handle, nullptr);
    PackedDib grown = GlobalReAlloc(header.handle, 40 + 12, GMEM_MOVEABLE);
    ASSERT_NE(grown, nullptr);
    header.handle = grown;
    EXPECT_EQ(DdbFromDib(grown, NULL, DIB_RGB_COLORS), nullptr);
}

// A length that wraps past 4 GiB: an RLE8 block of 1,068 bytes (header, 256 entries, a
// 4-byte stream) claiming biSizeImage 0xFFFFFFFF, whose end would wrap to byte 1,063.
// Every call that hands the block on refuses it, as it would any block too short.
TEST(DibBlocks, ALengthThatWrapsPastFourGigabytesIsRefused) {
    std::vector<uint8_t> bytes(40 + 4 * 256 + 4, 0);
    const BITMAPINFOHEADER h{40, 2, 2, 1, 8, BI_RLE8, 0xFFFFFFFF, 0, 0, 256, 0};
    std::memcpy(bytes.data(), &h, sizeof h);
    const uint8_t stream[] = {2, 1, 0, 1};
    std::memcpy(bytes.data() + 40 + 4 * 256, stream, sizeof stream);
    Block dib(dibtest::BlockOf(bytes));
    ASSERT_NE(dib.handle, nullptr);

    EXPECT_EQ(DdbFromDib(dib.handle, NULL, DIB_RGB_COLORS), nullptr);
    dibtest::Canvas canvas(4, 4);
    EXPECT_FALSE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib.handle, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
    EXPECT_EQ(canvas.CountOther(0, 0, 4, 4, 0xFFFFFF), 0);
    const std::string path = bmp::TestFile("wrapped");
    EXPECT_FALSE(SaveDibFile(path.c_str(), dib.handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_TRUE(bmp::ReadFileBytes(path).empty());

    // The same block with its real length draws.
    BITMAPINFOHEADER *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib.handle));
    header->biSizeImage = sizeof stream;
    GlobalUnlock(dib.handle);
    EXPECT_TRUE(DrawDibStretched(canvas.dc(), 0, 0, -1, -1, dib.handle, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
}

// The platform reads the colour table its own way: 2^bits entries when biClrUsed is 0,
// and the three masks of a BI_BITFIELDS header at byte 40. A block that ends before them
// is refused by every call that hands it to the platform.
TEST(DdbFromDib, RefusesABlockShorterThanTheTableThePlatformReads) {
    const struct {
        const char *name;
        BITMAPINFOHEADER header;
        size_t following;  // bytes of the block after the 40-byte header
    } cases[] = {
        {"8 bits, biClrUsed 0, one row of 4 bytes", {40, 4, 1, 1, 8, BI_RGB, 4, 0, 0, 0, 0}, 4},
        {"4 bits, biClrUsed 0, room for 15 entries", {40, 1, 1, 1, 4, BI_RGB, 4, 0, 0, 0, 0}, 60},
        {"40-byte BI_BITFIELDS header without its masks", {40, 1, 1, 1, 32, BI_BITFIELDS, 4, 0, 0, 0, 0}, 4},
        // Found by the fuzzer: the masks at byte 40 run past a block that holds the
        // 41-byte header and its bits.
        {"41-byte BI_BITFIELDS header, masks past the block", {41, 1, 1, 1, 32, BI_BITFIELDS, 4, 0, 0, 0, 0}, 5},
    };
    HDC dc = CreateCompatibleDC(NULL);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackedDib dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + c.following);
        ASSERT_NE(dib, nullptr);
        std::memcpy(GlobalLock(dib), &c.header, 40);
        GlobalUnlock(dib);
        EXPECT_EQ(DdbFromDib(dib, NULL, DIB_RGB_COLORS), nullptr);
        EXPECT_FALSE(DrawDibStretched(dc, 0, 0, -1, -1, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
        GlobalFree(dib);
    }
    DeleteDC(dc);
}

// A non-zero biClrUsed below 2^bits is the number of entries the platform reads: a block
// that holds exactly that many before its bits is whole. The 8-bit 4 x 1 image with 4
// colours (60 bytes, which the platform draws: tests/wine/probes/toolkit_reads.txt) first,
// then sizes, depths, colour counts and pixels from a fixed seed.
TEST(DdbFromDib, ABlockWithTheEntriesBiClrUsedNamesIsWhole) {
    struct Shape {
        LONG width, height;
        WORD bitCount;
        DWORD colors;
    };
    std::mt19937 random(2102);
    std::vector<Shape> shapes = {{4, 1, 8, 4}};
    for (int round = 0; round < 24; ++round) {
        const WORD bitCount = std::array<WORD, 3>{1, 4, 8}[round % 3];
        shapes.push_back({1 + static_cast<LONG>(random() % 37), 1 + static_cast<LONG>(random() % 5), bitCount,
                          1 + static_cast<DWORD>(random() % ((1u << bitCount) - 1))});
    }
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << ", " << shape.bitCount << " bits, "
                                        << shape.colors << " colours");
        const DWORD stride = dibtest::Stride(shape.width, shape.bitCount);
        bmp::Image image = bmp::Info(shape.width, shape.height, shape.bitCount);
        image.info.biClrUsed = shape.colors;
        std::vector<uint32_t> colours(shape.colors);
        for (uint32_t &c : colours) {
            c = static_cast<uint32_t>(random()) & 0xFFFFFF;
            image.table.insert(image.table.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
        }
        image.bits.assign(stride * shape.height, 0);
        std::vector<uint32_t> expected;  // top row first
        for (LONG y = 0; y < shape.height; ++y) {
            uint8_t *row = image.bits.data() + stride * (shape.height - 1 - y);
            for (LONG x = 0; x < shape.width; ++x) {
                const DWORD index = static_cast<DWORD>(random() % shape.colors);
                const DWORD bit = x * shape.bitCount;
                row[bit / 8] |= static_cast<uint8_t>(index << (8 - shape.bitCount - bit % 8));
                expected.push_back(colours[index]);
            }
        }
        const std::vector<uint8_t> bytes = bmp::Bytes(image);
        std::vector<uint8_t> packed(bytes.begin() + sizeof(BITMAPFILEHEADER), bytes.end());
        ASSERT_EQ(packed.size(), 40 + 4 * shape.colors + stride * shape.height);
        PackedDib dib = dibtest::BlockOf(packed);

        HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
        ASSERT_NE(bitmap, nullptr);
        dibtest::Canvas canvas(shape.width + 2, shape.height + 2);
        ASSERT_TRUE(DrawDibStretched(canvas.dc(), 1, 1, -1, -1, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS));
        for (LONG y = 0; y < shape.height; ++y) {
            for (LONG x = 0; x < shape.width; ++x) {
                const uint32_t want = expected[y * shape.width + x];
                ASSERT_EQ(dibtest::Rgb(PixelOf(bitmap, x, y)), want) << x << "," << y;
                ASSERT_EQ(canvas.Pixel(1 + x, 1 + y), want) << x << "," << y;
            }
        }
        DeleteObject(bitmap);
        GlobalFree(dib);
    }
}

TEST(CopyBytes, CopiesExactlyTheCountAndReturnsTheDestination) {
    const std::vector<uint8_t> source = bmp::Pattern(16, 7);
    for (DWORD count = 0; count <= 9; ++count) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> dest(16, 0xAA);
        EXPECT_EQ(CopyBytes(dest.data(), source.data(), count), dest.data());
        for (DWORD i = 0; i < 16; ++i) EXPECT_EQ(dest[i], i < count ? source[i] : 0xAA) << i;
    }
    // Unaligned source and destination.
    std::vector<uint8_t> dest(16, 0);
    CopyBytes(dest.data() + 1, source.data() + 3, 7);
    EXPECT_TRUE(std::equal(source.begin() + 3, source.begin() + 10, dest.begin() + 1));
    EXPECT_EQ(dest[8], 0);
}

}  // namespace
