// Hostile images and the result each gets: through a resource (whose length is known),
// through a file (which may be truncated) and on to a device bitmap. Each must end in
// a clear result, never a read or write outside a buffer (the sanitizer build runs this),
// and leave nothing allocated.
#include "dib.h"
#include "file_fixture.h"
#include "hostile_cases.h"

#include <winlayer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using winlayer::HandleKind;

// Null: refused. Loads: a packed DIB the platform will not decode (nor draw). Decodes: a
// packed DIB that becomes a device bitmap of its size and draws at any zoom.
using namespace hostile;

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
    const std::string path = bmp::TestFile("hostile");
    bmp::WriteFileBytes(path, bytes);
    PackedDib dib = LoadDibFile(path.c_str());
    std::remove(path.c_str());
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
    EXPECT_EQ(DrawDibStretched(dc, 0, 0, -3, -3, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS) != FALSE,
              bitmap != NULL);
    EXPECT_EQ(DrawDibStretched(dc, -7, -9, -1000, -1000, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS) != FALSE,
              bitmap != NULL);
    EXPECT_EQ(
        DrawDibStretched(dc, -5, -5, 0x7FFFFFF0, 0x7FFFFFF0, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS) != FALSE,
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
