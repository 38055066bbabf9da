// BMP files in and out on any Win32 platform: loading by name and through an open
// handle, images inside larger files, truncated and short files, and round trips that
// come back byte for byte.
#include "file_fixture.h"
#include "dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using bmp::AsFileArgument;
using bmp::Block;
using bmp::ReadFileBytes;
using bmp::TestFile;
using bmp::WriteFileBytes;

HFILE OpenForReading(const std::string &path) {
    OFSTRUCT of;
    return OpenFile(path.c_str(), &of, OF_READ);
}

LONG Position(HFILE file) { return _llseek(file, 0, FILE_CURRENT); }

bmp::Image Filled(bmp::Image image, size_t table_entries) {
    image.table = bmp::Table(table_entries);
    DWORD stride = ((image.info.biWidth * image.info.biBitCount + 31) & ~31) / 8;
    LONG rows = image.info.biHeight < 0 ? -image.info.biHeight : image.info.biHeight;
    if (image.bits.empty()) image.bits = bmp::Pattern(stride * rows, 5);
    image.info.biSizeImage = static_cast<DWORD>(image.bits.size());
    return image;
}

// A small BI_RLE8 stream of 4 x 2 pixels: a run, an absolute run, end-of-row, end-of-bitmap.
bmp::Image Rle8() {
    bmp::Image image = bmp::Info(4, 2, 8, BI_RLE8);
    image.table = bmp::Table(256);
    image.bits = {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 1};
    image.info.biSizeImage = static_cast<DWORD>(image.bits.size());
    return image;
}

struct RoundTrip {
    std::string name;
    bmp::Image image;
    std::vector<uint8_t> header_bytes;
};

std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> cases;
    for (WORD bits : {1, 4, 8})
        cases.push_back({"bits " + std::to_string(bits), Filled(bmp::Info(7, 3, bits), 1u << bits), {}});
    for (WORD bits : {16, 24, 32})
        cases.push_back({"bits " + std::to_string(bits), Filled(bmp::Info(5, 3, bits), 0), {}});
    bmp::Image top_down = Filled(bmp::Info(3, -2, 24), 0);
    cases.push_back({"top-down", top_down, {}});
    for (DWORD size : {108u, 124u}) {
        bmp::Image longer = Filled(bmp::Info(6, 2, 8), 256);
        longer.info.biSize = size;
        longer.extraHeader = bmp::Pattern(size - 40, 9);
        cases.push_back({"header " + std::to_string(size), longer, {}});
    }
    bmp::Image core = bmp::Info(5, 3, 4);
    core.table.assign(48, 0x33);
    core.bits = bmp::Pattern(12, 4);
    cases.push_back({"core header", core, bmp::CoreHeader(5, 3, 4)});
    cases.push_back({"BI_RLE8", Rle8(), {}});
    bmp::Image masked = Filled(bmp::Info(2, 2, 16, BI_BITFIELDS), 0);
    masked.masks = bmp::Bytes32({0xF800, 0x07E0, 0x001F});
    cases.push_back({"BI_BITFIELDS", masked, {}});
    return cases;
}

TEST(DibFile, RoundTripsComeBackByteForByte) {
    for (const RoundTrip &c : RoundTrips()) {
        SCOPED_TRACE(c.name);
        std::string source = TestFile("source"), copy = TestFile("copy");
        WriteFileBytes(source, bmp::Bytes(c.image, c.header_bytes.empty() ? nullptr : &c.header_bytes));
        Block first(LoadDibFile(source.c_str()));
        ASSERT_NE(first.handle, nullptr);
        ASSERT_TRUE(SaveDibFile(copy.c_str(), first.handle));
        Block second(LoadDibFile(copy.c_str()));
        ASSERT_NE(second.handle, nullptr);
        EXPECT_EQ(first.bytes(), second.bytes());

        // The written file: its header, then the block as it stands.
        std::vector<uint8_t> written = ReadFileBytes(copy);
        std::vector<uint8_t> block = first.bytes();
        ASSERT_EQ(written.size(), 14 + block.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), written.begin() + 14));
        BITMAPFILEHEADER fh;
        memcpy(&fh, written.data(), sizeof(fh));
        EXPECT_EQ(WORD(fh.bfType), 0x4D42);
        EXPECT_EQ(DWORD(fh.bfSize), written.size());
        EXPECT_EQ(DWORD(fh.bfOffBits), 14 + first.header()->biSize + 4 * first.header()->biClrUsed);
        EXPECT_EQ(WORD(fh.bfReserved1), 0);
        EXPECT_EQ(WORD(fh.bfReserved2), 0);
        std::remove(source.c_str());
        std::remove(copy.c_str());
    }
}

