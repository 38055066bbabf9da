// The packed-DIB core and the file functions against the layer's hooks: resources cut
// short, every allocation failing in turn, failing reads and writes, and the calls made
// on the screen's device context. Nothing may leak on any path.
#include "file_fixture.h"
#include "dib.h"

#include <winlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using winlayer::HandleKind;

struct Live {
    size_t blocks, locals, files, dcs, bitmaps, palettes;
    bool operator==(const Live &) const = default;
};

Live Snapshot() {
    return {winlayer::LiveHandles(HandleKind::GlobalBlock), winlayer::LiveHandles(HandleKind::LocalBlock),
            winlayer::LiveHandles(HandleKind::File),        winlayer::LiveHandles(HandleKind::DeviceContext),
            winlayer::LiveHandles(HandleKind::Bitmap),      winlayer::LiveHandles(HandleKind::Palette)};
}

std::vector<uint8_t> PictureBytes() {
    HMODULE module = GetModuleHandleA(NULL);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
    const uint8_t *p = static_cast<const uint8_t *>(LockResource(LoadResource(module, found)));
    return std::vector<uint8_t>(p, p + SizeofResource(module, found));
}

DWORD PictureBitsEnd(const std::vector<uint8_t> &picture) {
    BITMAPINFOHEADER h;
    memcpy(&h, picture.data() + 14, sizeof(h));
    return 1078 + h.biSizeImage;
}

void UsePictureResource(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> image = winlayer::BuildResourceImage({{"#500", "#101", 0, bytes}});
    winlayer::SetResourceImage(image.data(), image.size());
}

PackedDib LoadPicture() {
    return LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
}

bool Logged(const std::string &prefix) {
    const auto &log = winlayer::CallLog();
    return std::any_of(log.begin(), log.end(), [&](const std::string &line) { return line.rfind(prefix, 0) == 0; });
}

// Indices of the log lines that start with each prefix, in the order found.
std::vector<size_t> LogOrder(const std::vector<std::string> &prefixes) {
    std::vector<size_t> at;
    const auto &log = winlayer::CallLog();
    size_t from = 0;
    for (const std::string &prefix : prefixes) {
        auto it =
            std::find_if(log.begin() + from, log.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
        at.push_back(it == log.end() ? SIZE_MAX : size_t(it - log.begin()));
        from = it == log.end() ? from : size_t(it - log.begin()) + 1;
    }
    return at;
}

class CoreHooked : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

TEST_F(CoreHooked, ResourcesCutShortGiveNullAndNothingPastTheirEndIsRead) {
    const std::vector<uint8_t> picture = PictureBytes();
    ASSERT_GT(picture.size(), 1078u);
    const DWORD bits_end = PictureBitsEnd(picture);
    struct Cut {
        const char *where;
        size_t length;
        bool loads;
    };
    const Cut cuts[] = {
        {"inside the file header", 10, false},
        {"inside the info header", 14 + 20, false},
        {"inside the colour table", 14 + 40 + 500, false},
        {"inside the bits", 1078 + 100, false},
        {"one byte short of the bits' end", bits_end - 1, false},
        {"at the bits' end", bits_end, true},
    };
    for (const Cut &cut : cuts) {
        SCOPED_TRACE(cut.where);
        // The layer copies the resource into a buffer of exactly this length.
        UsePictureResource(std::vector<uint8_t>(picture.begin(), picture.begin() + cut.length));
        winlayer::ClearCallLog();
        PackedDib dib = LoadPicture();
        EXPECT_EQ(dib != nullptr, cut.loads);
        EXPECT_TRUE(Logged("FreeResource("));
        if (dib) GlobalFree(dib);
        EXPECT_EQ(winlayer::LiveHandles(HandleKind::GlobalBlock), 0u);
    }
}

TEST_F(CoreHooked, BitsOffsetPastTheEndGivesNull) {
    std::vector<uint8_t> picture = PictureBytes();
    DWORD far_away = 0x7FFFFFF0;
    memcpy(picture.data() + 10, &far_away, 4);
    UsePictureResource(picture);
    EXPECT_EQ(LoadPicture(), nullptr);
    EXPECT_EQ(winlayer::LiveHandles(HandleKind::GlobalBlock), 0u);
}

TEST_F(CoreHooked, AMissingResourceIsNotFreed) {
    winlayer::ClearCallLog();
    EXPECT_EQ(LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(7), MAKEINTRESOURCEA(500)), nullptr);
    EXPECT_FALSE(Logged("FreeResource("));
}

