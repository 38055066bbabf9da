// Hostile images and the result each gets: through a resource (whose length is known),
// through a file (which may be truncated) and on to a device bitmap. Each must end in
// a clear result, never a read or write outside a buffer (the sanitizer build runs this),
// and leave nothing allocated.
#include "bmp_fixture.h"
#include "dib.h"
#include "hostile_cases.h"

#include <winlayer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using winlayer::HandleKind;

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

// Decodes what loaded; whatever the platform makes of it, nothing may be left behind.
void DecodeAndFree(PackedDib dib) {
    HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    if (bitmap) DeleteObject(bitmap);
    GlobalFree(dib);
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
        EXPECT_EQ(from_resource ? Loads : Null, c.resource);
        if (from_resource) DecodeAndFree(from_resource);
        PackedDib from_file = LoadAsFile(c.bytes);
        EXPECT_EQ(from_file ? Loads : Null, c.file);
        if (from_file) DecodeAndFree(from_file);
        EXPECT_EQ(Snapshot(), before);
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