TEST(DibFile, WritesThePictureLayoutAs49958Bytes) {
    bmp::Image image = bmp::Info(192, 560, 8, BI_RLE8);
    image.table = bmp::Table(256);
    image.info.biClrUsed = 256;
    image.info.biSizeImage = 48880;
    image.bits = bmp::Pattern(48880);
    std::string source = TestFile("picture"), copy = TestFile("picture_copy");
    WriteFileBytes(source, bmp::Bytes(image));
    Block dib(LoadDibFile(source.c_str()));
    ASSERT_NE(dib.handle, nullptr);
    EXPECT_EQ(GlobalSize(dib.handle), SIZE_T(49944));
    ASSERT_TRUE(SaveDibFile(copy.c_str(), dib.handle));
    std::vector<uint8_t> written = ReadFileBytes(copy);
    EXPECT_EQ(written.size(), 49958u);
    BITMAPFILEHEADER fh;
    memcpy(&fh, written.data(), sizeof(fh));
    EXPECT_EQ(DWORD(fh.bfSize), 49958u);
    EXPECT_EQ(DWORD(fh.bfOffBits), 1078u);
    std::remove(source.c_str());
    std::remove(copy.c_str());
}

TEST(DibFile, ReadsAFileThatStartsWithTheHeader) {
    bmp::Image image = Filled(bmp::Info(4, 2, 8), 256);
    image.fileHeader = false;
    std::string path = TestFile("headerless");
    WriteFileBytes(path, bmp::Bytes(image));
    Block dib(LoadDibFile(path.c_str()));
    ASSERT_NE(dib.handle, nullptr);
    std::vector<uint8_t> bytes = dib.bytes();
    EXPECT_TRUE(std::equal(image.bits.begin(), image.bits.end(), bytes.begin() + 40 + 1024));
    std::remove(path.c_str());
}

TEST(DibFile, ReadsAnImageInsideALargerFileThroughAHandle) {
    bmp::Image image = Filled(bmp::Info(3, 3, 4), 16);
    image.gap = {0xDE, 0xAD, 0xBE, 0xEF};  // bfOffBits skips it, counted from the image's "BM"
    std::vector<uint8_t> file = bmp::Pattern(100, 2);
    std::vector<uint8_t> bytes = bmp::Bytes(image);
    file.insert(file.end(), bytes.begin(), bytes.end());
    file.insert(file.end(), 50, 0x77);
    std::string path = TestFile("inside");
    WriteFileBytes(path, file);

    HFILE handle = OpenForReading(path);
    ASSERT_NE(handle, HFILE_ERROR);
    ASSERT_LT(static_cast<UINT_PTR>(handle), 65536u);
    ASSERT_EQ(_llseek(handle, 100, FILE_BEGIN), 100);
    Block dib(LoadDibFile(AsFileArgument(handle)));
    ASSERT_NE(dib.handle, nullptr);
    std::vector<uint8_t> held = dib.bytes();
    EXPECT_TRUE(std::equal(image.bits.begin(), image.bits.end(), held.begin() + 40 + 64));
    // The handle stays open, standing after the bits.
    EXPECT_EQ(Position(handle), LONG(100 + bytes.size()));
    EXPECT_EQ(_lclose(handle), 0);
    std::remove(path.c_str());
}

