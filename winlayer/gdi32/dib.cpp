// The DIB functions: CreateDIBitmap and SetDIBits decode a packed DIB into a device
// bitmap, GetDIBits answers header queries and writes scan lines in any supported
// form (RLE included), StretchDIBits draws a DIB's rectangle through a DC.
#include "common/bands.h"
#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"
#include "gdi32/rowconvert.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace winlayer::gdi {
namespace {

bool IsRle(const DibFormat &format) { return format.compression == BI_RLE8 || format.compression == BI_RLE4; }

// How many bytes of a DIB's bits may be read: the rows of an uncompressed image, or the
// stream length the header states for a compressed one.
size_t BitsLength(const DibFormat &format) { return IsRle(format) ? format.size_image : format.image_bytes; }

// A DIB decoded to pixels, top row first; for RLE, `written` marks the pixels the
// stream drew (the others must keep what lies under them).
struct DecodedDib {
    Surface pixels;
    PixelMask written;  // empty: every pixel was drawn
};

// With fill_skipped, the pixels an RLE stream skips take the colour of entry 0, as the
// platform paints them in every draw but a whole image at its own size.
bool DecodeDib(const BITMAPINFO *info, const DibFormat &format, const void *bits, UINT usage, DeviceContext *dc,
               bool fill_skipped, DecodedDib *out) {
    std::vector<uint32_t> colors;
    if (!ReadColorTable(info, format, usage, SelectedPaletteEntries(dc), &colors)) return false;
    const auto *data = static_cast<const uint8_t *>(bits);
    if (!IsRle(format)) return DecodeDibRows(format, colors, data, BitsLength(format), &out->pixels);
    if (format.size_image == 0) return false;
    out->pixels.Resize(format.width, format.height, 0);
    PreferSmallPages(out->pixels.pixels.data(), out->pixels.pixels.size() * sizeof(uint32_t));
    DecodeRle(data, format.size_image, format.bit_count, colors, &out->pixels, &out->written, fill_skipped);
    if (fill_skipped && !out->written.empty()) {
        const uint32_t first = colors.empty() ? 0 : colors[0] & 0xFFFFFF;
        for (size_t i = 0; i < out->written.size(); ++i)
            if (!out->written[i]) out->pixels.pixels[i] = first;
        out->written.clear();
    }
    return true;
}

// A bitfield mask without bits: StretchDIBits draws the channel as 0, but the platform
// makes no device bitmap of it.
bool HasEmptyMask(const DibFormat &format) {
    return format.compression == BI_BITFIELDS && (!format.masks[0] || !format.masks[1] || !format.masks[2]);
}

// A header of a size the platform reads (a core header, or 40 bytes and more) whose
// width or height is 0: CreateDIBitmap then answers as CreateCompatibleBitmap does for
// a zero size, with the 1 x 1 monochrome bitmap, whatever the rest of the header says.
bool HasNoArea(const BITMAPINFOHEADER *header) {
    if (header->biSize == sizeof(BITMAPCOREHEADER)) {
        const auto *core = reinterpret_cast<const BITMAPCOREHEADER *>(header);
        return core->bcWidth == 0 || core->bcHeight == 0;
    }
    return header->biSize >= sizeof(BITMAPINFOHEADER) && (header->biWidth == 0 || header->biHeight == 0);
}

// A monochrome bitmap keeps only black and white: each colour becomes the nearer one.
uint32_t ForBitmap(const Bitmap &bitmap, uint32_t rgb) {
    if (bitmap.bits_pixel != 1) return rgb & 0xFFFFFF;
    return NearestColor(MonochromeTable(), rgb) ? 0xFFFFFF : 0x000000;
}

// The scan lines [start, start + count) that exist in a DIB of `height` rows.
UINT LinesAvailable(UINT start, UINT count, int height) {
    if (start >= static_cast<UINT>(height)) return 0;
    return std::min<UINT>(count, static_cast<UINT>(height) - start);
}

// Decodes `lines` scan lines from `start` of an uncompressed DIB, or the whole of a
// compressed one, straight into the bitmap's rows (the DIB's top row on the bitmap's
// top row). Pixels an RLE stream does not draw keep what the bitmap holds.
bool PaintDib(Bitmap *bitmap, const BITMAPINFO *info, const DibFormat &format, UINT start, UINT lines, const void *bits,
              UINT usage, DeviceContext *dc) {
    std::vector<uint32_t> colors;
    if (!ReadColorTable(info, format, usage, SelectedPaletteEntries(dc), &colors)) return false;
    const auto *data = static_cast<const uint8_t *>(bits);
    if (!data) return false;
    // Every index of a paletted form, resolved once to what the bitmap stores: an
    // index past the colour table is black.
    uint32_t table[256] = {};
    if (format.bit_count <= 8) {
        for (size_t i = 0; i < (size_t{1} << format.bit_count); ++i)
            table[i] = ForBitmap(*bitmap, i < colors.size() ? colors[i] & 0xFFFFFF : 0);
    }
    Surface &surface = bitmap->surface;
    const bool deep = !Selectable(*bitmap);
    if (IsRle(format)) {
        if (format.size_image == 0) return false;
        if (!deep) {
            DecodeRleOnto(data, format.size_image, format.bit_count, table, format.width, format.height, &surface);
            return true;
        }
        // Onto a copy marked where nothing was drawn (decoded colours have no fourth
        // byte), then each drawn pixel as the depth keeps it.
        constexpr uint32_t kUndrawn = 0xFF000000;
        Surface drawn;
        drawn.Resize(surface.width, surface.height, kUndrawn);
        DecodeRleOnto(data, format.size_image, format.bit_count, table, format.width, format.height, &drawn);
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (drawn.Row(y)[x] != kUndrawn) StoreDeepColor(bitmap, x, y, drawn.Row(y)[x]);
        return true;
    }
    if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
    IndexedColors lookup;
    if (format.bit_count <= 8) MakeIndexedColors(table, 256, &lookup);
    const int width = std::min(format.width, surface.width);
    const bool per_pixel = bitmap->bits_pixel == 1 && format.bit_count > 8;
    ForRowBands(static_cast<int>(lines), int64_t{lines} * width, kDecodeBandPixels, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            // The k-th stored row is scan line start + k.
            const int64_t scan = int64_t{start} + k;
            const int64_t top = format.top_down ? scan : format.height - 1 - scan;
            if (top < 0 || top >= surface.height) continue;
            uint32_t *dst = surface.Row(static_cast<int>(top));
            DecodeDibRow(format, &lookup, data + format.stride * static_cast<size_t>(k), width, dst);
            if (per_pixel)
                for (int x = 0; x < width; ++x) dst[x] = ForBitmap(*bitmap, dst[x]);
            if (deep)
                for (int x = 0; x < width; ++x) StoreDeepColor(bitmap, x, static_cast<int>(top), dst[x]);
        }
    });
    return true;
}

