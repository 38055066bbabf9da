// Files and blocks for the toolkit's tests: a block freed at the end of its scope, test
// file names of their own for each test (CTest runs the tests of a binary side by side),
// writing and reading whole files, and an open file handle passed as a file argument.
#pragma once

#include "bmp_fixture.h"
#include "dib.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bmp {

struct Block {
    PackedDib handle = nullptr;
    explicit Block(PackedDib h) : handle(h) {}
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    ~Block() {
        if (handle) GlobalFree(handle);
    }
    const BITMAPINFOHEADER *header() const { return Header(handle); }
    const uint8_t *data() const { return reinterpret_cast<const uint8_t *>(header()); }
    std::vector<uint8_t> bytes() const { return BlockBytes(handle); }
};

// A file name that only the running test uses: a short hash of the test's name, since
// OpenFile holds the whole path in 128 bytes.
inline std::string TestFile(const std::string &name) {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const size_t hash = std::hash<std::string>()(std::string(test->test_suite_name()) + "." + test->name());
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(hash));
    return std::string("dib_") + tag + "_" + name + ".bmp";
}

inline void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

inline std::vector<uint8_t> ReadFileBytes(const std::string &path) {
    std::vector<uint8_t> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

// An open file as the toolkit's file functions take it in place of a name.
inline LPCSTR AsFileArgument(HFILE file) { return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(file)); }

}  // namespace bmp