TEST(DibFile, ReadDibHeaderFromFileLeavesTheFileAtTheBits) {
    bmp::Image core = bmp::Info(5, 5, 4);
    for (int i = 0; i < 16; ++i) core.table.insert(core.table.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    core.bits = bmp::Pattern(20);
    std::vector<uint8_t> header = bmp::CoreHeader(5, 5, 4);
    std::string path = TestFile("core");
    WriteFileBytes(path, bmp::Bytes(core, &header));
    HFILE handle = OpenForReading(path);
    ASSERT_NE(handle, HFILE_ERROR);
    Block dib(ReadDibHeaderFromFile(handle));
    ASSERT_NE(dib.handle, nullptr);
    EXPECT_EQ(Position(handle), 14 + 12 + 48);
    EXPECT_EQ(GlobalSize(dib.handle), SIZE_T(40 + 64));
    std::vector<uint8_t> table = dib.bytes();
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 40 + 4 * 15, table.begin() + 40 + 64),
              (std::vector<uint8_t>{15, 30, 45, 0}));
    _lclose(handle);
    EXPECT_EQ(ReadDibHeaderFromFile(HFILE_ERROR), nullptr);
    std::remove(path.c_str());
}

TEST(DibFile, ShortFilesGiveNull) {
    bmp::Image image = Filled(bmp::Info(4, 4, 8), 256);
    std::vector<uint8_t> whole = bmp::Bytes(image);
    for (size_t length : {0, 1, 13, 14, 20, 53}) {
        SCOPED_TRACE(length);
        std::string path = TestFile("short");
        WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        EXPECT_EQ(LoadDibFile(path.c_str()), nullptr);
        HFILE handle = OpenForReading(path);
        EXPECT_EQ(LoadDibFile(AsFileArgument(handle)), nullptr);
        _lclose(handle);
        std::remove(path.c_str());
    }
    EXPECT_EQ(LoadDibFile(TestFile("does_not_exist").c_str()), nullptr);
}

TEST(DibFile, ATruncatedFileLoadsAtFullLengthWithTheMissingPartZero) {
    bmp::Image image = Filled(bmp::Info(8, 8, 8), 256);
    std::vector<uint8_t> whole = bmp::Bytes(image);
    for (size_t cut : {size_t(14 + 40 + 100), whole.size() - 20}) {
        SCOPED_TRACE(cut);
        std::string path = TestFile("truncated");
        WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        Block dib(LoadDibFile(path.c_str()));
        ASSERT_NE(dib.handle, nullptr);
        std::vector<uint8_t> held = dib.bytes();
        ASSERT_EQ(held.size(), 40u + 1024 + 64);
        std::vector<uint8_t> expected(whole.begin() + 14, whole.begin() + cut);
        expected.resize(held.size(), 0);
        EXPECT_EQ(std::vector<uint8_t>(held.begin() + 40, held.end()),
                  std::vector<uint8_t>(expected.begin() + 40, expected.end()));
        std::remove(path.c_str());
    }
}

