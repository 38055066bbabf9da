// The plain, pixel-by-pixel definitions of gdi32's pixel jobs, which the layer's fast
// routines must match bit for bit: the stretch one destination pixel at a time, RLE
// decoding through a row buffer that is committed when the stream leaves the row, and
// uncompressed rows decoded pixel by pixel.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/stretch.h"
#include "halftone_reference.h"

namespace reference {

using winlayer::PixelMask;
using winlayer::Surface;
using namespace winlayer::gdi;

// StretchSurface for raster operations that read the source: each destination pixel
// tests the clip, finds its sources and goes through the rop.
inline bool Stretch(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                    int sh, DWORD rop, int stretch_mode) {
    const uint8_t code = RopCode(rop);
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return true;
    if (UsesPattern(code) && !dst.has_pattern) return true;
    if (!dst.surface) return false;
    if (stretch_mode == HALFTONE &&
        (std::abs(int64_t{sw}) != std::abs(int64_t{dw}) || std::abs(int64_t{sh}) != std::abs(int64_t{dh})))
        return HalftoneStretch(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, rop);
    const bool and_scans = stretch_mode == BLACKONWHITE;
    const bool or_scans = stretch_mode == WHITEONBLACK;
    const bool combine = and_scans || or_scans;
    const Axis xaxis{std::abs(int64_t{sw}), std::abs(int64_t{dw}), combine, true, sw < 0};
    const Axis yaxis{std::abs(int64_t{sh}), std::abs(int64_t{dh}), combine, false};

    // Only destination pixels on the surface and source pixels on the image are visited.
    int64_t i0, i1, j0, j1, rx0, rx1, ry0, ry1;
    IndicesInside(int64_t{dx} + dst.origin.x, dw, dst.surface->width, &i0, &i1);
    IndicesInside(int64_t{dy} + dst.origin.y, dh, dst.surface->height, &j0, &j1);
    IndicesInside(sx, sw, src.width, &rx0, &rx1);
    IndicesInside(sy, sh, src.height, &ry0, &ry1);

    for (int64_t j = j0; j < j1; ++j) {
        const int ly = static_cast<int>(dy + j * Step(dh));
        int64_t first_row, last_row;
        yaxis.Group(j, &first_row, &last_row);
        first_row = std::max(first_row, ry0);
        last_row = std::min(last_row, ry1 - 1);
        if (first_row > last_row) continue;
        yaxis.Keep(&first_row, &last_row);
        for (int64_t i = i0; i < i1; ++i) {
            const int lx = static_cast<int>(dx + i * Step(dw));
            uint32_t d = 0;
            if (!Visible(dst, lx, ly) || !GetTargetPixel(dst, lx, ly, &d)) continue;
            int64_t first_col, last_col;
            xaxis.Group(i, &first_col, &last_col);
            first_col = std::max(first_col, rx0);
            last_col = std::min(last_col, rx1 - 1);
            if (first_col > last_col) continue;
            xaxis.Keep(&first_col, &last_col);
            // Combine the source pixels that fall on this one, each made black or white
            // first when the target is monochrome.
            uint32_t s = and_scans ? 0xFFFFFFFF : 0;
            for (int64_t ry = first_row; ry <= last_row; ++ry) {
                const uint32_t *row = src.Row(static_cast<int>(sy + ry * Step(sh)));
                for (int64_t rx = first_col; rx <= last_col; ++rx) {
                    const uint32_t v = TargetColor(dst, row[sx + rx * Step(sw)]);
                    if (or_scans)
                        s |= v;
                    else if (and_scans)
                        s &= v;
                    else
                        s = v;
                }
            }
            const uint32_t p = PatternAt(dst, int64_t{lx} + dst.origin.x, int64_t{ly} + dst.origin.y);
            dst.surface->Row(ly + dst.origin.y)[lx + dst.origin.x] = ApplyRop(code, p, s, d, dst);
        }
    }
    return true;
}

// ---- RLE -------------------------------------------------------------------------------

inline int Nibble(uint8_t byte, size_t i) { return i % 2 ? byte & 0xF : byte >> 4; }

// The pixels of the row being decoded, held until the stream leaves the row.
class RowBuffer {
public:
    RowBuffer(const std::vector<uint32_t> &colors, Surface *out, PixelMask *written)
        : colors_(colors), out_(out), written_(written), pending_(static_cast<size_t>(out->width), -1) {}

    void Put(int64_t x, int index) {
        if (x >= 0 && x < out_->width) pending_[static_cast<size_t>(x)] = index;
    }

