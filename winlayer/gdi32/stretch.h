// The pieces of a stretch that define its result: the raster operation's truth table
// and the mapping of destination pixels to source pixels along one axis. StretchSurface
// is built on them; the tests' pixel-by-pixel reference uses them too.
#pragma once

#include "gdi32/gdi_private.h"
#include "gdi32/kept.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace winlayer::gdi {

// The ternary operation's truth table: bit (P << 2 | S << 1 | D) of the code is the result.
inline uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
inline bool UsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
inline bool UsesPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// Colour pixels combine all 32 bits, the fourth byte too, as the platform combines
// them (WHITENESS gives 0xFFFFFFFF); a monochrome bitmap keeps black and white.
inline uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d, const Target &dst) {
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        result |= (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
    }
    return dst.monochrome ? result & 0xFFFFFF : result;
}

// One axis of a stretch: source extent S onto destination extent D (both positive),
// giving for each destination index the run of source indices (relative to the start
// of the source rectangle) that lands on it.
//
// Shrinking sends source index s to destination ceil((s + 0.5) * D / S) - 1: a centre
// that falls exactly on the edge between two destination pixels goes to the lower
// one, as the platform sends it (probes/stretch_groups.txt). With combining the whole
// group meets on the destination pixel, otherwise one member is kept (the last along x,
// the first along y). Onto a single pixel without combining, StretchBlt's own rule
// (OnePixelGroup) narrows the group. Enlarging takes source
// ceil((d + 0.5) * S / D) - 1: the nearest, exact ties going down.
struct Axis {
    int64_t src, dst;
    bool combine, keep_last;
    bool reversed = false;  // the source is walked from its highest index down

    // Products of two extents need more than 64 bits.
    using Wide = __int128;

    // The smallest source index of destination d's group (d may be dst: then src):
    // the first s with (2s + 1) D > 2 d S.
    int64_t GroupStart(int64_t d) const {
        if (d >= dst) return src;
        const Wide numerator = Wide{2} * d * src - dst;
        return numerator < 0 ? 0 : static_cast<int64_t>(numerator / (2 * Wide{dst})) + 1;
    }
    // The run of source indices that meet on destination d, before one is chosen.
    void Group(int64_t d, int64_t *first, int64_t *last) const {
        if (src <= dst) {
            *first = *last =
                src == dst ? d
                           : static_cast<int64_t>(((2 * Wide{d} + 1) * src + 2 * Wide{dst} - 1) / (2 * Wide{dst})) - 1;
            return;
        }
        *first = GroupStart(d);
        *last = GroupStart(d + 1) - 1;
        if (!combine && dst == 1) OnePixelGroup(src, reversed, first, last);
    }
    // Of the candidates [first, last] of a group (cut to the image first: a kept pixel
    // past the image gives way to the nearest one on it), the one kept without combining.
    void Keep(int64_t *first, int64_t *last) const {
        if (combine || src <= dst) return;
        if (keep_last)
            *first = *last;
        else
            *last = *first;
    }
    void Sources(int64_t d, int64_t *first, int64_t *last) const {
        Group(d, first, last);
        Keep(first, last);
    }
};

// The parts [left, right) of surface row y that the target's clip lets through, in
// order and without overlaps.
void VisibleSpans(const Target &target, int64_t y, std::vector<std::pair<int64_t, int64_t>> *spans);

// A position and signed extent walk pos, pos + 1, ... for a positive extent and
// pos, pos - 1, ... for a negative one (covering pos + ext + 1 .. pos).
inline int Step(int64_t extent) { return extent < 0 ? -1 : 1; }

// The walk indices [*lo, *hi) whose coordinate base + i * step lies in [0, limit).
inline void IndicesInside(int64_t base, int64_t extent, int64_t limit, int64_t *lo, int64_t *hi) {
    const int64_t count = extent < 0 ? -extent : extent;
    if (extent >= 0) {
        *lo = std::max<int64_t>(0, -base);
        *hi = std::min<int64_t>(count, limit - base);
    } else {
        *lo = std::max<int64_t>(0, base - limit + 1);
        *hi = std::min<int64_t>(count, base + 1);
    }
    if (*hi < *lo) *hi = *lo;
}

}  // namespace winlayer::gdi
