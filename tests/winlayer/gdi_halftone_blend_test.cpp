// The blends under HALFTONE stretching, in every instruction set the layer builds them for:
// each against the rule per channel written out here, over seeded pixels, fractions at and
// around the rounding's edges and every shift, and whole seeded stretches against the slow
// reference.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gdi32/gdi_private.h"
#include "gdi32/halftone.h"
#include "gdi32/stretch.h"
#include "halftone_reference.h"

namespace {

using winlayer::gdi::InstructionSet;

const InstructionSet kSets[] = {InstructionSet::Best, InstructionSet::Avx2, InstructionSet::Baseline};

std::string SetName(InstructionSet set) {
    return set == InstructionSet::Best ? "best" : set == InstructionSet::Avx2 ? "avx2" : "baseline";
}

class HalftoneBlend : public ::testing::TestWithParam<InstructionSet> {
protected:
    void SetUp() override { winlayer::gdi::LimitHalftoneBlend(GetParam()); }
    void TearDown() override { winlayer::gdi::LimitHalftoneBlend(InstructionSet::Best); }
};

// a + (b - a) * fraction / 2^shift per channel, halves rounded up; a below shift 1.
uint32_t Rule(uint32_t a, uint32_t b, int64_t fraction, int shift) {
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
        const int64_t va = (a >> c) & 0xFF, vb = (b >> c) & 0xFF;
        const int64_t v = shift < 1 ? va : va + (((vb - va) * fraction + (int64_t{1} << (shift - 1))) >> shift);
        out |= static_cast<uint32_t>(v) << c;
    }
    return out;
}

// A pixel with a random fourth byte; channels at the ends of their range now and then.
uint32_t RandomPixel(std::mt19937 &rng) {
    uint32_t p = rng() & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
        const uint32_t pick = rng() % 4;
        p |= (pick == 0 ? 0u : pick == 1 ? 255u : rng() & 0xFF) << c;
    }
    return p;
}

// A pixel near `a`: each channel off by at most one now and then, so that halves meet ties.
uint32_t NearPixel(std::mt19937 &rng, uint32_t a) {
    uint32_t p = rng() & 0xFF000000u;
    for (int c = 0; c < 24; c += 8) {
        const int v = static_cast<int>((a >> c) & 0xFF) + static_cast<int>(rng() % 3) - 1;
        p |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << c;
    }
    return p;
}

// Fractions in [0, 2^shift): the ends, around the half, and random ones.
int64_t RandomFraction(std::mt19937 &rng, int shift) {
    if (shift < 1) return 0;
    const int64_t whole = int64_t{1} << shift, half = whole / 2;
    const int64_t edges[] = {0, 1, half - 1, half, half + 1, whole - 1};
    const int64_t f = rng() % 2 ? edges[rng() % 6] : static_cast<int64_t>(std::mt19937_64(rng())() % whole);
    return std::clamp<int64_t>(f, 0, whole - 1);
}

TEST_P(HalftoneBlend, DownFollowsTheRuleForEveryShift) {
    std::mt19937 rng(3011);
    for (int shift = -2; shift <= 44; ++shift) {
        for (int round = 0; round < 60; ++round) {
            const size_t n = rng() % 41;
            std::vector<uint32_t> top(n), bottom(n), out(n + 1, 0xDEADBEEF);
            for (size_t i = 0; i < n; ++i) {
                top[i] = RandomPixel(rng);
                bottom[i] = rng() % 2 ? NearPixel(rng, top[i]) : RandomPixel(rng);
            }
            const int64_t fraction = RandomFraction(rng, shift);
            winlayer::gdi::HalftoneBlendDown(top.data(), bottom.data(), fraction, shift, n, out.data());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i], Rule(top[i], bottom[i], fraction, shift))
                    << "shift " << shift << " fraction " << fraction << " pixel " << i << " of " << n;
            EXPECT_EQ(out[n], 0xDEADBEEF) << "wrote past the count";
        }
    }
}

