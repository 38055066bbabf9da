// Large pixel storage: whole 2 MiB pages on 2 MiB boundaries, zero when fresh without a
// clearing pass, and kept (bytes and alignment) when a mapping has to move to grow.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/internal.h"

namespace {

constexpr size_t kHuge = size_t{2} << 20;

size_t ResidentPages(const void *p, size_t length) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((length + page - 1) / page);
    if (mincore(const_cast<void *>(p), length, flags.data()) != 0) return SIZE_MAX;
    return static_cast<size_t>(std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return f & 1; }));
}

TEST(LargePixels, LengthsRoundToWholeHugePages) {
    EXPECT_EQ(winlayer::LargeMappingLength(1), kHuge);
    EXPECT_EQ(winlayer::LargeMappingLength(kHuge), kHuge);
    EXPECT_EQ(winlayer::LargeMappingLength(kHuge + 1), 2 * kHuge);
    EXPECT_EQ(winlayer::LargeMappingLength(SIZE_MAX - 1), 0u);
    EXPECT_EQ(winlayer::MapLarge(0), nullptr);
    EXPECT_EQ(winlayer::MapLarge(kHuge + 4096), nullptr);
}

// A fresh surface is black without any page written: the decoder that fills it next is
// the first to touch its memory. Sizes: odd widths whose rows end mid-page, a 4K screen.
TEST(LargePixels, FreshSurfacesAreAlignedAndUntouched) {
    const struct { int width, height; } shapes[] = {{1000, 1000}, {1023, 769}, {3840, 2160}, {8191, 97}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        winlayer::Surface s;
        s.Resize(shape.width, shape.height);
        const size_t bytes = s.pixels.size() * sizeof(uint32_t);
        ASSERT_EQ(s.pixels.size(), static_cast<size_t>(shape.width) * shape.height);
        if (bytes < kHuge) continue;  // small surfaces come from the heap
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.pixels.data()) % kHuge, 0u);
        EXPECT_EQ(ResidentPages(s.pixels.data(), winlayer::LargeMappingLength(bytes)), 0u);
        EXPECT_EQ(s.pixels.front(), 0u);
        EXPECT_EQ(s.pixels.back(), 0u);
        s.Row(shape.height - 1)[shape.width - 1] = 0xFFFFFF;  // the storage's last bytes are usable
        EXPECT_EQ(s.pixels.back(), 0xFFFFFFu);
    }
}

// The address range right behind the mapping is taken, so growing must move the pages.
TEST(LargePixels, GrowingAMappingThatCannotExtendMovesItAligned) {
    uint8_t *p = static_cast<uint8_t *>(winlayer::MapLarge(kHuge));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < kHuge; i += 4096) p[i] = static_cast<uint8_t>(i >> 12);
    p[kHuge - 1] = 0xA5;
    void *blocker = mmap(p + kHuge, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(blocker, p + kHuge);
    uint8_t *q = static_cast<uint8_t *>(winlayer::RemapLarge(p, kHuge, 3 * kHuge));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % kHuge, 0u);
    for (size_t i = 0; i < kHuge; i += 4096) ASSERT_EQ(q[i], static_cast<uint8_t>(i >> 12)) << i;
    EXPECT_EQ(q[kHuge - 1], 0xA5);
    EXPECT_EQ(q[3 * kHuge - 1], 0);
    munmap(blocker, 4096);
    winlayer::UnmapLarge(q, 3 * kHuge);
}

// The VmFlags of the memory area holding `p`, as /proc/self/smaps lists them.
std::string AreaFlags(const void *p) {
    std::ifstream smaps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> lo >> dash >> hi && dash == '-' && line.find(' ') > line.find('-')) {
            inside = lo <= at && at < hi;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8) + " ";
    }
    return {};
}

bool HasFlag(const std::string &flags, const char *flag) {
    return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

// Backing a mapping hinted huge pages withdraws the hint from its rest when a page takes
// too long (a fault the host pays too), and keeps it when pages come quickly; either way
// the memory is backed and zero. A range forgotten at unmapping does not withdraw a later
// mapping's hint.
TEST(LargePixels, SlowHugePagesWithdrawTheHintFromTheRest) {
    constexpr size_t kLength = 16 * kHuge;
    struct Case {
        int64_t slow_ns;
        bool withdrawn;
    };
    for (const Case c : {Case{0, true}, Case{INT64_MAX, false}, Case{0, true}, Case{INT64_MAX, false}}) {
        SCOPED_TRACE(c.slow_ns);
        uint8_t *p = static_cast<uint8_t *>(winlayer::MapLarge(kLength));
        ASSERT_NE(p, nullptr);
        if (!HasFlag(AreaFlags(p), "hg")) {
            winlayer::UnmapLarge(p, kLength);
            GTEST_SKIP() << "this kernel gives no huge-page hint here";
        }
        winlayer::SetSlowHugePage(c.slow_ns);
        winlayer::PopulateForWriting(p, kLength);
        EXPECT_EQ(ResidentPages(p, kLength), kLength / 4096);
        EXPECT_EQ(HasFlag(AreaFlags(p + kLength / 2), "nh"), c.withdrawn);
        EXPECT_EQ(HasFlag(AreaFlags(p + kLength / 2), "hg"), !c.withdrawn);
        EXPECT_TRUE(std::all_of(p, p + kLength, [](uint8_t b) { return b == 0; }));
        winlayer::UnmapLarge(p, kLength);
    }
    winlayer::SetSlowHugePage(500'000);
}

}  // namespace