// ---- GetDIBits ------------------------------------------------------------------------

// The colour table GetDIBits reports, and the colours its pixels are matched against.
struct QueryTable {
    std::vector<uint32_t> colors;  // what each index means
    size_t entries = 0;            // table entries written
};

QueryTable TableForQuery(int bit_count, UINT usage, DeviceContext *dc) {
    QueryTable table;
    if (bit_count > 8) return table;
    if (bit_count == 1)
        table.colors = MonochromeTable();
    else if (bit_count == 4)
        table.colors = VgaTable16();
    else
        table.colors.assign(256, 0);
    if (bit_count == 8)
        std::transform(SystemColorTable256(), SystemColorTable256() + 256, table.colors.begin(), RgbFromQuad);
    table.entries = table.colors.size();
    if (usage == DIB_PAL_COLORS) {
        // Index i means entry i of the DC's palette; pixels are matched against black for
        // the indices past its end, as the platform matches them.
        const std::vector<PALETTEENTRY> &palette = SelectedPaletteEntries(dc);
        for (size_t i = 0; i < table.colors.size(); ++i)
            table.colors[i] = i < palette.size() ? (uint32_t{palette[i].peRed} << 16) |
                                                       (uint32_t{palette[i].peGreen} << 8) | palette[i].peBlue
                                                 : 0;
    }
    return table;
}

void WriteQueryTable(BITMAPINFO *info, const QueryTable &table, UINT usage) {
    auto *out = reinterpret_cast<uint8_t *>(info) + info->bmiHeader.biSize;
    for (size_t i = 0; i < table.entries; ++i) {
        if (usage == DIB_PAL_COLORS) {
            const auto index = static_cast<WORD>(i);
            std::memcpy(out + 2 * i, &index, sizeof index);
        } else {
            const RGBQUAD q = QuadFromRgb(table.colors[i]);
            std::memcpy(out + 4 * i, &q, sizeof q);
        }
    }
}

