// The blits: StretchBlt and BitBlt between DCs, PatBlt with the selected brush, and the
// stretch routine they share with StretchDIBits. Shrinking follows the stretch mode
// (AND or OR of the source pixels that meet on one destination pixel, or deleting
// scans); enlarging always picks the nearest source pixel, with the platform's mapping.
#include "gdi32/gdi_private.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace winlayer::gdi {
namespace {

// The raster operations the layer carries out; any other fails.
constexpr DWORD kRops[] = {SRCCOPY,  SRCPAINT,   SRCAND,  SRCINVERT, SRCERASE,  NOTSRCCOPY, NOTSRCERASE, MERGECOPY,
                           MERGEPAINT, PATCOPY, PATPAINT, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS};

bool RopSupported(DWORD rop) { return std::find(std::begin(kRops), std::end(kRops), rop) != std::end(kRops); }

// The ternary operation's truth table: bit (P << 2 | S << 1 | D) of the code is the result.
uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
bool UsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool UsesPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        result |= (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
    }
    return result & 0xFFFFFF;
}

// One axis of a stretch: source extent S onto destination extent D (both positive),
// giving for each destination index the run of source indices (relative to the start
// of the source rectangle) that lands on it.
//
// Shrinking sends source index s to destination floor((s + 0.5) * D / S); with
// combining the whole group meets on the destination pixel, otherwise one member is
// kept (the last along x, the first along y, as the platform keeps them). Enlarging
// takes source ceil((d + 0.5) * S / D) - 1: the nearest, exact ties going down.
struct Axis {
    int64_t src, dst;
    bool combine, keep_last;

    // Products of two extents need more than 64 bits.
    using Wide = __int128;

    // The smallest source index of destination d's group (d may be dst: then src).
    int64_t GroupStart(int64_t d) const {
        if (d >= dst) return src;
        const Wide numerator = Wide{2} * d * src - dst;  // s >= (2dS - D) / 2D
        return numerator <= 0 ? 0 : static_cast<int64_t>((numerator + 2 * Wide{dst} - 1) / (2 * Wide{dst}));
    }
    void Sources(int64_t d, int64_t *first, int64_t *last) const {
        if (src <= dst) {
            *first = *last = src == dst ? d
                                        : static_cast<int64_t>(((2 * Wide{d} + 1) * src + 2 * Wide{dst} - 1) /
                                                               (2 * Wide{dst})) - 1;
            return;
        }
        *first = GroupStart(d);
        *last = GroupStart(d + 1) - 1;
        if (!combine) {
            if (keep_last) *first = *last;
            else *last = *first;
        }
    }
};

// A position and signed extent walk pos, pos + 1, ... for a positive extent and
// pos, pos - 1, ... for a negative one (covering pos + ext + 1 .. pos).
int Step(int64_t extent) { return extent < 0 ? -1 : 1; }