// A file costs what it holds: the bits block is the rows of an uncompressed image (a
// larger biSizeImage is not allocated) and at most what the file still holds for a
// compressed one, and biSizeImage says so, so that saving and loading again agree.
TEST(DibFile, TheBitsOfAFileCostWhatTheFileHolds) {
    const DWORD huge = 2129587950;
    bmp::Image one_bit = Filled(bmp::Info(127, 64, 1), 2);  // 1,086 bytes, rows of 16 bytes
    one_bit.info.biSizeImage = huge;
    bmp::Image rle = Filled(bmp::Info(127, 64, 8, BI_RLE8), 256);
    rle.bits = {0, 2, 5, 0, 122, 1, 0, 1};  // a delta, one run, end of bitmap
    rle.info.biSizeImage = huge;
    bmp::Image rle_tail = rle;
    rle_tail.tail.assign(100, 0x77);  // the file holds more than the stream after it
    const struct {
        const char *name;
        bmp::Image image;
        DWORD bits;  // biSizeImage and the length of the bits in the block
    } cases[] = {
        {"uncompressed, biSizeImage beyond the rows", one_bit, 16 * 64},
        {"RLE, biSizeImage beyond the file", rle, 8},
        {"RLE, biSizeImage beyond the file with bytes after the stream", rle_tail, 108},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = TestFile("costs"), again = TestFile("costs_again");
        const std::vector<uint8_t> file = bmp::Bytes(c.image);
        WriteFileBytes(path, file);
        Block dib(LoadDibFile(path.c_str()));
        ASSERT_NE(dib.handle, nullptr);
        EXPECT_EQ(dib.header()->biSizeImage, c.bits);
        const size_t headed = 40 + 4 * dib.header()->biClrUsed;
        ASSERT_EQ(GlobalSize(dib.handle), headed + c.bits);
        std::vector<uint8_t> expected(file.begin() + 14 + headed, file.end());
        expected.resize(c.bits, 0);
        const std::vector<uint8_t> held = dib.bytes();
        EXPECT_EQ(std::vector<uint8_t>(held.begin() + headed, held.end()), expected);

        HFILE handle = OpenForReading(path);
        Block header(ReadDibHeaderFromFile(handle));
        _lclose(handle);
        ASSERT_NE(header.handle, nullptr);
        EXPECT_EQ(header.header()->biSizeImage, c.bits);

        ASSERT_TRUE(SaveDibFile(again.c_str(), dib.handle));
        EXPECT_EQ(ReadFileBytes(again).size(), 14 + headed + c.bits);
        Block reloaded(LoadDibFile(again.c_str()));
        ASSERT_NE(reloaded.handle, nullptr);
        EXPECT_EQ(reloaded.bytes(), held);
        std::remove(path.c_str());
        std::remove(again.c_str());
    }

    // Rows that overflow 32 bits are refused, whatever the file holds.
    bmp::Image vast = bmp::Info(3000000, 2000000, 24);
    vast.info.biSizeImage = huge;
    vast.bits = bmp::Pattern(24000);
    std::string path = TestFile("vast");
    WriteFileBytes(path, bmp::Bytes(vast));
    EXPECT_EQ(LoadDibFile(path.c_str()), nullptr);
    std::remove(path.c_str());
}

// Bits that lie where the file cannot be read: past its end, a seek the file functions
// cannot make. The bits of a stream past the end are none, whatever biSizeImage claims;
// an offset that cannot be reached gives no block.
TEST(DibFile, BitsOffsetsPastTheFile) {
    const DWORD huge = 0x40000000;
    bmp::Image rle = Filled(bmp::Info(127, 64, 8, BI_RLE8), 256);
    rle.bits = {0, 2, 5, 0, 122, 1, 0, 1};
    rle.info.biSizeImage = huge;
    const size_t headed = 14 + 40 + 4 * 256;
    const std::string path = TestFile("offset");
    for (DWORD past : {1u, 100u, 1000000u}) {
        SCOPED_TRACE(past);
        rle.offBits = static_cast<DWORD>(headed + rle.bits.size() + past);
        WriteFileBytes(path, bmp::Bytes(rle));
        Block dib(LoadDibFile(path.c_str()));
        ASSERT_NE(dib.handle, nullptr);
        EXPECT_EQ(dib.header()->biSizeImage, 0u);
        EXPECT_EQ(GlobalSize(dib.handle), headed - 14);
        HFILE handle = OpenForReading(path);
        Block header(ReadDibHeaderFromFile(handle));
        _lclose(handle);
        ASSERT_NE(header.handle, nullptr);
        EXPECT_EQ(header.header()->biSizeImage, 0u);
    }
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        bmp::Image image = compressed ? rle : Filled(bmp::Info(4, 4, 24), 0);
        image.offBits = 0x80000000;
        WriteFileBytes(path, bmp::Bytes(image));
        EXPECT_EQ(LoadDibFile(path.c_str()), nullptr);
        HFILE handle = OpenForReading(path);
        EXPECT_EQ(ReadDibHeaderFromFile(handle), nullptr);
        _lclose(handle);
    }
    std::remove(path.c_str());
}