// Scan lines [start, start + lines) of a DIB `height` rows high read from the bitmap,
// top row first; the DIB's top row is the bitmap's top row, missing pixels are black.
Surface ReadScanLines(const Bitmap &bitmap, const DibFormat &format, UINT start, UINT lines) {
    Surface image;
    image.Resize(format.width, static_cast<int>(lines), 0);
    for (int r = 0; r < static_cast<int>(lines); ++r) {
        const int64_t scan = format.top_down ? int64_t{start} + r : int64_t{start} + (lines - 1 - r);
        const int64_t top = format.top_down ? scan : format.height - 1 - scan;
        if (top < 0 || top >= bitmap.surface.height) continue;
        const int width = std::min(format.width, bitmap.surface.width);
        std::copy_n(bitmap.surface.Row(static_cast<int>(top)), width, image.Row(r));
        // A 16-bit bitmap's kept top bits are no colour.
        if (bitmap.bits_pixel == 16)
            for (int x = 0; x < width; ++x) image.Row(r)[x] &= ~kTopBit16;
    }
    return image;
}

// A 16-bit capture of a 16-bit bitmap hands back the top bits its pixels were given.
void CopyStoredTopBits(const Bitmap &bitmap, const DibFormat &format, UINT start, UINT lines, uint8_t *bits) {
    const int width = std::min(format.width, bitmap.surface.width);
    for (UINT k = 0; k < lines; ++k) {
        const int64_t scan = int64_t{start} + k;
        const int64_t top = format.top_down ? scan : format.height - 1 - scan;
        if (top < 0 || top >= bitmap.surface.height) continue;
        const uint32_t *row = bitmap.surface.Row(static_cast<int>(top));
        for (int x = 0; x < width; ++x)
            if (row[x] & kTopBit16) bits[format.stride * k + 2 * static_cast<size_t>(x) + 1] |= 0x80;
    }
}

// An 8-bit bitmap read at 8 bits against the system table it was made with gives each
// pixel's own entry: rows [start, start + lines) of `format` (8 bits, uncompressed).
void CopyStoredIndices(const Bitmap &bitmap, const DibFormat &format, UINT start, UINT lines, uint8_t *bits) {
    const int width = std::min(format.width, bitmap.surface.width);
    for (UINT k = 0; k < lines; ++k) {
        const int64_t scan = int64_t{start} + k;
        const int64_t top = format.top_down ? scan : format.height - 1 - scan;
        if (top < 0 || top >= bitmap.surface.height) continue;
        std::copy_n(bitmap.indices.begin() + static_cast<ptrdiff_t>(top * bitmap.surface.width), width,
                    bits + format.stride * k);
    }
}

std::vector<uint8_t> RleOf(const Surface &image, const std::vector<uint32_t> &colors, int bit_count) {
    std::vector<uint8_t> indices(image.pixels.size());
    uint32_t last = 0xFFFFFFFF;
    uint8_t last_index = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint32_t rgb = image.pixels[i] & 0xFFFFFF;
        if (rgb != last)
            last = rgb,
            last_index = static_cast<uint8_t>(NearestColor(colors, bit_count == 8 ? QuantizedColor(rgb) : rgb));
        indices[i] = last_index;
    }
    return EncodeRle(indices, image.width, image.height, bit_count);
}

// bit count 0: the bitmap's own form, without colour table or masks.
int DescribeBitmap(const Bitmap &bitmap, BITMAPINFOHEADER *header) {
    header->biWidth = bitmap.surface.width;
    header->biHeight = bitmap.surface.height;
    header->biPlanes = 1;
    header->biBitCount = bitmap.bits_pixel;
    header->biCompression = bitmap.bits_pixel == 32 || bitmap.bits_pixel == 16 ? BI_BITFIELDS : BI_RGB;
    header->biSizeImage = static_cast<DWORD>(DibStride(bitmap.surface.width, bitmap.bits_pixel) *
                                             static_cast<size_t>(bitmap.surface.height));
    header->biXPelsPerMeter = header->biYPelsPerMeter = 0;
    header->biClrUsed = header->biClrImportant = 0;
    return bitmap.surface.height;
}

