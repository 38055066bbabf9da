// Helpers for the toolkit's hooked tests: a fresh layer per test, live-handle snapshots,
// the call record by function name, and a sweep that fails each allocation in turn.
#pragma once

#include <winlayer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dibtest {

class HookedTest : public testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

struct LiveCounts {
    size_t global, local, dcs, palettes, bitmaps;
    bool operator==(const LiveCounts &) const = default;
};

inline LiveCounts Live() {
    using winlayer::HandleKind;
    return {winlayer::LiveHandles(HandleKind::GlobalBlock), winlayer::LiveHandles(HandleKind::LocalBlock),
            winlayer::LiveHandles(HandleKind::DeviceContext), winlayer::LiveHandles(HandleKind::Palette),
            winlayer::LiveHandles(HandleKind::Bitmap)};
}

inline void PrintTo(const LiveCounts &c, std::ostream *os) {
    *os << "{global " << c.global << ", local " << c.local << ", dc " << c.dcs << ", palette " << c.palettes
        << ", bitmap " << c.bitmaps << "}";
}

// Lines of the call record that start with prefix, e.g. "SelectPalette(".
inline std::vector<std::string> Calls(const std::string &prefix) {
    std::vector<std::string> lines;
    for (const std::string &line : winlayer::CallLog())
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// The arguments of a recorded call "Name(a, b, c) = result", as written.
inline std::vector<std::string> Args(const std::string &line) { return winlayer::ParseCallRecord(line).args; }

// An integer or handle argument as written: decimal, 0x-hexadecimal or null.
inline long long Number(const std::string &text) { return text == "null" ? 0 : std::stoll(text, nullptr, 0); }
inline long long HandleNumber(const void *handle) {
    return static_cast<long long>(reinterpret_cast<uintptr_t>(handle));
}

// Runs op with the 1st, 2nd, ... allocation failing until op makes no more allocations
// than the one that fails. op returns whether it produced a result and releases it. A
// run whose failing allocation happened must give no result and leave the live handles
// as they were. Returns the number of allocations op makes.
template <typename Op>
unsigned SweepAllocations(Op op) {
    for (unsigned n = 1; n < 64; ++n) {
        LiveCounts before = Live();
        unsigned start = winlayer::AllocationCount();
        winlayer::FailAllocation(n);
        bool produced = op();
        winlayer::FailAllocation(0);
        unsigned made = winlayer::AllocationCount() - start;
        EXPECT_EQ(Live(), before) << "allocation " << n << " failing";
        if (made < n) {
            EXPECT_TRUE(produced) << "no allocation failed, yet no result";
            return made;
        }
        EXPECT_FALSE(produced) << "allocation " << n << " failed, yet a result";
    }
    ADD_FAILURE() << "the sweep did not end";
    return 0;
}

}  // namespace dibtest