// The walk indices [*lo, *hi) whose coordinate base + i * step lies in [0, limit).
void IndicesInside(int64_t base, int64_t extent, int64_t limit, int64_t *lo, int64_t *hi) {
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

bool FillRect(const Target &dst, int x, int y, int w, int h, uint8_t code) {
    if (!dst.surface) return false;
    if (UsesPattern(code) && !dst.has_pattern) return true;  // a hollow brush paints nothing
    const uint32_t p = TargetColor(dst, dst.pattern);
    int64_t i0, i1, j0, j1;
    IndicesInside(int64_t{x} + dst.origin.x, w, dst.surface->width, &i0, &i1);
    IndicesInside(int64_t{y} + dst.origin.y, h, dst.surface->height, &j0, &j1);
    for (int64_t j = j0; j < j1; ++j) {
        const int ly = static_cast<int>(y + j * Step(h));
        for (int64_t i = i0; i < i1; ++i) {
            const int lx = static_cast<int>(x + i * Step(w));
            uint32_t d = 0;
            if (!Visible(dst, lx, ly) || !GetTargetPixel(dst, lx, ly, &d)) continue;
            dst.surface->Row(ly + dst.origin.y)[lx + dst.origin.x] = ApplyRop(code, p, 0, d);
        }
    }
    return true;
}

struct DcPair {
    DeviceContext *dc = nullptr;
    Target target;
};

bool Resolve(HDC handle, DcPair *pair) {
    pair->dc = LookupDC(handle);
    return pair->dc && ResolveTarget(pair->dc, &pair->target);
}

BOOL Blit(HDC dst_handle, int dx, int dy, int dw, int dh, HDC src_handle, int sx, int sy, int sw, int sh, DWORD rop) {
    DcPair dst;
    if (!Resolve(dst_handle, &dst)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!RopSupported(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!UsesSource(RopCode(rop))) return FillRect(dst.target, dx, dy, dw, dh, RopCode(rop));
    DcPair src;
    if (!Resolve(src_handle, &src)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Drawing onto the surface being read: read from a snapshot.
    Surface snapshot;
    const Surface *source = src.target.surface;
    if (source == dst.target.surface) {
        snapshot = *source;
        source = &snapshot;
    }
    // Logical source coordinates become surface ones (kept within int at the extremes).
    auto on_surface = [](int v, LONG origin) {
        return static_cast<int>(std::clamp<int64_t>(int64_t{v} + origin, INT_MIN, INT_MAX));
    };
    return StretchSurface(dst.target, dx, dy, dw, dh, *source, on_surface(sx, src.target.origin.x),
                          on_surface(sy, src.target.origin.y), sw, sh, rop, dst.dc->stretch_mode);
}

std::string BlitArgs(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text += ", " + std::to_string(v);
    return text;
}

}  // namespace

bool StretchSurface(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                    int sh, DWORD rop, int stretch_mode) {
    if (!RopSupported(rop)) return false;
    const uint8_t code = RopCode(rop);
    if (!UsesSource(code)) return FillRect(dst, dx, dy, dw, dh, code);
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return true;
    if (UsesPattern(code) && !dst.has_pattern) return true;

    if (!dst.surface) return false;
    const bool and_scans = stretch_mode == BLACKONWHITE;
    const bool or_scans = stretch_mode == WHITEONBLACK;
    const bool combine = and_scans || or_scans;
    const Axis xaxis{std::abs(int64_t{sw}), std::abs(int64_t{dw}), combine, true};
    const Axis yaxis{std::abs(int64_t{sh}), std::abs(int64_t{dh}), combine, false};
    const uint32_t p = TargetColor(dst, dst.pattern);

    // Only destination pixels on the surface and source pixels on the image are visited.
    int64_t i0, i1, j0, j1, rx0, rx1, ry0, ry1;
    IndicesInside(int64_t{dx} + dst.origin.x, dw, dst.surface->width, &i0, &i1);
    IndicesInside(int64_t{dy} + dst.origin.y, dh, dst.surface->height, &j0, &j1);
    IndicesInside(sx, sw, src.width, &rx0, &rx1);
    IndicesInside(sy, sh, src.height, &ry0, &ry1);

    for (int64_t j = j0; j < j1; ++j) {
        const int ly = static_cast<int>(dy + j * Step(dh));
        int64_t first_row, last_row;
        yaxis.Sources(j, &first_row, &last_row);
        first_row = std::max(first_row, ry0);
        last_row = std::min(last_row, ry1 - 1);
        if (first_row > last_row) continue;
        for (int64_t i = i0; i < i1; ++i) {
            const int lx = static_cast<int>(dx + i * Step(dw));
            uint32_t d = 0;
            if (!Visible(dst, lx, ly) || !GetTargetPixel(dst, lx, ly, &d)) continue;
            int64_t first_col, last_col;
            xaxis.Sources(i, &first_col, &last_col);
            first_col = std::max(first_col, rx0);
            last_col = std::min(last_col, rx1 - 1);
            if (first_col > last_col) continue;
            // Combine the source pixels that fall on this one.
            uint32_t s = and_scans ? 0xFFFFFF : 0;
            for (int64_t ry = first_row; ry <= last_row; ++ry) {
                const uint32_t *row = src.Row(static_cast<int>(sy + ry * Step(sh)));
                for (int64_t rx = first_col; rx <= last_col; ++rx) {
                    const uint32_t v = row[sx + rx * Step(sw)] & 0xFFFFFF;
                    if (or_scans) s |= v;
                    else if (and_scans) s &= v;
                    else s = v;
                }
            }
            dst.surface->Row(ly + dst.origin.y)[lx + dst.origin.x] = ApplyRop(code, p, TargetColor(dst, s), d);
        }
    }
    return true;
}

}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

BOOL WINAPI StretchBlt(HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    LogCall("StretchBlt(" + HandleText(dst) + BlitArgs({dx, dy, dw, dh}) + ", " + HandleText(src) +
            BlitArgs({sx, sy, sw, sh, static_cast<int>(rop)}) + ")");
    return Blit(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, rop);
}

BOOL WINAPI BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    LogCall("BitBlt(" + HandleText(dst) + BlitArgs({x, y, cx, cy}) + ", " + HandleText(src) +
            BlitArgs({x1, y1, static_cast<int>(rop)}) + ")");
    return Blit(dst, x, y, cx, cy, src, x1, y1, cx, cy, rop);
}

BOOL WINAPI PatBlt(HDC handle, int x, int y, int w, int h, DWORD rop) {
    LogCall("PatBlt(" + HandleText(handle) + BlitArgs({x, y, w, h, static_cast<int>(rop)}) + ")");
    DcPair dst;
    if (!Resolve(handle, &dst)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!RopSupported(rop) || UsesSource(RopCode(rop))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return FillRect(dst.target, x, y, w, h, RopCode(rop));
}

int WINAPI SetStretchBltMode(HDC handle, int mode) {
    LogCall("SetStretchBltMode(" + HandleText(handle) + ", " + std::to_string(mode) + ")");
    DeviceContext *dc = LookupDC(handle);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    int previous = dc->stretch_mode;
    dc->stretch_mode = mode;
    return previous;
}

int WINAPI GetStretchBltMode(HDC handle) {
    LogCall("GetStretchBltMode(" + HandleText(handle) + ")");
    DeviceContext *dc = LookupDC(handle);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return dc->stretch_mode;
}

}  // extern "C"