    // Writes the pending pixels into stored row y (0 = bottom), then starts afresh.
    void Commit(int64_t y) {
        if (y >= 0 && y < out_->height) {
            const int top = out_->height - 1 - static_cast<int>(y);
            uint32_t *row = out_->Row(top);
            for (size_t x = 0; x < pending_.size(); ++x) {
                if (pending_[x] < 0) continue;
                const auto index = static_cast<size_t>(pending_[x]);
                row[x] = index < colors_.size() ? colors_[index] & 0xFFFFFF : 0;
                if (written_) (*written_)[static_cast<size_t>(top) * pending_.size() + x] = 1;
            }
        }
        std::fill(pending_.begin(), pending_.end(), -1);
    }

private:
    const std::vector<uint32_t> &colors_;
    Surface *out_;
    PixelMask *written_;
    std::vector<int> pending_;
};

// What DecodeRle gives: the same arguments, the same pixels and mask.
inline void DecodeRle(const uint8_t *data, size_t size, int bit_count, const std::vector<uint32_t> &colors,
                      Surface *out, PixelMask *written, bool as_filled) {
    if (written) written->assign(out->pixels.size(), 0);
    if (!data || (bit_count != 4 && bit_count != 8)) return;
    RowBuffer row(colors, out, written);
    int64_t x = 0, y = 0;
    size_t pos = 0;
    // The row the stream breaks off in, kept when drawing as filled.
    auto broken_off = [&] {
        if (as_filled) row.Commit(y);
    };
    while (y < out->height && pos + 2 <= size) {
        const uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (size_t i = 0; i < count; ++i, ++x) row.Put(x, bit_count == 8 ? value : Nibble(value, i));
            // Ending on an odd column, a 4-bit run drawn as filled paints the next one too.
            if (as_filled && bit_count == 4 && x % 2) row.Put(x, Nibble(value, count));
            continue;
        }
        if (value == 0) {
            row.Commit(y);
            x = 0;
            ++y;
        } else if (value == 1) {
            row.Commit(y);
            return;
        } else if (value == 2) {
            row.Commit(y);  // the row is kept even when the offsets are missing
            if (pos + 2 > size) return;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else {
            const size_t bytes = bit_count == 8 ? value : (value + 1u) / 2;
            const size_t padded = bytes + (bytes % 2);
            if (pos + bytes > size) return broken_off();
            for (size_t i = 0; i < value; ++i, ++x)
                row.Put(x, bit_count == 8 ? data[pos + i] : Nibble(data[pos + i / 2], i));
            // An odd 4-bit run ending on an odd column, drawn as filled, paints its padding nibble.
            if (as_filled && bit_count == 4 && value % 2 && x % 2) row.Put(x, Nibble(data[pos + value / 2], value));
            pos = std::min(size, pos + padded);
        }
    }
    broken_off();
}

// ---- Uncompressed rows -----------------------------------------------------------------

// A channel value scaled to 8 bits: wider channels keep their top bits, narrower ones
// repeat their bits once below themselves, the platform's rule (1 bit gives 0xC0, 2 bits
// 01 give 0x50: tests/wine/probes/odd_masks.txt).
inline uint32_t Channel8(uint32_t pixel, DWORD mask) {
    if (!mask) return 0;
    int shift = 0, width = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1)) ++width;
    const uint32_t value = (pixel & mask) >> shift;
    if (width >= 8) return (value >> (width - 8)) & 0xFF;
    uint32_t result = value << (8 - width);
    result |= result >> width;
    return result & 0xFF;
}

// What DecodeDibRows gives, pixel by pixel.
inline Surface DecodeDibRows(const DibFormat &format, const std::vector<uint32_t> &colors, const uint8_t *bits) {
    Surface out;
    out.Resize(format.width, format.height);
    auto color = [&](uint32_t index) { return index < colors.size() ? colors[index] & 0xFFFFFF : 0u; };
    const bool native =
        format.bit_count == 32 && format.masks[0] == 0xFF0000 && format.masks[1] == 0xFF00 && format.masks[2] == 0xFF;
    for (int y = 0; y < format.height; ++y) {
        const uint8_t *row = bits + static_cast<size_t>(format.top_down ? y : format.height - 1 - y) * format.stride;
        uint32_t *dst = out.Row(y);
        for (int x = 0; x < format.width; ++x) {
            uint32_t pixel = 0;
            switch (format.bit_count) {
                case 1: dst[x] = color((row[x / 8] >> (7 - x % 8)) & 1); continue;
                case 4: dst[x] = color((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); continue;
                case 8: dst[x] = color(row[x]); continue;
                case 16: pixel = row[2 * x] | (uint32_t{row[2 * x + 1]} << 8); break;
                case 24: pixel = row[3 * x] | (uint32_t{row[3 * x + 1]} << 8) | (uint32_t{row[3 * x + 2]} << 16); break;
                case 32: std::memcpy(&pixel, row + 4 * x, 4); break;
            }
            dst[x] = native ? pixel
                            : Channel8(pixel, format.masks[0]) << 16 | Channel8(pixel, format.masks[1]) << 8 |
                                  Channel8(pixel, format.masks[2]);
        }
    }
    return out;
}

}  // namespace reference