using bmp::AsFileArgument;
using bmp::TestFile;
using bmp::WriteFileBytes;

HPALETTE TwoColourPalette() {
    struct {
        WORD version, count;
        PALETTEENTRY entries[2];
    } description = {0x300, 2, {{255, 0, 0, 0}, {0, 0, 255, 0}}};
    return CreatePalette(reinterpret_cast<LOGPALETTE *>(&description));
}

// Makes the first, second, ... allocation of the platform fail until the operation
// succeeds; each failure must give its failure result and leave nothing behind.
void SweepAllocations(const char *name, const std::function<bool()> &operation, const std::function<void()> &release,
                      bool allocates = true) {
    SCOPED_TRACE(name);
    const Live before = Snapshot();
    unsigned failures = 0;
    for (unsigned nth = 1; nth < 64; ++nth) {
        winlayer::FailAllocation(nth);
        bool ok = operation();
        winlayer::FailAllocation(0);
        if (ok) {
            release();
            EXPECT_EQ(Snapshot(), before) << "after success";
            if (allocates) {
                EXPECT_GE(failures, 1u) << "the operation never allocated";
            }
            return;
        }
        ++failures;
        EXPECT_EQ(Snapshot(), before) << "allocation " << nth << " failed";
    }
    ADD_FAILURE() << "never succeeded";
}

TEST_F(CoreHooked, EveryAllocationFailingInTurnLeavesNothingBehind) {
    const std::vector<uint8_t> picture = PictureBytes();
    const std::string path = TestFile("sweep");
    WriteFileBytes(path, picture);
    PackedDib result = nullptr;
    HBITMAP bitmap = nullptr;
    auto free_result = [&] {
        GlobalFree(result);
        result = nullptr;
    };

    SweepAllocations(
        "ReadDibHeaderFromMemory", [&] { return (result = ReadDibHeaderFromMemory(picture.data())) != nullptr; },
        free_result);
    SweepAllocations(
        "LoadDibResource", [&] { return (result = LoadPicture()) != nullptr; }, free_result);
    SweepAllocations(
        "LoadDibFile by name", [&] { return (result = LoadDibFile(path.c_str())) != nullptr; }, free_result);

    OFSTRUCT of;
    HFILE handle = OpenFile(path.c_str(), &of, OF_READ);
    ASSERT_NE(handle, HFILE_ERROR);
    SweepAllocations(
        "LoadDibFile by handle",
        [&] {
            _llseek(handle, 0, FILE_BEGIN);
            return (result = LoadDibFile(AsFileArgument(handle))) != nullptr;
        },
        free_result);
    SweepAllocations(
        "ReadDibHeaderFromFile",
        [&] {
            _llseek(handle, 0, FILE_BEGIN);
            return (result = ReadDibHeaderFromFile(handle)) != nullptr;
        },
        free_result);
    _lclose(handle);

    PackedDib dib = LoadPicture();
    HPALETTE palette = TwoColourPalette();
    // The screen's own surface belongs to the session, not to the call: made beforehand.
    ReleaseDC(NULL, GetDC(NULL));
    SweepAllocations(
        "DdbFromDib", [&] { return (bitmap = DdbFromDib(dib, palette, DIB_RGB_COLORS)) != nullptr; },
        [&] { DeleteObject(bitmap); });
    SweepAllocations(
        "SaveDibFile", [&] { return SaveDibFile(TestFile("sweep_out").c_str(), dib) != FALSE; }, [] {}, false);
    DeleteObject(palette);
    GlobalFree(dib);
    std::remove(path.c_str());
    std::remove(TestFile("sweep_out").c_str());
}

TEST_F(CoreHooked, AFailedReadLeavesTheBitsOffsetAlone) {
    const std::vector<uint8_t> picture = PictureBytes();
    g_dibBitsOffset = 777;
    winlayer::FailAllocation(1);
    EXPECT_EQ(ReadDibHeaderFromMemory(picture.data()), nullptr);
    EXPECT_EQ(g_dibBitsOffset, 777u);
}

