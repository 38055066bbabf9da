// Hostile images and the result each gets: through a resource (whose length is known),
// through a file (which may be truncated) and on to a device bitmap. Each must end in
// a clear result, never a read or write outside a buffer (the sanitizer build runs this),
// and leave nothing allocated.
#include "bmp_fixture.h"
#include "dib.h"

#include <winlayer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using winlayer::HandleKind;

// Null: refused. Loads: a packed DIB the platform will not decode (nor draw). Decodes: a
// packed DIB that becomes a device bitmap of its size and draws at any zoom.
enum Result { Null, Loads, Decodes };

struct Hostile {
    std::string name;
    std::vector<uint8_t> bytes;
    Result resource;  // LoadDibResource on a resource of exactly these bytes, then decoded
    Result file;      // LoadDibFile on a file of exactly these bytes, then decoded
};

std::vector<uint8_t> Image(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB,
                           void (*edit)(bmp::Image &) = nullptr) {
    bmp::Image image = bmp::Info(width, height, bits, compression);
    if (bits <= 8) image.table = bmp::Table(size_t(1) << bits);
    image.bits = bmp::Pattern(64);
    image.info.biSizeImage = 64;
    if (edit) edit(image);
    return bmp::Bytes(image);
}

std::vector<uint8_t> WithHeaderSize(DWORD size) {
    bmp::Image image = bmp::Info(4, 4, 8);
    image.info.biSize = size;
    image.info.biSizeImage = 16;
    if (size > 40 && size < 4096) image.extraHeader.assign(size - 40, 0);
    image.table = bmp::Table(256);
    image.bits = bmp::Pattern(16);
    return bmp::Bytes(image);
}

std::vector<uint8_t> WithOffBits(DWORD offBits) {
    bmp::Image image = bmp::Info(4, 4, 8);
    image.info.biSizeImage = 16;
    image.table = bmp::Table(256);
    image.bits = bmp::Pattern(16);
    image.offBits = offBits;
    return bmp::Bytes(image);
}

// 4 x 2 pixels of BI_RLE8 whose stream breaks the image's bounds in the given way.
std::vector<uint8_t> Rle8(std::vector<uint8_t> stream) {
    bmp::Image image = bmp::Info(4, 2, 8, BI_RLE8);
    image.table = bmp::Table(256);
    image.info.biSizeImage = static_cast<DWORD>(stream.size());
    image.bits = std::move(stream);
    return bmp::Bytes(image);
}

// A 127 x 64 RLE8 image whose stream skips pixels: a delta, a run, then the end of the
// bitmap before the last row.
std::vector<uint8_t> SkippingRle8(DWORD claimed) {
    bmp::Image image = bmp::Info(127, 64, 8, BI_RLE8);
    image.table = bmp::Table(256);
    image.bits = {0, 2, 5, 0, 122, 1, 0, 1};
    image.info.biSizeImage = claimed == 0 ? static_cast<DWORD>(image.bits.size()) : claimed;
    return bmp::Bytes(image);
}

constexpr DWORD kHugeImageSize = 2129587950;

std::vector<Hostile> Cases() {
    std::vector<Hostile> cases = {
        {"width times height overflows", Image(0x7FFFFFFF, 0x7FFFFFFF, 8, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }), Null, Null},
        {"row overflows", Image(0x40000000, 1, 32, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }), Null, Null},
        {"most negative height", Image(16, LONG(0x80000000), 24, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }), Null, Null},
        {"image claims more than the resource holds", Image(1000, 1000, 24, BI_RGB, [](bmp::Image &i) { i.info.biSizeImage = 0; }), Null, Decodes},
        {"bit count 0", Image(4, 4, 0), Loads, Loads},
        {"bit count 2", Image(4, 4, 2), Loads, Loads},
        {"bit count 3", Image(4, 4, 3), Loads, Loads},
        {"bit count 33", Image(4, 4, 33), Loads, Loads},
        {"bit count 64", Image(4, 4, 64), Loads, Loads},
        {"more colours than 8 bits allow", Image(4, 4, 8, BI_RGB, [](bmp::Image &i) {
             i.info.biClrUsed = 300;
             i.table = bmp::Table(300);
         }), Decodes, Decodes},
        {"colour table past the end", Image(4, 4, 8, BI_RGB, [](bmp::Image &i) {
             i.info.biClrUsed = 60000;
             i.bits.clear();
         }), Null, Decodes},
        {"colour count beyond 16 bits", Image(4, 4, 8, BI_RGB, [](bmp::Image &i) { i.info.biClrUsed = 65536; }), Null, Null},
        {"colour count 2^32 - 1", Image(4, 4, 8, BI_RGB, [](bmp::Image &i) { i.info.biClrUsed = 0xFFFFFFFF; }), Null, Null},
        {"header size 0", WithHeaderSize(0), Null, Null},
        {"header size 11", WithHeaderSize(11), Null, Null},
        {"header size 13", WithHeaderSize(13), Null, Null},
        {"header size 39", WithHeaderSize(39), Null, Null},
        {"header size 41", WithHeaderSize(41), Loads, Loads},
        {"header size 64", WithHeaderSize(64), Loads, Loads},
        {"header size 2^31", WithHeaderSize(0x80000000), Null, Null},
        {"bfOffBits past the end", WithOffBits(1 << 20), Null, Decodes},
        {"bfOffBits inside the headers", WithOffBits(20), Decodes, Decodes},
        {"RLE run past the row", Rle8({200, 7, 0, 0, 0, 1}), Decodes, Decodes},
        {"RLE absolute run past the row", Rle8({0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}), Decodes, Decodes},
        {"RLE delta past the image", Rle8({0, 2, 100, 100, 4, 1, 0, 1}), Decodes, Decodes},
        {"RLE stream without an end", Rle8({4, 1, 4, 2, 4, 3}), Decodes, Decodes},
        {"RLE absolute run cut short", Rle8({0, 200, 1, 2}), Decodes, Decodes},
        {"RLE skipping pixels, drawn at any zoom", SkippingRle8(0), Decodes, Decodes},
        {"short 1-bit file claiming a huge biSizeImage", Image(127, 64, 1, BI_RGB, [](bmp::Image &i) {
             i.bits = bmp::Pattern(16 * 64);
             i.info.biSizeImage = kHugeImageSize;
         }), Null, Decodes},
        {"short RLE file claiming a huge biSizeImage", SkippingRle8(kHugeImageSize), Null, Decodes},
        {"short 24-bit file claiming 3,000,000 x 2,000,000 pixels", Image(3000000, 2000000, 24, BI_RGB, [](bmp::Image &i) {
             i.bits = bmp::Pattern(24000);
             i.info.biSizeImage = kHugeImageSize;
         }), Null, Null},
    };
    return cases;
}