// Taps of every kind a stretch makes: neighbours left to right, right to left, equal ones
// (at either end of the row too) and, in some rows, pairs far apart.
TEST_P(HalftoneBlend, AcrossFollowsTheRuleForEveryShift) {
    std::mt19937 rng(3012);
    for (int shift = -2; shift <= 44; ++shift) {
        for (int round = 0; round < 60; ++round) {
            const int width = 1 + static_cast<int>(rng() % 50);
            const size_t n = rng() % 41;
            const bool scattered = rng() % 4 == 0;
            std::vector<uint32_t> row(static_cast<size_t>(width));
            for (uint32_t &p : row) p = RandomPixel(rng);
            for (size_t x = 1; x < row.size(); ++x)
                if (rng() % 2) row[x] = NearPixel(rng, row[x - 1]);
            std::vector<int> first(n), second(n);
            std::vector<int64_t> fractions(n);
            for (size_t i = 0; i < n; ++i) {
                const int c = static_cast<int>(rng() % static_cast<uint32_t>(width));
                const int kind = static_cast<int>(rng() % (scattered ? 5 : 4));
                first[i] = c;
                second[i] = kind == 0   ? std::min(c + 1, width - 1)
                            : kind == 1 ? std::max(c - 1, 0)
                            : kind == 2 ? c
                            : kind == 3 ? (rng() % 2 ? width - 1 : 0)
                                        : static_cast<int>(rng() % static_cast<uint32_t>(width));
                if (kind == 3) first[i] = second[i];
                fractions[i] = RandomFraction(rng, shift);
            }
            std::vector<uint32_t> out(n + 1, 0xDEADBEEF);
            winlayer::gdi::HalftoneBlendAcross(row.data(), width, first.data(), second.data(), fractions.data(), n,
                                               shift, out.data());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i], Rule(row[first[i]], row[second[i]], fractions[i], shift))
                    << "shift " << shift << " width " << width << " taps " << first[i] << "," << second[i]
                    << " fraction " << fractions[i] << " column " << i << " of " << n;
            EXPECT_EQ(out[n], 0xDEADBEEF) << "wrote past the count";
        }
    }
}

int Between(std::mt19937 &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Seeded whole stretches, shrinking and enlarging by up to 4 on each axis (now and then a
// few pixels by up to 120), mirrored and
// read backwards, partly off the image and the target, onto 32-bit surfaces with SRCCOPY
// and another raster operation: each draws what the reference draws on a copy of the target.
TEST_P(HalftoneBlend, StretchesMatchTheReference) {
    if (!reference::kHalftoneReference) GTEST_SKIP() << "the reference needs an 80-bit long double";
    std::mt19937 rng(3013);
    int drawn = 0;
    for (int round = 0; round < 120; ++round) {
        const int w = Between(rng, 1, 160), h = Between(rng, 1, 120);
        winlayer::Surface source;
        source.Resize(w, h);
        for (uint32_t &p : source.pixels) p = RandomPixel(rng) & 0xFFFFFF;
        auto axis = [&](int size, int *pos, int *extent, int *dpos, int *dextent) {
            const bool zoomed = rng() % 5 == 0;  // a few pixels over hundreds: the largest shifts
            const int length = zoomed ? Between(rng, 1, std::min(size, 4)) : Between(rng, 1, size + 2);
            const int start = Between(rng, -2, size - 1);
            *extent = rng() % 3 == 0 ? -length : length;
            *pos = *extent < 0 ? start + length - 1 : start;
            const int dlength =
                zoomed ? length * Between(rng, 20, 120) : std::max(1, length * Between(rng, 25, 400) / 100);
            *dextent = rng() % 3 == 0 ? -dlength : dlength;
            *dpos = Between(rng, -4, 8) + (*dextent < 0 ? dlength - 1 : 0);
        };
        int sx, sw, sy, sh, dx, dw, dy, dh;
        axis(w, &sx, &sw, &dx, &dw);
        axis(h, &sy, &sh, &dy, &dh);
        if (std::abs(sw) == std::abs(dw) && std::abs(sh) == std::abs(dh)) ++dw;
        winlayer::Surface canvas;
        canvas.Resize(Between(rng, 1, 400), Between(rng, 1, 300));
        for (uint32_t &p : canvas.pixels) p = rng() & 0xFFFFFF;
        const winlayer::Surface before = canvas;
        winlayer::Surface expected = canvas;
        winlayer::gdi::Target target;
        target.surface = &canvas;
        target.clip = {RECT{0, 0, canvas.width, canvas.height}};
        target.pattern = rng() & 0xFFFFFF;
        target.has_pattern = true;
        winlayer::gdi::Target expected_target = target;
        expected_target.surface = &expected;
        const DWORD rop = rng() % 4 ? SRCCOPY : SRCINVERT;
        ASSERT_TRUE(winlayer::gdi::HalftoneStretch(target, dx, dy, dw, dh, source, sx, sy, sw, sh,
                                                   winlayer::gdi::RopCode(rop)));
        reference::HalftoneStretch(expected_target, dx, dy, dw, dh, source, sx, sy, sw, sh, rop);
        drawn += canvas.pixels != before.pixels;
        ASSERT_EQ(canvas.pixels, expected.pixels)
            << "round " << round << " image " << w << "x" << h << " src " << sx << "," << sy << " " << sw << "x" << sh
            << " dst " << dx << "," << dy << " " << dw << "x" << dh << " rop " << std::hex << rop;
    }
    EXPECT_GT(drawn, 90);  // most land on their target
}

INSTANTIATE_TEST_SUITE_P(Sets, HalftoneBlend, ::testing::ValuesIn(kSets),
                         [](const ::testing::TestParamInfo<InstructionSet> &info) { return SetName(info.param); });

}  // namespace