TEST_F(CoreHooked, DdbFromDibPutsTheScreensPaletteBackAndReleasesItsDC) {
    PackedDib dib = LoadPicture();
    ASSERT_NE(dib, nullptr);
    HPALETTE palette = TwoColourPalette();
    const Live before = Snapshot();

    winlayer::ClearCallLog();
    EXPECT_EQ(DdbFromDib(NULL, palette, DIB_RGB_COLORS), nullptr);
    EXPECT_FALSE(Logged("GetDC("));

    HBITMAP bitmap = DdbFromDib(dib, palette, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    std::vector<size_t> order =
        LogOrder({"GetDC(", "SelectPalette(", "RealizePalette(", "CreateDIBitmap(", "SelectPalette(", "ReleaseDC("});
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && order.back() != SIZE_MAX);
    DeleteObject(bitmap);
    EXPECT_EQ(Snapshot(), before);

    // A block that cannot be locked gives null before the screen is touched.
    winlayer::ClearCallLog();
    winlayer::FailCall("GlobalLock", 1);
    EXPECT_EQ(DdbFromDib(dib, palette, DIB_RGB_COLORS), nullptr);
    winlayer::ClearCallFailures();
    EXPECT_FALSE(Logged("GetDC("));

    // When CreateDIBitmap fails (its pixels cannot be allocated) the screen's palette is
    // put back and the DC released all the same.
    winlayer::ClearCallLog();
    winlayer::FailAllocation(1);
    EXPECT_EQ(DdbFromDib(dib, palette, DIB_RGB_COLORS), nullptr);
    winlayer::FailAllocation(0);
    order =
        LogOrder({"GetDC(", "SelectPalette(", "RealizePalette(", "CreateDIBitmap(", "SelectPalette(", "ReleaseDC("});
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && order.back() != SIZE_MAX);
    EXPECT_EQ(Snapshot(), before);

    // Without a palette there is no palette work at all.
    winlayer::ClearCallLog();
    bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
    EXPECT_NE(bitmap, nullptr);
    EXPECT_FALSE(Logged("SelectPalette("));
    EXPECT_FALSE(Logged("RealizePalette("));
    DeleteObject(bitmap);
    DeleteObject(palette);
    GlobalFree(dib);
}

TEST_F(CoreHooked, FailingFileCallsGiveFailureAndCloseTheFile) {
    const std::vector<uint8_t> picture = PictureBytes();
    const std::string path = TestFile("calls");
    WriteFileBytes(path, picture);
    PackedDib dib = LoadDibFile(path.c_str());
    ASSERT_NE(dib, nullptr);

    OFSTRUCT of;
    HFILE full = OpenFile("/dev/full", &of, OF_WRITE);  // every write fails there
    ASSERT_NE(full, HFILE_ERROR);
    EXPECT_FALSE(SaveDibFile(bmp::AsFileArgument(full), dib));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(_lclose(full), 0);  // the caller's handle stays open
    EXPECT_EQ(winlayer::LiveHandles(HandleKind::File), 0u);
    for (const char *call : {"_lwrite", "_hwrite"}) {
        SCOPED_TRACE(call);
        winlayer::FailCall(call, 1);
        EXPECT_FALSE(SaveDibFile(TestFile("calls_out").c_str(), dib));
        winlayer::ClearCallFailures();
        EXPECT_EQ(winlayer::LiveHandles(HandleKind::File), 0u);
    }
    for (const char *call : {"_lread", "_llseek"}) {
        SCOPED_TRACE(call);
        winlayer::FailCall(call, 1);
        EXPECT_EQ(LoadDibFile(path.c_str()), nullptr);
        winlayer::ClearCallFailures();
        EXPECT_EQ(winlayer::LiveHandles(HandleKind::File), 0u);
        EXPECT_EQ(winlayer::LiveHandles(HandleKind::GlobalBlock), 1u);  // just dib
    }
    GlobalFree(dib);
    std::remove(path.c_str());
    std::remove(TestFile("calls_out").c_str());
}

}  // namespace