struct Live {
    size_t blocks, files, dcs, bitmaps;
    bool operator==(const Live &) const = default;
};

Live Snapshot() {
    return {winlayer::LiveHandles(HandleKind::GlobalBlock), winlayer::LiveHandles(HandleKind::File),
            winlayer::LiveHandles(HandleKind::DeviceContext), winlayer::LiveHandles(HandleKind::Bitmap)};
}

PackedDib LoadAsResource(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> image = winlayer::BuildResourceImage({{"#500", "#101", 0, bytes}});
    winlayer::SetResourceImage(image.data(), image.size());
    return LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
}

PackedDib LoadAsFile(const std::vector<uint8_t> &bytes) {
    // One file per test: CTest runs the tests of this binary side by side.
    const std::string name = std::string("dib_hostile_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bmp";
    const char *path = name.c_str();
    FILE *f = std::fopen(path, "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    PackedDib dib = LoadDibFile(path);
    std::remove(path);
    return dib;
}

// Decodes what loaded and draws it at zoom -3 and -1000 and into a destination far
// larger than the canvas; what the platform decodes it must draw, and nothing may be left
// behind. Decodes when it became a bitmap of the header's size.
Result DecodeAndFree(PackedDib dib) {
    const BITMAPINFOHEADER *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
    const LONG width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    GlobalUnlock(dib);
    HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    Result result = Loads;
    if (bitmap) {
        BITMAP info;
        EXPECT_EQ(GetObjectA(bitmap, sizeof(info), &info), int(sizeof(info)));
        EXPECT_EQ(info.bmWidth, width);
        EXPECT_EQ(info.bmHeight, height);
        DeleteObject(bitmap);
        result = Decodes;
    }
    HDC dc = CreateCompatibleDC(NULL);
    HDC screen = GetDC(NULL);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 64, 48);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    EXPECT_EQ(DrawDibStretched(dc, 0, 0, -3, -3, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS) != FALSE, bitmap != NULL);
    EXPECT_EQ(DrawDibStretched(dc, -7, -9, -1000, -1000, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS) != FALSE,
              bitmap != NULL);
    EXPECT_EQ(DrawDibStretched(dc, -5, -5, 0x7FFFFFF0, 0x7FFFFFF0, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS) != FALSE,
              bitmap != NULL);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    GlobalFree(dib);
    return result;
}

class HostileImages : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

TEST_F(HostileImages, EveryHostileImageGetsItsResult) {
    const Live before = Snapshot();
    for (const Hostile &c : Cases()) {
        SCOPED_TRACE(c.name);
        PackedDib from_resource = LoadAsResource(c.bytes);
        EXPECT_EQ(from_resource ? DecodeAndFree(from_resource) : Null, c.resource);
        PackedDib from_file = LoadAsFile(c.bytes);
        EXPECT_EQ(from_file ? DecodeAndFree(from_file) : Null, c.file);
        EXPECT_EQ(Snapshot(), before);
    }
}

// The file's length bounds the reader: header bytes past the end of the file (a 256 MiB
// header in a file of a few bytes) are refused before any block is allocated.
TEST_F(HostileImages, HeaderBytesBeyondTheFileAreRefusedBeforeAllocating) {
    for (DWORD size : {DWORD(0x10000000), DWORD(5000)}) {
        SCOPED_TRACE(size);
        winlayer::ResetAllocationCount();
        EXPECT_EQ(LoadAsFile(WithHeaderSize(size)), nullptr);
        EXPECT_EQ(winlayer::AllocationCount(), 0u);
    }
}

// A small RLE image cut at every byte: a resource loads only when whole, a file as soon
// as both headers are there (the rest reads as zero).
TEST_F(HostileImages, TruncatedAtEveryByte) {
    const std::vector<uint8_t> whole = Rle8({4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 1});
    const Live before = Snapshot();
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        PackedDib from_resource = LoadAsResource(cut);
        EXPECT_EQ(from_resource != nullptr, length == whole.size());
        if (from_resource) DecodeAndFree(from_resource);
        PackedDib from_file = LoadAsFile(cut);
        EXPECT_EQ(from_file != nullptr, length >= 14 + 40);
        if (from_file) DecodeAndFree(from_file);
        EXPECT_EQ(Snapshot(), before);
    }
}

}  // namespace