TEST(SaveDibFile, ANullBlockLeavesAnExistingFileUntouched) {
    std::string path = TestFile("untouched");
    WriteFileBytes(path, {1, 2, 3});
    EXPECT_FALSE(SaveDibFile(path.c_str(), NULL));
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    std::remove(path.c_str());
}

TEST(SaveDibFile, ReplacesAnExistingFileAndWritesThroughAHandleAtItsPosition) {
    bmp::Image image = Filled(bmp::Info(2, 2, 24), 0);
    std::string source = TestFile("save_source"), target = TestFile("save_target");
    WriteFileBytes(source, bmp::Bytes(image));
    Block dib(LoadDibFile(source.c_str()));
    ASSERT_NE(dib.handle, nullptr);

    WriteFileBytes(target, std::vector<uint8_t>(500, 0x55));
    ASSERT_TRUE(SaveDibFile(target.c_str(), dib.handle));
    EXPECT_EQ(ReadFileBytes(target), bmp::Bytes(image));

    OFSTRUCT of;
    HFILE handle = OpenFile(target.c_str(), &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(handle, HFILE_ERROR);
    ASSERT_EQ(_lwrite(handle, "prefix", 6), 6u);
    ASSERT_TRUE(SaveDibFile(AsFileArgument(handle), dib.handle));
    EXPECT_EQ(Position(handle), LONG(6 + bmp::Bytes(image).size()));
    EXPECT_EQ(_lclose(handle), 0);  // still open until now
    std::vector<uint8_t> written = ReadFileBytes(target);
    std::vector<uint8_t> expected = {'p', 'r', 'e', 'f', 'i', 'x'};
    std::vector<uint8_t> bytes = bmp::Bytes(image);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(written, expected);
    std::remove(source.c_str());
    std::remove(target.c_str());
}

// A block whose biSizeImage is 0, as blank DIBs have it: 1 x 2 pixels of 24 bits, top-down
// (two rows of 4 bytes), or the same size claimed by BI_RLE8 bits, whose length is unknown.
PackedDib BlockWithoutImageSize(DWORD compression) {
    PackedDib dib = GlobalAlloc(GMEM_MOVEABLE, 40 + 8);
    BITMAPINFOHEADER *h = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
    *h = bmp::Info(1, -2, compression == BI_RLE8 ? 8 : 24, compression).info;
    memset(h + 1, 0xAB, 8);
    GlobalUnlock(dib);
    return dib;
}

TEST(SaveDibFile, WritesTheDefaultBitsLengthWhenTheBlockHasNone) {
    std::string path = TestFile("no_size");
    Block dib(BlockWithoutImageSize(BI_RGB));
    ASSERT_TRUE(SaveDibFile(path.c_str(), dib.handle));
    std::vector<uint8_t> written = ReadFileBytes(path);
    ASSERT_EQ(written.size(), 14u + 40 + 8);
    BITMAPFILEHEADER fh;
    memcpy(&fh, written.data(), sizeof(fh));
    EXPECT_EQ(DWORD(fh.bfSize), 14u + 40 + 8);
    EXPECT_EQ(DWORD(fh.bfOffBits), 54u);
    std::remove(path.c_str());
}

TEST(SaveDibFile, RefusesCompressedBitsOfUnknownLengthBeforeOpeningTheFile) {
    std::string path = TestFile("rle_no_size");
    WriteFileBytes(path, {9, 9});
    Block dib(BlockWithoutImageSize(BI_RLE8));
    EXPECT_FALSE(SaveDibFile(path.c_str(), dib.handle));
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{9, 9}));
    EXPECT_FALSE(SaveDibFile("no_such_folder/x.bmp", NULL));
    std::remove(path.c_str());
}