int QueryDIBits(DeviceContext *dc, const Bitmap &bitmap, UINT start, UINT count, void *bits, BITMAPINFO *info,
                UINT usage) {
    BITMAPINFOHEADER *header = &info->bmiHeader;
    if (header->biSize != sizeof(BITMAPINFOHEADER) && header->biSize != sizeof(BITMAPV4HEADER) &&
        header->biSize != sizeof(BITMAPV5HEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (header->biBitCount == 0) return DescribeBitmap(bitmap, header);

    // Check the requested form on a copy: the masks of BI_BITFIELDS are ours to write.
    BITMAPINFOHEADER request = *header;
    const bool bitfields = request.biCompression == BI_BITFIELDS;
    if (bitfields && request.biBitCount != 16 && request.biBitCount != 32) return 0;
    if (bitfields) request.biCompression = BI_RGB;
    request.biSize = sizeof(BITMAPINFOHEADER);
    request.biClrUsed = 0;
    DibFormat format;
    if (!ParseDibFormat(&request, &format)) return 0;
    if (bitfields) format.compression = BI_BITFIELDS;

    const QueryTable table = TableForQuery(format.bit_count, usage, dc);
    header->biXPelsPerMeter = header->biYPelsPerMeter = 0;
    header->biClrUsed = header->biClrImportant = 0;
    WriteQueryTable(info, table, usage);
    if (bitfields) {
        auto *masks = reinterpret_cast<uint8_t *>(info) + 40;
        std::memcpy(masks, format.masks, sizeof format.masks);
    }

    if (IsRle(format)) {
        // The platform we follow refuses to compress here; the toolkit asks for it, so
        // the layer encodes, and the null-bits query reports the exact length.
        const UINT lines = bits ? LinesAvailable(start, count, format.height) : static_cast<UINT>(format.height);
        if (lines == 0) return 0;
        const std::vector<uint8_t> stream =
            RleOf(ReadScanLines(bitmap, format, bits ? start : 0, lines), table.colors, format.bit_count);
        if (!bits) {
            header->biSizeImage = static_cast<DWORD>(stream.size());
            return 1;
        }
        if (stream.size() > header->biSizeImage) return 0;  // the buffer the header allows is too short
        std::memcpy(bits, stream.data(), stream.size());
        header->biSizeImage = static_cast<DWORD>(stream.size());
        return static_cast<int>(lines);
    }

    header->biSizeImage = static_cast<DWORD>(format.image_bytes);
    if (!bits) return 1;
    const UINT lines = LinesAvailable(start, count, format.height);
    if (lines == 0) return 0;
    DibFormat part = format;
    part.height = static_cast<int>(lines);
    part.image_bytes = format.stride * lines;
    const Surface image = ReadScanLines(bitmap, format, start, lines);
    if (!EncodeDibRows(part, table.colors, image, static_cast<uint8_t *>(bits), part.image_bytes)) return 0;
    if (bitmap.bits_pixel == 8 && format.bit_count == 8 && usage == DIB_RGB_COLORS)
        CopyStoredIndices(bitmap, format, start, lines, static_cast<uint8_t *>(bits));
    if (bitmap.bits_pixel == 16 && format.bit_count == 16 && format.masks[0] == 0x7C00 && format.masks[1] == 0x3E0 &&
        format.masks[2] == 0x1F)
        CopyStoredTopBits(bitmap, format, start, lines, static_cast<uint8_t *>(bits));
    return static_cast<int>(lines);
}

// ---- StretchDIBits --------------------------------------------------------------------

// A span [lo, hi) along one axis.
struct Span {
    int64_t lo = 0;
    int64_t hi = 0;
    int64_t size() const { return hi - lo; }
};

// A position and signed extent as a span: a negative extent reaches back from the
// position, which it includes ([pos + extent + 1, pos + 1)), as the platform counts it.
Span SpanOf(int64_t pos, int64_t extent) {
    return extent >= 0 ? Span{pos, pos + extent} : Span{pos + extent + 1, pos + 1};
}

// The part of destination `dst` whose source pixels meet the image [0, size): the
// whole source rectangle `src` (image indices, possibly reaching past the image) is
// mapped onto the whole destination, and a destination pixel is drawn when its group
// of source pixels meets the image. Walk step k of a mirrored axis is dst.hi - 1 - k.
Span ReachedDestination(Span src, int64_t size, Span dst, bool mirrored) {
    const Axis axis{src.size(), dst.size(), true, false};
    const int64_t lo = -src.lo, hi = size - src.lo;  // the image as source steps
    auto last_of = [&](int64_t k) {
        int64_t first, last;
        axis.Sources(k, &first, &last);
        return last;
    };
    auto first_of = [&](int64_t k) {
        int64_t first, last;
        axis.Sources(k, &first, &last);
        return first;
    };
    // Both ends of each group grow with k: the first step whose group reaches lo, and
    // the first whose group starts at hi or later.
    int64_t a = 0, b = dst.size();
    while (a < b) {
        const int64_t m = a + (b - a) / 2;
        if (last_of(m) >= lo)
            b = m;
        else
            a = m + 1;
    }
    int64_t c = a, e = dst.size();
    while (c < e) {
        const int64_t m = c + (e - c) / 2;
        if (first_of(m) >= hi)
            e = m;
        else
            c = m + 1;
    }
    return mirrored ? Span{dst.hi - c, dst.hi - a} : Span{dst.lo + a, dst.lo + c};
}

Span Intersect(Span a, Span b) { return Span{std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// Draws `src` (the visible source rectangle of `image`) onto `dst` of the target, with
// the rop and stretch mode. Pixels an RLE stream skipped (those `written` leaves unmarked)
// leave the destination as it was.
bool DrawDecoded(const Target &target, Span dx, Span dy, bool mirror_x, bool mirror_y, const DecodedDib &image, Span sx,
                 Span sy, DWORD rop, int mode) {
    const int x0 = static_cast<int>(mirror_x ? dx.hi - 1 : dx.lo), w = static_cast<int>(dx.size());
    const int y0 = static_cast<int>(mirror_y ? dy.hi - 1 : dy.lo), h = static_cast<int>(dy.size());
    const int wx = mirror_x ? -w : w, hy = mirror_y ? -h : h;
    const int sx0 = static_cast<int>(sx.lo), sy0 = static_cast<int>(sy.lo);
    const int sw = static_cast<int>(sx.size()), sh = static_cast<int>(sy.size());
    const bool complete = std::all_of(image.written.begin(), image.written.end(), [](uint8_t m) { return m != 0; });
    if (complete) return StretchSurface(target, x0, y0, wx, hy, image.pixels, sx0, sy0, sw, sh, rop, mode);
    // Draw onto a copy of the part of the destination rectangle that reaches the target's
    // surface and clip, and the coverage of drawn source pixels alongside; then copy back
    // only what drawn pixels reached. The scratch is never larger than the surface.
    Span reach_x{-int64_t{target.origin.x}, int64_t{target.surface->width} - target.origin.x};
    Span reach_y{-int64_t{target.origin.y}, int64_t{target.surface->height} - target.origin.y};
    if (!target.clip.empty()) {
        Span clip_x{INT64_MAX, INT64_MIN}, clip_y{INT64_MAX, INT64_MIN};
        for (const RECT &r : target.clip) {
            clip_x = Span{std::min<int64_t>(clip_x.lo, r.left), std::max<int64_t>(clip_x.hi, r.right)};
            clip_y = Span{std::min<int64_t>(clip_y.lo, r.top), std::max<int64_t>(clip_y.hi, r.bottom)};
        }
        reach_x = Intersect(reach_x, Span{clip_x.lo - target.origin.x, clip_x.hi - target.origin.x});
        reach_y = Intersect(reach_y, Span{clip_y.lo - target.origin.y, clip_y.hi - target.origin.y});
    }
    const Span cx = Intersect(dx, reach_x), cy = Intersect(dy, reach_y);
    // Nothing reaches the surface: only the raster operation's verdict is left.
    if (cx.size() <= 0 || cy.size() <= 0)
        return StretchSurface(target, x0, y0, wx, hy, image.pixels, sx0, sy0, sw, sh, rop, mode);
    const int cw = static_cast<int>(cx.size()), ch = static_cast<int>(cy.size());
    Target scratch;
    Surface drawn;
    drawn.Resize(cw, ch, 0);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            GetTargetPixel(target, static_cast<int>(cx.lo) + i, static_cast<int>(cy.lo) + j, &drawn.Row(j)[i]);
    scratch.surface = &drawn;
    scratch.origin = POINT{static_cast<LONG>(-cx.lo), static_cast<LONG>(-cy.lo)};
    scratch.clip = {RECT{0, 0, cw, ch}};
    scratch.background = target.background;
    scratch.pattern = target.pattern;
    scratch.has_pattern = target.has_pattern;
    if (!StretchSurface(scratch, x0, y0, wx, hy, image.pixels, sx0, sy0, sw, sh, rop, mode)) return false;

    Surface mask, covered;
    mask.Resize(image.pixels.width, image.pixels.height, 0);
    for (size_t i = 0; i < mask.pixels.size(); ++i) mask.pixels[i] = image.written[i] ? 0xFFFFFF : 0;
    covered.Resize(cw, ch, 0);
    Target coverage = scratch;
    coverage.surface = &covered;
    StretchSurface(coverage, x0, y0, wx, hy, mask, sx0, sy0, sw, sh, SRCCOPY, mode);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            if (covered.Row(j)[i])
                PutPixel(target, static_cast<int>(cx.lo) + i, static_cast<int>(cy.lo) + j, drawn.Row(j)[i]);
    return true;
}

// Shrinking without combining, a DIB keeps one source pixel of each group, though not
// the one StretchBlt keeps. Of the whole source rectangle's S pixels shown on the
// destination's D, walk step k (columns from the left, rows from the bottom) keeps
// source step ceil(((k + 1) S - e) / D) - 1, e being (D - 1) / 2 across and D / 2 down;
// the steps after the previous kept one make its group. A step is drawn when its group
// meets the image, with the kept pixel moved inside the image when it lies past it.
int64_t KeptStep(int64_t k, int64_t src, int64_t dst, int64_t e) {
    const __int128 n = (__int128{k} + 1) * src - e;
    return static_cast<int64_t>((n + dst - 1) / dst) - 1;
}

// The first walk step whose kept source step is `at` or further.
int64_t FirstStepReaching(int64_t at, int64_t src, int64_t dst, int64_t e) {
    const __int128 n = __int128{at} * dst + e;
    return n <= 0 ? 0 : static_cast<int64_t>(n / src);
}

// One shrunk axis: the image indices kept by the drawn walk steps [first, first + n).
struct KeptAxis {
    int64_t first = 0;
    std::vector<int> index;
};

// `src` spans image indices [0, size); rows are walked from the bottom (from_hi).
KeptAxis KeepAxis(Span src, int64_t size, int64_t dst, bool from_hi) {
    const int64_t steps = src.size(), e = from_hi ? dst / 2 : (dst - 1) / 2;
    // The image as walk steps [lo, hi).
    const int64_t lo = from_hi ? src.hi - size : -src.lo, hi = lo + size;
    KeptAxis kept;
    kept.first = FirstStepReaching(lo, steps, dst, e);
    const int64_t last = std::min(dst - 1, FirstStepReaching(hi - 1, steps, dst, e));
    for (int64_t k = kept.first; k <= last; ++k) {
        const int64_t u = std::clamp(KeptStep(k, steps, dst, e), lo, hi - 1);
        kept.index.push_back(static_cast<int>(from_hi ? src.hi - 1 - u : src.lo + u));
    }
    return kept;
}

// Gathers the kept pixels of each shrunk axis into a smaller image that reaches the
// destination pixel for pixel: `sx`, `sy` become its spans and `dx`, `dy` the
// destination's drawn part. An axis that is not shrunk keeps its visible pixels
// (`vis_x`, `vis_y`), with the source rectangle `src_x`, `src_y` and the destination
// `full_x`, `full_y` as they were.
void KeepShrunk(DecodedDib *image, Span src_x, Span src_y, Span vis_x, Span vis_y, Span full_x, Span full_y,
                bool mirror_x, bool mirror_y, Span *sx, Span *sy, Span *dx, Span *dy) {
    std::vector<int> cols, rows;
    *dx = full_x;
    *dy = full_y;
    *sx = Span{src_x.lo - vis_x.lo, src_x.hi - vis_x.lo};
    *sy = Span{src_y.lo - vis_y.lo, src_y.hi - vis_y.lo};
    if (full_x.size() < src_x.size()) {
        const KeptAxis kept = KeepAxis(src_x, image->pixels.width, full_x.size(), false);
        const auto n = static_cast<int64_t>(kept.index.size());
        cols = kept.index;
        *dx = mirror_x ? Span{full_x.hi - kept.first - n, full_x.hi - kept.first}
                       : Span{full_x.lo + kept.first, full_x.lo + kept.first + n};
        *sx = Span{0, n};
    } else {
        for (int64_t x = vis_x.lo; x < vis_x.hi; ++x) cols.push_back(static_cast<int>(x));
    }
    if (full_y.size() < src_y.size()) {
        const KeptAxis kept = KeepAxis(src_y, image->pixels.height, full_y.size(), true);
        const auto n = static_cast<int64_t>(kept.index.size());
        rows.assign(kept.index.rbegin(), kept.index.rend());  // top row first
        *dy = mirror_y ? Span{full_y.lo + kept.first, full_y.lo + kept.first + n}
                       : Span{full_y.hi - kept.first - n, full_y.hi - kept.first};
        *sy = Span{0, n};
    } else {
        for (int64_t y = vis_y.lo; y < vis_y.hi; ++y) rows.push_back(static_cast<int>(y));
    }
    const auto w = static_cast<int>(cols.size()), h = static_cast<int>(rows.size());
    DecodedDib kept;
    kept.pixels.Resize(w, h, 0);
    if (!image->written.empty()) kept.written.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const size_t from = static_cast<size_t>(rows[j]) * static_cast<size_t>(image->pixels.width) + cols[i];
            kept.pixels.Row(j)[i] = image->pixels.pixels[from];
            if (!kept.written.empty()) kept.written[static_cast<size_t>(j) * w + i] = image->written[from];
        }
    }
    *image = std::move(kept);
}

int StretchDib(HDC handle, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void *bits,
               const BITMAPINFO *info, UINT usage, DWORD rop) {
    DeviceContext *dc = LookupDC(handle);
    Target target;
    if (!dc || !ResolveTarget(dc, &target)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibFormat format;
    if (!info || !bits || !ParseDibFormat(info, &format)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (sw == 0 || sh == 0) return 0;
    // A top-down DIB read upwards draws nothing (Wine answers 0).
    if (format.top_down && sh < 0) return 0;

    // Source rows as they are shown, top row 0. sy counts from the bottom row of a
    // bottom-up DIB and from the top row of a top-down one.
    const int64_t height = format.height;
    const Span src_x = SpanOf(sx, sw);
    Span src_y = format.top_down ? SpanOf(sy, sh) : SpanOf(height - sy - sh, sh);
    const Span image_x{0, format.width}, image_y{0, height};
    // A negative source height that reaches past the image slides back inside it.
    if (sh < 0 && Intersect(src_y, image_y).size() > 0) {
        if (src_y.hi > height) src_y = Span{src_y.lo - (src_y.hi - height), height};
        if (src_y.lo < 0) src_y = Span{0, std::min(height, src_y.hi - src_y.lo)};
    }
    const Span vis_x = Intersect(src_x, image_x), vis_y = Intersect(src_y, image_y);
    if (vis_x.size() <= 0 || vis_y.size() <= 0) return 0;
    if (dw == 0 || dh == 0) return format.height;  // nothing to draw, but the source is fine

    // Pixels an RLE stream skips keep what lies under them only when the whole image is
    // copied at its own size; every other draw paints them in entry 0.
    const bool whole_at_own_size =
        sx == 0 && sy == 0 && sw == format.width && sh == height && dw == sw && dh == sh && rop == SRCCOPY;
    DecodedDib image;
    if (!DecodeDib(info, format, bits, usage, dc, !whole_at_own_size, &image)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The whole source rectangle is mapped onto the whole destination, past the image
    // or not; destination pixels whose sources lie past the image are left alone.
    const bool mirror_x = (sw < 0) != (dw < 0), mirror_y = (sh < 0) != (dh < 0);
    const Span full_x = SpanOf(dx, dw), full_y = SpanOf(dy, dh);
    // An extent of INT_MIN spans 2^31 pixels, more than the drawing's int extents carry.
    if (std::max({src_x.size(), src_y.size(), full_x.size(), full_y.size()}) > INT_MAX) return 0;
    // HALFTONE takes the rectangles as asked, as StretchBlt's: it places the part on the image itself.
    const Span asked_y = format.top_down ? SpanOf(sy, sh) : SpanOf(height - sy - sh, sh);
    if (dc->stretch_mode == HALFTONE && (full_x.size() != src_x.size() || full_y.size() != asked_y.size())) {
        if (!DrawDecoded(target, full_x, full_y, mirror_x, mirror_y, image, src_x, asked_y, rop, HALFTONE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return format.height;
    }
    Span dst_x = full_x, dst_y = full_y;
    Span keep_x = src_x, keep_y = src_y;
    const bool combine = dc->stretch_mode == BLACKONWHITE || dc->stretch_mode == WHITEONBLACK;
    if (!combine && (full_x.size() < src_x.size() || full_y.size() < src_y.size()))
        KeepShrunk(&image, src_x, src_y, vis_x, vis_y, full_x, full_y, mirror_x, mirror_y, &keep_x, &keep_y, &dst_x,
                   &dst_y);
    if (dst_x.size() <= 0 || dst_y.size() <= 0) return format.height;
    // Raster operations without a source paint what the visible source reaches.
    if (!UsesSource(RopCode(rop))) {
        const Span reach_x = ReachedDestination(keep_x, image.pixels.width, dst_x, mirror_x);
        const Span reach_y = ReachedDestination(keep_y, image.pixels.height, dst_y, mirror_y);
        if (reach_x.size() > 0 && reach_y.size() > 0 &&
            !StretchSurface(target, static_cast<int>(reach_x.lo), static_cast<int>(reach_y.lo),
                            static_cast<int>(reach_x.size()), static_cast<int>(reach_y.size()), image.pixels, 0, 0, 1,
                            1, rop, dc->stretch_mode)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return format.height;
    }
    if (!DrawDecoded(target, dst_x, dst_y, mirror_x, mirror_y, image, keep_x, keep_y, rop, dc->stretch_mode)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // a raster operation the layer does not carry out
        return 0;
    }
    return format.height;
}

}  // namespace
}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                              const BITMAPINFO *info, UINT usage) try {
    LogCall("CreateDIBitmap(" + FormatHandle(hdc) + ", " + FormatHandle(header) + ", " + std::to_string(init) + ", " +
            FormatHandle(bits) + ", " + FormatHandle(info) + ", " + std::to_string(usage) + ")");
    DeviceContext *dc = hdc ? LookupDC(hdc) : nullptr;
    if (hdc && !dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (header && HasNoArea(header)) return StockBitmap();
    DibFormat size, format;
    const bool initialise = (init & CBM_INIT) && bits;
    if (!header || (init & ~static_cast<DWORD>(CBM_INIT)) || !ParseDibFormat(header, &size) ||
        (initialise &&
         (!info || !ParseDibFormat(info, &format) || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) ||
          (IsRle(format) && format.size_image == 0) || HasEmptyMask(format)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP handle = NewBitmap(size.width, size.height, CompatibleBitsPixel(dc));
    if (!handle) return nullptr;
    if (initialise && IsRle(format)) {
        Surface &surface = LookupBitmap(handle)->surface;
        PreferSmallPages(surface.pixels.data(), surface.pixels.size() * sizeof(uint32_t));
    }
    if (initialise &&
        !PaintDib(LookupBitmap(handle), info, format, 0, static_cast<UINT>(format.height), bits, usage, dc)) {
        DeleteObject(handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return handle;
} catch (...) {
    return OutOfMemory<HBITMAP>();
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
                     UINT usage) try {
    LogCall("SetDIBits(" + FormatHandle(hdc) + ", " + FormatHandle(hbm) + FormatNumbers({start, lines}) + ", " +
            FormatHandle(bits) + ", " + FormatHandle(info) + ", " + std::to_string(usage) + ")");
    Bitmap *bitmap = LookupBitmap(hbm);
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibFormat format;
    if (!bits || !info || !ParseDibFormat(info, &format)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT available = LinesAvailable(start, lines, format.height);
    if (available == 0) return 0;
    if (!PaintDib(bitmap, info, format, start, available, bits, usage, LookupDC(hdc))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<int>(available);
} catch (...) {
    return OutOfMemory<int>();
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) try {
    LogCall("GetDIBits(" + FormatHandle(hdc) + ", " + FormatHandle(hbm) + FormatNumbers({start, lines}) + ", " +
            FormatHandle(bits) + ", " + FormatHandle(info) + ", " + std::to_string(usage) + ")");
    if (ShouldFailCall("GetDIBits")) return 0;
    DeviceContext *dc = LookupDC(hdc);
    Bitmap *bitmap = LookupBitmap(hbm);
    if (!dc || !bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int result = QueryDIBits(dc, *bitmap, start, lines, bits, info, usage);
    if (result != 0) EditDIBitsHeader(&info->bmiHeader);
    return result;
} catch (...) {
    return OutOfMemory<int>();
}

int WINAPI StretchDIBits(HDC hdc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const void *bits,
                         const BITMAPINFO *info, UINT usage, DWORD rop) try {
    LogCall("StretchDIBits(" + FormatHandle(hdc) + FormatNumbers({dx, dy, dw, dh, sx, sy, sw, sh}) + ", " +
            FormatHandle(bits) + ", " + FormatHandle(info) + FormatNumbers({usage, static_cast<long long>(rop)}) + ")");
    if (ShouldFailCall("StretchDIBits")) return 0;
    return StretchDib(hdc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
} catch (...) {
    return OutOfMemory<int>();
}

}  // extern "C"
