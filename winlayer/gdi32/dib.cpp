// The DIB functions: CreateDIBitmap and SetDIBits decode a packed DIB into a device
// bitmap, GetDIBits answers header queries and writes scan lines in any supported
// form (RLE included), StretchDIBits draws a DIB's rectangle through a DC.
#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"

#include <algorithm>
#include <cstring>

namespace winlayer::gdi {
namespace {

std::string IntArgs(std::initializer_list<long long> values) {
    std::string text;
    for (long long v : values) text += ", " + std::to_string(v);
    return text;
}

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

bool DecodeDib(const BITMAPINFO *info, const DibFormat &format, const void *bits, UINT usage, DeviceContext *dc,
               DecodedDib *out) {
    std::vector<uint32_t> colors;
    if (!ReadColorTable(info, format, usage, SelectedPaletteEntries(dc), &colors)) return false;
    const auto *data = static_cast<const uint8_t *>(bits);
    if (!IsRle(format)) return DecodeDibRows(format, colors, data, BitsLength(format), &out->pixels);
    if (format.size_image == 0) return false;
    out->pixels.Resize(format.width, format.height, 0);
    DecodeRle(data, format.size_image, format.bit_count, colors, &out->pixels, &out->written);
    return true;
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
bool PaintDib(Bitmap *bitmap, const BITMAPINFO *info, const DibFormat &format, UINT start, UINT lines,
              const void *bits, UINT usage, DeviceContext *dc) {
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
    if (IsRle(format)) {
        if (format.size_image == 0) return false;
        DecodeRleOnto(data, format.size_image, format.bit_count, table, format.width, format.height, &surface);
        return true;
    }
    if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
    const int width = std::min(format.width, surface.width);
    const bool per_pixel = bitmap->bits_pixel == 1 && format.bit_count > 8;
    for (UINT k = 0; k < lines; ++k) {
        // The k-th stored row is scan line start + k.
        const int64_t scan = int64_t{start} + k;
        const int64_t top = format.top_down ? scan : format.height - 1 - scan;
        if (top < 0 || top >= surface.height) continue;
        uint32_t *dst = surface.Row(static_cast<int>(top));
        DecodeDibRow(format, table, data + format.stride * k, width, dst);
        if (per_pixel)
            for (int x = 0; x < width; ++x) dst[x] = ForBitmap(*bitmap, dst[x]);
    }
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
    if (bit_count == 1) table.colors = MonochromeTable();
    else if (bit_count == 4) table.colors = VgaTable16();
    else table.colors.assign(256, 0);
    if (bit_count == 8)
        std::transform(SystemColorTable256(), SystemColorTable256() + 256, table.colors.begin(), RgbFromQuad);
    table.entries = table.colors.size();
    if (usage == DIB_PAL_COLORS) {
        // Index i means entry i of the DC's palette; indices past its end mean nothing.
        const std::vector<PALETTEENTRY> &palette = SelectedPaletteEntries(dc);
        table.colors.resize(std::min(table.entries, palette.size()));
        for (size_t i = 0; i < table.colors.size(); ++i)
            table.colors[i] = (uint32_t{palette[i].peRed} << 16) | (uint32_t{palette[i].peGreen} << 8) | palette[i].peBlue;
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
    }
    return image;
}

std::vector<uint8_t> RleOf(const Surface &image, const std::vector<uint32_t> &colors, int bit_count) {
    std::vector<uint8_t> indices(image.pixels.size());
    uint32_t last = 0xFFFFFFFF;
    uint8_t last_index = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint32_t rgb = image.pixels[i] & 0xFFFFFF;
        if (rgb != last) last = rgb, last_index = static_cast<uint8_t>(NearestColor(colors, rgb));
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
    header->biCompression = bitmap.bits_pixel == 32 ? BI_BITFIELDS : BI_RGB;
    header->biSizeImage =
        static_cast<DWORD>(DibStride(bitmap.surface.width, bitmap.bits_pixel) * static_cast<size_t>(bitmap.surface.height));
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

// The part of the destination that the visible part of the source lands on: cut from
// each end of the destination what was cut from the matching end of the source, the
// ends swapped when the axis is mirrored.
Span VisibleDestination(Span src, Span visible, Span dst, bool mirrored) {
    const int64_t lo_cut = visible.lo - src.lo, hi_cut = src.hi - visible.hi;
    auto scale = [&](int64_t cut) { return (cut * dst.size() + src.size() / 2) / src.size(); };
    return mirrored ? Span{dst.lo + scale(hi_cut), dst.hi - scale(lo_cut)}
                    : Span{dst.lo + scale(lo_cut), dst.hi - scale(hi_cut)};
}

Span Intersect(Span a, Span b) { return Span{std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// Draws `src` (the visible source rectangle of `image`) onto `dst` of the target, with
// the rop and stretch mode. With keep_skipped, pixels an RLE stream skipped leave the
// destination as it was; otherwise they draw as the black the decoded image holds.
bool DrawDecoded(const Target &target, Span dx, Span dy, bool mirror_x, bool mirror_y, const DecodedDib &image,
                 Span sx, Span sy, DWORD rop, int mode, bool keep_skipped) {
    const int x0 = static_cast<int>(mirror_x ? dx.hi - 1 : dx.lo), w = static_cast<int>(dx.size());
    const int y0 = static_cast<int>(mirror_y ? dy.hi - 1 : dy.lo), h = static_cast<int>(dy.size());
    const int wx = mirror_x ? -w : w, hy = mirror_y ? -h : h;
    const int sx0 = static_cast<int>(sx.lo), sy0 = static_cast<int>(sy.lo);
    const int sw = static_cast<int>(sx.size()), sh = static_cast<int>(sy.size());
    const bool complete =
        !keep_skipped || std::all_of(image.written.begin(), image.written.end(), [](uint8_t m) { return m != 0; });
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
    if (cx.size() <= 0 || cy.size() <= 0) return StretchSurface(target, x0, y0, wx, hy, image.pixels, sx0, sy0, sw, sh, rop, mode);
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

    DecodedDib image;
    if (!DecodeDib(info, format, bits, usage, dc, &image)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool mirror_x = (sw < 0) != (dw < 0), mirror_y = (sh < 0) != (dh < 0);
    const Span dst_x = VisibleDestination(src_x, vis_x, SpanOf(dx, dw), mirror_x);
    const Span dst_y = VisibleDestination(src_y, vis_y, SpanOf(dy, dh), mirror_y);
    // Skipped pixels keep the destination only when the image is drawn 1:1 from its
    // origin (mirrored or not); stretched, or from another corner, Wine 8 draws them black.
    const bool keep_skipped = sx == 0 && sy == 0 && int64_t{sw} * sw == int64_t{dw} * dw &&
                              int64_t{sh} * sh == int64_t{dh} * dh;
    if (dst_x.size() > 0 && dst_y.size() > 0 &&
        !DrawDecoded(target, dst_x, dst_y, mirror_x, mirror_y, image, vis_x, vis_y, rop, dc->stretch_mode,
                     keep_skipped)) {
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
    LogCall("CreateDIBitmap(" + HandleText(hdc) + ", " + HandleText(header) + ", " + std::to_string(init) + ", " +
            HandleText(bits) + ", " + HandleText(info) + ", " + std::to_string(usage) + ")");
    DeviceContext *dc = hdc ? LookupDC(hdc) : nullptr;
    if (hdc && !dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DibFormat size, format;
    const bool initialise = (init & CBM_INIT) && bits;
    if (!header || (init & ~static_cast<DWORD>(CBM_INIT)) || !ParseDibFormat(header, &size) ||
        (initialise && (!info || !ParseDibFormat(info, &format) ||
                        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) ||
                        (IsRle(format) && format.size_image == 0)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP handle = NewBitmap(size.width, size.height, CompatibleBitsPixel(dc));
    if (!handle) return nullptr;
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
    LogCall("SetDIBits(" + HandleText(hdc) + ", " + HandleText(hbm) + IntArgs({start, lines}) + ", " +
            HandleText(bits) + ", " + HandleText(info) + ", " + std::to_string(usage) + ")");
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
    LogCall("GetDIBits(" + HandleText(hdc) + ", " + HandleText(hbm) + IntArgs({start, lines}) + ", " +
            HandleText(bits) + ", " + HandleText(info) + ", " + std::to_string(usage) + ")");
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
    LogCall("StretchDIBits(" + HandleText(hdc) + IntArgs({dx, dy, dw, dh, sx, sy, sw, sh}) + ", " + HandleText(bits) +
            ", " + HandleText(info) + IntArgs({usage, static_cast<long long>(rop)}) + ")");
    if (ShouldFailCall("StretchDIBits")) return 0;
    return StretchDib(hdc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
} catch (...) {
    return OutOfMemory<int>();
}

}  // extern "C"
