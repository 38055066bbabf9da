// The row converters read no byte past the row and write no pixel past the count: each
// row is placed to end on the last byte of a page whose next page is inaccessible, and
// its output likewise, so a wide load or store past either end faults in any build.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "gdi32/rowconvert.h"

namespace {

using namespace winlayer::gdi;

// Two pages, the second inaccessible; At(n) is the start of n bytes ending at the guard.
class GuardedPage {
public:
    GuardedPage() {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
        if (base_ && mprotect(base_ + page_, page_, PROT_NONE) != 0) {
            munmap(base_, 2 * page_);
            base_ = nullptr;
        }
    }
    ~GuardedPage() {
        if (base_) munmap(base_, 2 * page_);
    }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;
    bool ok() const { return base_ != nullptr; }
    uint8_t *At(size_t n) const { return base_ + page_ - n; }

private:
    size_t page_ = 0;
    uint8_t *base_ = nullptr;
};

TEST(RowConvertBounds, NoConverterReachesPastItsRowOrItsOutput) {
    GuardedPage in, out;
    ASSERT_TRUE(in.ok() && out.ok());
    std::mt19937 rng(25);
    std::vector<uint32_t> table(256);
    for (auto &c : table) c = rng() & 0xFFFFFF;
    IndexedColors colors;
    MakeIndexedColors(table.data(), table.size(), &colors);
    const ChannelScale rgb16[3] = {ScaleOfMask(0xF800), ScaleOfMask(0x07E0), ScaleOfMask(0x001F)};
    const ChannelScale rgb32[3] = {ScaleOfMask(0xFF0000), ScaleOfMask(0xFF00), ScaleOfMask(0xFF)};
    for (InstructionSet set :
         {InstructionSet::Best, InstructionSet::Avx2, InstructionSet::Ssse3, InstructionSet::Baseline}) {
        LimitConverters(set);
        for (int bits : {1, 4, 8, 16, 24, 32}) {
            for (int count = 1; count <= 130; ++count) {
                const size_t row_bytes = (static_cast<size_t>(count) * bits + 7) / 8;
                uint8_t *row = in.At(row_bytes);
                for (size_t i = 0; i < row_bytes; ++i) row[i] = static_cast<uint8_t>(rng());
                uint32_t *dst = reinterpret_cast<uint32_t *>(out.At(4 * static_cast<size_t>(count)));
                switch (bits) {
                    case 1: ConvertIndexed1(row, count, colors, dst); break;
                    case 4: ConvertIndexed4(row, count, colors, dst); break;
                    case 8: ConvertIndexed8(row, count, colors, dst); break;
                    case 16: ConvertBitfields16(row, count, rgb16, dst); break;
                    case 24: ConvertRgb24(row, count, dst); break;
                    case 32: ConvertBitfields32(row, count, rgb32, dst); break;
                }
                // The last pixel, the one next to the guard, is converted like the rest.
                const int last = count - 1;
                uint32_t want = 0;
                if (bits == 24) {
                    want = row[3 * last] | uint32_t{row[3 * last + 1]} << 8 | uint32_t{row[3 * last + 2]} << 16;
                } else if (bits <= 8) {
                    const int bit = last * bits;
                    want = table[(row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)];
                } else {
                    continue;
                }
                ASSERT_EQ(dst[last], want) << bits << " bits, " << count << " pixels";
            }
        }
    }
    LimitConverters(InstructionSet::Best);
}

}  // namespace
