// libpng is mapped by the first screen capture, not at start: a program that never
// captures does not load it (nor zlib), and a capture still writes a whole PNG.
#include "common/internal.h"

#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace winlayer {
namespace {

namespace fs = std::filesystem;

// Whether a shared object whose file name contains part is mapped into this process.
bool Mapped(const char *part) {
    struct Search {
        const char *part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

uint32_t BigEndian(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST(PngOnFirstCapture, StartMapsNoLibpngAndTheCaptureWritesAWholePng) {
    EXPECT_FALSE(Mapped("libpng"));
    EXPECT_FALSE(Mapped("libz."));

    Reset();
    ASSERT_TRUE(SetScreenSize(37, 5));
    for (uint32_t &p : Screen().pixels) p = 0x336699;
    const fs::path dir = fs::path(::testing::TempDir()) / ("host_png_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(WriteScreenPng((dir / "screen.png").string()));
    EXPECT_TRUE(Mapped("libpng"));

    std::ifstream in(dir / "screen.png", std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    in.close();
    fs::remove_all(dir);
    Reset();
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(file.size(), 33u);
    EXPECT_EQ(std::memcmp(file.data(), signature, sizeof signature), 0);
    EXPECT_EQ(std::memcmp(file.data() + 12, "IHDR", 4), 0);
    EXPECT_EQ(BigEndian(file, 16), 37u);
    EXPECT_EQ(BigEndian(file, 20), 5u);
    EXPECT_EQ(file[24], 8);  // bits a channel
    EXPECT_EQ(file[25], 2);  // RGB
    EXPECT_EQ(std::memcmp(file.data() + file.size() - 8, "IEND", 4), 0);
}

}  // namespace
}  // namespace winlayer