TEST(SaveDibFile, AFileThatCannotBeOpenedGivesFalse) {
    bmp::Image image = Filled(bmp::Info(2, 2, 24), 0);
    std::string source = TestFile("open_fail");
    WriteFileBytes(source, bmp::Bytes(image));
    Block dib(LoadDibFile(source.c_str()));
    ASSERT_NE(dib.handle, nullptr);
    EXPECT_FALSE(SaveDibFile("no_such_folder/x.bmp", dib.handle));
    std::remove(source.c_str());
}

}  // namespace

namespace {

// A caller's block of exactly these bytes: a 40-byte header and what follows it.
PackedDib BlockOf(const BITMAPINFOHEADER &header, size_t following) {
    PackedDib dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(header) + following);
    memcpy(GlobalLock(dib), &header, sizeof(header));
    GlobalUnlock(dib);
    return dib;
}

UINT LockCount(PackedDib dib) { return GlobalFlags(dib) & GMEM_LOCKCOUNT; }

// Every length the block claims is judged against the block itself before the file is
// opened: a refused block writes no byte past its end and leaves an existing file as it
// was, with the reason given; the lock count is as the caller left it either way.
TEST(SaveDibFile, JudgesTheWholeBlockBeforeOpeningTheFile) {
    bmp::Image picture = Filled(bmp::Info(8, 8, 8), 256);
    picture.info.biClrUsed = 256;  // as the reader stores it, so the round trip is exact
    const std::vector<uint8_t> picture_bytes = bmp::Bytes(picture);
    BITMAPINFOHEADER no_table = bmp::Info(8, 8, 8).info;  // biClrUsed 0: 256 entries implied
    BITMAPINFOHEADER huge = bmp::Info(2, 2, 24).info;
    huge.biSizeImage = 0x80000000;
    BITMAPINFOHEADER masked = bmp::Info(1, 1, 32, BI_BITFIELDS).info;  // masks after 40 bytes
    BITMAPINFOHEADER long_bits = bmp::Info(2, 2, 24).info;             // rows of 8 bytes
    long_bits.biSizeImage = 16 + 4096;
    const struct {
        const char *name;
        PackedDib dib;
    } cases[] = {
        {"a header block without its bits", ReadDibHeaderFromMemory(picture_bytes.data())},
        {"biSizeImage 2^31", BlockOf(huge, 16)},
        {"8 bits, biClrUsed 0, 4 bytes after the header", BlockOf(no_table, 4)},
        {"40-byte BI_BITFIELDS header without its masks", BlockOf(masked, 4)},
        {"uncompressed rows in the block, biSizeImage 4096 bytes past them", BlockOf(long_bits, 16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.dib, nullptr);
        while (LockCount(c.dib) > 0) GlobalUnlock(c.dib);
        std::string path = TestFile("judged");
        WriteFileBytes(path, {1, 2, 3, 4, 5, 6, 7, 8});
        SetLastError(0);
        EXPECT_FALSE(SaveDibFile(path.c_str(), c.dib));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(LockCount(c.dib), 0u);
        GlobalFree(c.dib);
        std::remove(path.c_str());
    }

    std::string source = TestFile("judged_source"), target = TestFile("judged_target");
    WriteFileBytes(source, picture_bytes);
    Block dib(LoadDibFile(source.c_str()));
    ASSERT_NE(dib.handle, nullptr);
    const UINT locks = LockCount(dib.handle);
    ASSERT_TRUE(SaveDibFile(target.c_str(), dib.handle));
    EXPECT_EQ(LockCount(dib.handle), locks);
    EXPECT_EQ(ReadFileBytes(target), picture_bytes);
    std::remove(source.c_str());
    std::remove(target.c_str());
}

}  // namespace
