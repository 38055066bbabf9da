// The DIB functions: CreateDIBitmap and SetDIBits decode a packed DIB into a device
// bitmap, GetDIBits answers header queries and writes scan lines in any supported
// form (RLE included), StretchDIBits draws a DIB's rectangle through a DC.
#include "common/bands.h"
#include "gdi32/colorlookup.h"
#include "gdi32/dibbands.h"
#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"
#include "gdi32/halftone.h"
#include "gdi32/rle.h"
#include "gdi32/rowconvert.h"
#include "gdi32/stretch.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace winlayer::gdi {
namespace {

bool IsRle(const DibFormat &format) { return format.compression == BI_RLE8 || format.compression == BI_RLE4; }

// Part of a DIB decoded to pixels, top row first; for RLE, `written` marks the pixels the
// stream drew (the others must keep what lies under them).
struct DecodedDib {
    Surface pixels;
    PixelMask written;  // empty: every pixel was drawn
};

// Sizes a scratch surface whose every pixel is about to be written (or, where an RLE
// stream draws nothing, passed over by its mask), keeping the storage it has: the bands
// of one draw decode into the same pages.
void Reshape(Surface *surface, int width, int height) {
    surface->width = width;
    surface->height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (count <= surface->pixels.capacity()) {
        surface->pixels.resize(count);
        return;
    }
    // Exactly as large as asked: growing in place could double the storage.
    surface->Resize(width, height, 0);
}

// A DIB being drawn, ready to decode any of its rows and columns: a draw decodes only
// what reaches the destination.
class DibSource {
public:
    // With fill_skipped, the pixels an RLE stream skips take the colour of entry 0, as the
    // platform paints them in every draw but a whole image at its own size. False when
    // the DIB cannot be decoded.
    bool Open(const BITMAPINFO *info, const DibFormat &format, const void *bits, UINT usage, DeviceContext *dc,
              bool fill_skipped) {
        format_ = format;
        bits_ = static_cast<const uint8_t *>(bits);
        fill_skipped_ = fill_skipped;
        if (!ReadColorTable(info, format, usage, SelectedPaletteEntries(dc), &colors_)) return false;
        // Onto a 1-bit bitmap, the one entry nearest the background colour becomes white
        // and every other black, whatever the entries hold (probes/pal_mono.txt).
        Target target;
        if (format.bit_count <= 8 && !colors_.empty() && ResolveTarget(dc, &target) && target.monochrome) {
            const size_t nearest = NearestColor(colors_, target.background);
            for (size_t i = 0; i < colors_.size(); ++i)
                colors_[i] = i == nearest ? target.background : target.background ^ 1;
        }
        if (IsRle(format)) {
            if (format.size_image == 0) return false;
            rle_.emplace(bits_, format.size_image, format.bit_count, colors_, format.width, format.height,
                         fill_skipped);
            return true;
        }
        if (format.compression != BI_RGB && format.compression != BI_BITFIELDS) return false;
        // An index past the colour table is black.
        if (format.bit_count <= 8)
            MakeIndexedColors(colors_.data(), std::min(colors_.size(), size_t{1} << format.bit_count), &lookup_);
        return true;
    }
    bool Rle() const { return rle_.has_value(); }
    // True when the pixels the stream skips must keep what lies under them.
    bool Masked() const { return rle_.has_value() && !fill_skipped_; }

    // Image rows `rows` (top row 0) and columns `cols`, each ascending and distinct, as
    // out->pixels (cols x rows) and, for an RLE image whose skipped pixels are not
    // painted, out->written; the storage `out` has is reused.
    void Decode(const std::vector<int> &rows, const std::vector<int> &cols, DecodedDib *out) {
        const auto nc = static_cast<int>(cols.size()), nr = static_cast<int>(rows.size());
        Reshape(&out->pixels, nc, nr);
        out->written.clear();
        if (rle_) {
            PreferSmallPages(out->pixels.pixels.data(), out->pixels.pixels.size() * sizeof(uint32_t));
            rle_->Decode(rows, cols, &out->pixels, &out->written);
            if (fill_skipped_) {
                const uint32_t first = colors_.empty() ? 0 : colors_[0] & 0xFFFFFF;
                for (size_t i = 0; i < out->written.size(); ++i)
                    if (!out->written[i]) out->pixels.pixels[i] = first;
                out->written.clear();
            }
            return;
        }
        // Rows are decoded from a byte boundary at every bit count (a multiple of 8
        // pixels) up to the last column asked for, straight into place when the columns
        // run unbroken from there.
        const int c0 = cols.front(), c1 = cols.back() + 1, start = c0 & ~7;
        const bool in_place = start == c0 && c1 - c0 == nc;
        const size_t offset = static_cast<size_t>(start) * format_.bit_count / 8;
        ForRowBands(nr, int64_t{nr} * nc, kDecodeBandPixels, [&](int first, int last) {
            std::vector<uint32_t> line(in_place ? 0 : static_cast<size_t>(c1 - start));
            for (int k = first; k < last; ++k) {
                const size_t stored = static_cast<size_t>(format_.top_down ? rows[k] : format_.height - 1 - rows[k]);
                const uint8_t *row = bits_ + stored * format_.stride + offset;
                if (in_place) {
                    DecodeDibRow(format_, &lookup_, row, nc, out->pixels.Row(k));
                    continue;
                }
                DecodeDibRow(format_, &lookup_, row, c1 - start, line.data());
                uint32_t *dst = out->pixels.Row(k);
                for (int i = 0; i < nc; ++i) dst[i] = line[static_cast<size_t>(cols[i] - start)];
            }
        });
    }

private:
    DibFormat format_;
    const uint8_t *bits_ = nullptr;
    std::vector<uint32_t> colors_;
    IndexedColors lookup_;
    bool fill_skipped_ = false;
    std::optional<RleWindows> rle_;
};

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

// The bitmap's row (top row 0) that stored row k of scan lines [start, start + lines) of
// `format` shows. Scan lines count from the bottom row in both row orders
// (probes/layer_answers.txt): a top-down block holds them top row first.
int64_t StoredRowTop(const DibFormat &format, UINT start, UINT lines, int64_t k) {
    return format.top_down ? int64_t{format.height} - start - lines + k : format.height - 1 - (int64_t{start} + k);
}

// Backs the bitmap rows that stored rows [first, last) land on with memory before a band
// writes them all: fresh pages of a large bitmap cost one call, not a fault each, and
// each band takes its own.
void PopulateBandRows(Surface &surface, const DibFormat &format, UINT start, UINT lines, int first, int last) {
    const int64_t a = StoredRowTop(format, start, lines, first), b = StoredRowTop(format, start, lines, last - 1);
    const int64_t top0 = std::max<int64_t>(std::min(a, b), 0);
    const int64_t top1 = std::min<int64_t>(std::max(a, b), int64_t{surface.height} - 1);
    if (top0 > top1) return;
    PopulateForWriting(surface.Row(static_cast<int>(top0)),
                       static_cast<size_t>(top1 - top0 + 1) * static_cast<size_t>(surface.width) * sizeof(uint32_t));
}

// Decodes `lines` scan lines from `start` of an uncompressed DIB, or the whole of a
// compressed one, straight into the bitmap's rows (the DIB's top row on the bitmap's
// top row). Pixels an RLE stream does not draw keep what the bitmap holds. Scan lines
// count from the bottom row in both row orders: the rows of a top-down block end on
// scan line start (probes/layer_answers.txt), and no more rows than the DIB has are
// read of it.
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
    const UINT rows = std::min<UINT>(lines, static_cast<UINT>(format.height));
    ForRowBands(static_cast<int>(rows), int64_t{rows} * width, kDecodeBandPixels, [&](int first, int last) {
        PopulateBandRows(surface, format, start, lines, first, last);
        for (int k = first; k < last; ++k) {
            const int64_t top = StoredRowTop(format, start, lines, k);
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
        const int64_t top = StoredRowTop(format, start, lines, format.top_down ? r : int64_t{lines} - 1 - r);
        if (top < 0 || top >= bitmap.surface.height) continue;
        const int width = std::min(format.width, bitmap.surface.width);
        std::copy_n(bitmap.surface.Row(static_cast<int>(top)), width, image.Row(r));
        // A 16-bit bitmap's kept top bits are no colour.
        if (bitmap.bits_pixel == 16)
            for (int x = 0; x < width; ++x) image.Row(r)[x] &= ~kTopBit16;
    }
    return image;
}

// Calls visit(row, k) for scan line k of rows [start, start + lines) of `format`, with
// the bitmap's row it reads (top row 0), for the rows the bitmap has.
template <typename Visit>
void ForStoredRows(const Bitmap &bitmap, const DibFormat &format, UINT start, UINT lines, Visit visit) {
    for (UINT k = 0; k < lines; ++k) {
        const int64_t top = StoredRowTop(format, start, lines, k);
        if (top >= 0 && top < bitmap.surface.height) visit(static_cast<int>(top), k);
    }
}

// A 16-bit capture of a 16-bit bitmap hands back the top bits its pixels were given.
void CopyStoredTopBits(const Bitmap &bitmap, const DibFormat &format, UINT start, UINT lines, uint8_t *bits) {
    const int width = std::min(format.width, bitmap.surface.width);
    ForStoredRows(bitmap, format, start, lines, [&](int top, UINT k) {
        const uint32_t *row = bitmap.surface.Row(top);
        for (int x = 0; x < width; ++x)
            if (row[x] & kTopBit16) bits[format.stride * k + 2 * static_cast<size_t>(x) + 1] |= 0x80;
    });
}

// An 8-bit bitmap read at 8 bits against the system table it was made with gives each
// pixel's own entry: rows [start, start + lines) of `format` (8 bits, uncompressed).
void CopyStoredIndices(const Bitmap &bitmap, const DibFormat &format, UINT start, UINT lines, uint8_t *bits) {
    const int width = std::min(format.width, bitmap.surface.width);
    ForStoredRows(bitmap, format, start, lines, [&](int top, UINT k) {
        std::copy_n(bitmap.indices.begin() + static_cast<ptrdiff_t>(int64_t{top} * bitmap.surface.width), width,
                    bits + format.stride * k);
    });
}

// Rows are encoded on their own, so bands of rows are matched and encoded side by side
// and their streams joined bottom band first, each without its end-of-bitmap.
std::vector<uint8_t> RleOf(const Surface &image, const std::vector<uint32_t> &colors, int bit_count, bool exact) {
    if (image.width <= 0 || image.height <= 0) return {};
    const auto width = static_cast<size_t>(image.width);
    std::vector<std::vector<uint8_t>> bands(static_cast<size_t>(image.height));
    const auto pixels_in_all = static_cast<int64_t>(image.pixels.size());
    ColorLookup shared(colors, bit_count == 8 && !exact);
    const bool share = RowBandsShared(image.height, pixels_in_all, kDecodeBandPixels);
    if (share) shared.FindAll();
    ForRowBands(image.height, pixels_in_all, kDecodeBandPixels, [&](int first, int last) {
        std::vector<uint8_t> indices(width * static_cast<size_t>(last - first));
        const uint32_t *pixels = image.Row(first);
        if (share) {
            for (size_t i = 0; i < indices.size(); ++i)
                indices[i] = static_cast<uint8_t>(shared.IndexOfFound(pixels[i]));
        } else {
            for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(shared.IndexOf(pixels[i]));
        }
        std::vector<uint8_t> &out = bands[static_cast<size_t>(first)];
        out = EncodeRle(indices, image.width, last - first, bit_count);
        out.resize(out.size() - 2);
    });
    size_t total = 2;
    for (const auto &band : bands) total += band.size();
    std::vector<uint8_t> stream;
    stream.reserve(total);
    for (auto band = bands.rbegin(); band != bands.rend(); ++band)
        stream.insert(stream.end(), band->begin(), band->end());
    stream.push_back(0);
    stream.push_back(1);  // end of bitmap
    return stream;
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
    // The black and white of a monochrome bitmap are matched as they are, not cut to
    // five bits a channel first (probes/pal_capture.txt).
    const bool exact = bitmap.bits_pixel == 1;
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
            RleOf(ReadScanLines(bitmap, format, bits ? start : 0, lines), table.colors, format.bit_count, exact);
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
    if (!EncodeDibRows(part, table.colors, image, static_cast<uint8_t *>(bits), part.image_bytes, exact)) return 0;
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
Span ReachedDestination(Span src, int64_t size, Span dst, bool mirrored, bool reversed = false) {
    const Axis axis{src.size(), dst.size(), true, false};
    // The image as source steps; a source walked backwards steps from its last pixel.
    const int64_t lo = reversed ? src.hi - size : -src.lo, hi = reversed ? src.hi : size - src.lo;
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
    // the first whose group starts at hi or later, each found by bisection.
    auto first_step = [&](int64_t from, auto reached) {
        int64_t low = from, high = dst.size();
        while (low < high) {
            const int64_t m = low + (high - low) / 2;
            if (reached(m))
                high = m;
            else
                low = m + 1;
        }
        return low;
    };
    const int64_t a = first_step(0, [&](int64_t k) { return last_of(k) >= lo; });
    const int64_t c = first_step(a, [&](int64_t k) { return first_of(k) >= hi; });
    return mirrored ? Span{dst.hi - c, dst.hi - a} : Span{dst.lo + a, dst.lo + c};
}

Span Intersect(Span a, Span b) { return Span{std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// Draws `src` (the visible source rectangle of `image`) onto `dst` of the target, with
// the rop and stretch mode. Pixels an RLE stream skipped (those `written` leaves unmarked)
// leave the destination as it was.
bool DrawDecoded(const Target &target, Span dx, Span dy, bool mirror_x, bool mirror_y, const DecodedDib &image, Span sx,
                 Span sy, DWORD rop, int mode, bool reverse_x = false, bool reverse_y = false) {
    const int x0 = static_cast<int>(mirror_x ? dx.hi - 1 : dx.lo), w = static_cast<int>(dx.size());
    const int y0 = static_cast<int>(mirror_y ? dy.hi - 1 : dy.lo), h = static_cast<int>(dy.size());
    const int wx = mirror_x ? -w : w, hy = mirror_y ? -h : h;
    // A source walked backwards (reverse_x, reverse_y) is stretched as StretchBlt stretches one.
    const int sx0 = static_cast<int>(reverse_x ? sx.hi - 1 : sx.lo),
              sy0 = static_cast<int>(reverse_y ? sy.hi - 1 : sy.lo);
    const int sw = static_cast<int>(reverse_x ? -sx.size() : sx.size());
    const int sh = static_cast<int>(reverse_y ? -sy.size() : sy.size());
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

// How the columns (or rows) of the image a draw stretches map to the DIB's: shifted by
// `shift`, or, along a shrunk axis, the DIB pixels kept by consecutive walk steps (rows
// top row first, so walked from the far end). Both grow with the index.
struct AxisMap {
    int64_t size = 0;  // the image drawn spans [0, size)
    int64_t shift = 0;
    bool kept = false;
    // The kept pixels: walk steps [first, first + size) of `steps` source steps shown on
    // `dst`, the DIB [lo, hi) as walk steps, `src` the source rectangle.
    int64_t first = 0, steps = 0, dst = 0, e = 0, lo = 0, hi = 0;
    Span src;
    bool from_hi = false;

    static AxisMap Shifted(int64_t size, int64_t shift) {
        AxisMap map;
        map.size = size;
        map.shift = shift;
        return map;
    }
    int64_t At(int64_t g) const {
        if (!kept) return g + shift;
        const int64_t k = first + (from_hi ? size - 1 - g : g);
        const int64_t u = std::clamp(KeptStep(k, steps, dst, e), lo, hi - 1);
        return from_hi ? src.hi - 1 - u : src.lo + u;
    }
};

// One shrunk axis: `src` spans image indices [0, size); rows are walked from the bottom
// (from_hi). The drawn walk steps are those whose kept pixel's group meets the image.
AxisMap KeepAxis(Span src, int64_t size, int64_t dst, bool from_hi) {
    AxisMap map;
    map.kept = true;
    map.steps = src.size();
    map.dst = dst;
    map.e = from_hi ? dst / 2 : (dst - 1) / 2;
    // The image as walk steps [lo, hi).
    map.lo = from_hi ? src.hi - size : -src.lo;
    map.hi = map.lo + size;
    map.src = src;
    map.from_hi = from_hi;
    map.first = FirstStepReaching(map.lo, map.steps, dst, map.e);
    const int64_t last = std::min(dst - 1, FirstStepReaching(map.hi - 1, map.steps, dst, map.e));
    map.size = std::max<int64_t>(0, last - map.first + 1);
    return map;
}

// The kept pixels of each shrunk axis make a smaller image that reaches the destination
// pixel for pixel: `mx`, `my` map it to the DIB, `sx`, `sy` become its spans and `dx`, `dy`
// the destination's drawn part. An axis that is not shrunk keeps its visible pixels
// (`vis_x`, `vis_y`), with the source rectangle `src_x`, `src_y` and the destination
// `full_x`, `full_y` as they were.
void KeepShrunk(int64_t width, int64_t height, Span src_x, Span src_y, Span vis_x, Span vis_y, Span full_x, Span full_y,
                bool mirror_x, bool mirror_y, bool keep_x, bool copy, bool top_down, AxisMap *mx, AxisMap *my, Span *sx,
                Span *sy, Span *dx, Span *dy) {
    *dx = full_x;
    *dy = full_y;
    *sx = Span{src_x.lo - vis_x.lo, src_x.hi - vis_x.lo};
    *sy = Span{src_y.lo - vis_y.lo, src_y.hi - vis_y.lo};
    *mx = AxisMap::Shifted(vis_x.size(), vis_x.lo);
    *my = AxisMap::Shifted(vis_y.size(), vis_y.lo);
    // Onto one pixel with any raster operation but SRCCOPY, the platform keeps the
    // next-to-last column, and the second row from the top of a bottom-up DIB (the top row
    // of a top-down one): probes/dib_rops_shrink.txt.
    // A kept pixel past the image gives way to the image's nearest one, as the platform
    // draws a pixel whose group meets the image.
    auto one_pixel = [](Span src, int64_t offset, int64_t size, AxisMap *map, Span *s) {
        *map = AxisMap::Shifted(1, std::clamp<int64_t>(src.lo + offset, 0, size - 1));
        *s = Span{0, 1};
    };
    if (keep_x && !copy && full_x.size() == 1 && src_x.size() > 1) {
        one_pixel(src_x, src_x.size() - 2, width, mx, sx);
    } else if (keep_x && full_x.size() < src_x.size()) {
        *mx = KeepAxis(src_x, width, full_x.size(), false);
        const int64_t first = mx->first, n = mx->size;
        *dx =
            mirror_x ? Span{full_x.hi - first - n, full_x.hi - first} : Span{full_x.lo + first, full_x.lo + first + n};
        *sx = Span{0, n};
    }
    if (!copy && full_y.size() == 1 && src_y.size() > 1) {
        one_pixel(src_y, top_down ? 0 : 1, height, my, sy);
    } else if (full_y.size() < src_y.size()) {
        *my = KeepAxis(src_y, height, full_y.size(), true);
        const int64_t first = my->first, n = my->size;
        *dy =
            mirror_y ? Span{full_y.lo + first, full_y.lo + first + n} : Span{full_y.hi - first - n, full_y.hi - first};
        *sy = Span{0, n};
    }
}

// The scratch a draw decodes into at a time, in pixels (16 MiB), however large the
// image: the visible destination is drawn in bands of rows whose source fits in it. For
// tests, SetStretchDibBands sets it, or has the whole image decoded and drawn at once.
constexpr int64_t kDrawScratchPixels = int64_t{1} << 22;
int64_t g_scratch_pixels = kDrawScratchPixels;
bool g_whole_image = false;

// Source pixels next to those a destination pixel maps to, decoded with them for a
// filtering stretch (HALFTONE), which reads its neighbours. Other modes read only the
// pixels they map to: callers hand over bits as short as the rows a draw shows.
constexpr int64_t kHalftoneMargin = 2;

// The rows `rows` x columns `cols` of the image drawn (which `my`, `mx` map to the DIB),
// decoded: each distinct DIB pixel once into `window`, then, where kept pixels repeat,
// repeated into `spread` (given storage for `most` pixels the first time, so that every
// band of a draw fits in it). Returns the one that holds the result.
const DecodedDib &Gather(DibSource &source, const AxisMap &mx, const AxisMap &my, Span cols, Span rows,
                         DecodedDib *window, DecodedDib *spread, size_t most) {
    auto distinct = [](const AxisMap &map, Span span, std::vector<int> *list, std::vector<int> *slot) {
        for (int64_t g = span.lo; g < span.hi; ++g) {
            const auto v = static_cast<int>(map.At(g));
            if (list->empty() || list->back() != v) list->push_back(v);
            slot->push_back(static_cast<int>(list->size()) - 1);
        }
    };
    std::vector<int> col_list, row_list, col_slot, row_slot;
    distinct(mx, cols, &col_list, &col_slot);
    distinct(my, rows, &row_list, &row_slot);
    source.Decode(row_list, col_list, window);
    if (col_list.size() == col_slot.size() && row_list.size() == row_slot.size()) return *window;
    const auto w = static_cast<int>(col_slot.size()), h = static_cast<int>(row_slot.size());
    if (spread->pixels.pixels.capacity() == 0) spread->pixels.pixels.reserve(most);
    Reshape(&spread->pixels, w, h);
    spread->written.clear();
    if (!window->written.empty()) spread->written.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int j = 0; j < h; ++j) {
        const size_t from_row = static_cast<size_t>(row_slot[j]) * col_list.size();
        for (int i = 0; i < w; ++i) {
            const size_t from = from_row + static_cast<size_t>(col_slot[i]);
            spread->pixels.Row(j)[i] = window->pixels.pixels[from];
            if (!spread->written.empty()) spread->written[static_cast<size_t>(j) * w + i] = window->written[from];
        }
    }
    return *spread;
}

// One band of a combining shrink whose groups of source pixels are larger than the
// scratch: the visible destination walk steps [i0, i1) x [j0, j1) (`step_x`, `step_y`
// apart from surface pixel `base_x`, `base_y`) each get the AND (BLACKONWHITE) or OR
// (WHITEONBLACK) of their group, folded over pieces of the source that fit the scratch,
// and are then drawn one source pixel each. The fold is the stretch's own: all 32 bits
// of each pixel, made black or white first on a monochrome bitmap (where the result is
// handed on as the background colour or another, which the stretch turns back into it).
bool DrawCombined(const Target &part, DibSource &source, const AxisMap &mx, const AxisMap &my, const Axis &xaxis,
                  const Axis &yaxis, Span sx, Span sy, int64_t i0, int64_t i1, int64_t j0, int64_t j1, int64_t base_x,
                  int64_t base_y, int step_x, int step_y, DWORD rop, int mode, DecodedDib *window, DecodedDib *spread) {
    // Each step's group on the image drawn; steps whose group misses it draw nothing,
    // and lie at the ends.
    auto groups = [](const Axis &axis, int64_t a, int64_t b, int64_t pos, int64_t size) {
        std::vector<Span> out;
        for (int64_t k = a; k < b; ++k) {
            int64_t first, last;
            axis.Sources(k, &first, &last);
            out.push_back(Intersect(Span{pos + first, pos + last + 1}, Span{0, size}));
        }
        return out;
    };
    std::vector<Span> col_groups = groups(xaxis, i0, i1, sx.lo, mx.size);
    std::vector<Span> row_groups = groups(yaxis, j0, j1, sy.lo, my.size);
    auto trim = [](std::vector<Span> *g, int64_t *lo, int64_t *hi) {
        while (*lo < *hi && g->front().size() <= 0) g->erase(g->begin()), ++*lo;
        while (*lo < *hi && g->back().size() <= 0) g->pop_back(), --*hi;
    };
    trim(&col_groups, &i0, &i1);
    trim(&row_groups, &j0, &j1);
    if (i0 >= i1 || j0 >= j1) return StretchSurface(part, 0, 0, 0, 0, Surface{}, 0, 0, 0, 0, rop, mode);
    const auto w = static_cast<int>(i1 - i0), h = static_cast<int>(j1 - j0);
    const bool and_scans = mode == BLACKONWHITE;
    Surface combined;
    combined.Resize(w, h, and_scans ? 0xFFFFFFFF : 0);
    const Span cols{col_groups.front().lo, col_groups.back().hi}, rows{row_groups.front().lo, row_groups.back().hi};
    const int64_t piece_cols = std::min(cols.size(), g_scratch_pixels);
    const int64_t piece_rows = std::max<int64_t>(1, g_scratch_pixels / piece_cols);
    std::vector<Span> row_pieces;
    for (int64_t r = rows.lo; r < rows.hi; r += piece_rows)
        row_pieces.push_back(Span{r, std::min(r + piece_rows, rows.hi)});
    if (source.Rle()) std::reverse(row_pieces.begin(), row_pieces.end());  // the stream's order
    const auto most = static_cast<size_t>(piece_rows * piece_cols);
    for (const Span &rp : row_pieces) {
        for (int64_t c = cols.lo; c < cols.hi; c += piece_cols) {
            const Span cp{c, std::min(c + piece_cols, cols.hi)};
            const DecodedDib &piece = Gather(source, mx, my, cp, rp, window, spread, most);
            for (int j = 0; j < h; ++j) {
                const Span gr = Intersect(row_groups[j], rp);
                if (gr.size() <= 0) continue;
                uint32_t *out = combined.Row(j);
                for (int i = 0; i < w; ++i) {
                    const Span gc = Intersect(col_groups[i], cp);
                    if (gc.size() <= 0) continue;
                    uint32_t s = out[i];
                    for (int64_t r = gr.lo; r < gr.hi; ++r) {
                        const uint32_t *row = piece.pixels.Row(static_cast<int>(r - rp.lo));
                        for (int64_t x = gc.lo; x < gc.hi; ++x) {
                            const uint32_t v = TargetColor(part, row[x - cp.lo]);
                            s = and_scans ? s & v : s | v;
                        }
                    }
                    out[i] = s;
                }
            }
        }
    }
    if (part.monochrome) {
        for (uint32_t &p : combined.pixels) p = p & 0xFFFFFF ? part.background : part.background ^ 1;
    }
    return StretchSurface(part, static_cast<int>(base_x + i0 * step_x - part.origin.x),
                          static_cast<int>(base_y + j0 * step_y - part.origin.y), step_x * w, step_y * h, combined, 0,
                          0, w, h, rop, mode);
}

// Draws `sx` x `sy` of the image drawn (mapped to the DIB by `mx`, `my`) onto `dx` x `dy`
// of the target as DrawDecoded draws it, decoding only the source pixels that reach the
// surface inside the clip, in bands of destination rows whose source fits the scratch.
// Each band draws through the clip narrowed to its rows; the source rectangle is shifted
// onto the band's pixels, which hold every source pixel its destination rows read, so
// the mapping and what is drawn stay those of the whole image.
bool DrawBands(const Target &target, DibSource &source, const AxisMap &mx, const AxisMap &my, Span dx, Span dy,
               bool mirror_x, bool mirror_y, Span sx, Span sy, DWORD rop, int mode, bool reverse_x) {
    if (g_whole_image) {
        DecodedDib window, spread;
        const DecodedDib &image = Gather(source, mx, my, Span{0, mx.size}, Span{0, my.size}, &window, &spread, 0);
        return DrawDecoded(target, dx, dy, mirror_x, mirror_y, image, sx, sy, rop, mode, reverse_x);
    }
    // The surface rectangle the clip lets through.
    Span box_x, box_y;
    bool any = false;
    for (const RECT &r : target.clip) {
        if (r.left >= r.right || r.top >= r.bottom) continue;
        box_x = any ? Span{std::min<int64_t>(box_x.lo, r.left), std::max<int64_t>(box_x.hi, r.right)}
                    : Span{r.left, r.right};
        box_y = any ? Span{std::min<int64_t>(box_y.lo, r.top), std::max<int64_t>(box_y.hi, r.bottom)}
                    : Span{r.top, r.bottom};
        any = true;
    }
    box_x = Intersect(box_x, Span{0, target.surface->width});
    box_y = Intersect(box_y, Span{0, target.surface->height});
    // The walk steps of the destination inside it, as StretchSurface walks them.
    const int64_t base_x = (mirror_x ? dx.hi - 1 : dx.lo) + target.origin.x;
    const int64_t base_y = (mirror_y ? dy.hi - 1 : dy.lo) + target.origin.y;
    const int64_t wx = mirror_x ? -dx.size() : dx.size(), hy = mirror_y ? -dy.size() : dy.size();
    int64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    if (box_x.size() > 0 && box_y.size() > 0) {
        IndicesInside(base_x - box_x.lo, wx, box_x.size(), &i0, &i1);
        IndicesInside(base_y - box_y.lo, hy, box_y.size(), &j0, &j1);
    }
    // The source pixels walk steps [a, b) read, as StretchSurface maps them (whole groups
    // and a margin when filtering), on the image.
    const bool filter = mode == HALFTONE;
    const int64_t margin = filter ? kHalftoneMargin : 0;
    auto reach = [margin](const Axis &axis, int64_t a, int64_t b, int64_t pos, int64_t size) {
        int64_t first, last, unused;
        axis.Group(a, &first, &unused);
        axis.Group(b - 1, &unused, &last);
        return Intersect(Span{pos + first - margin, pos + last + 1 + margin}, Span{0, size});
    };
    const bool groups = filter || mode == BLACKONWHITE || mode == WHITEONBLACK;
    const Axis xaxis{sx.size(), dx.size(), groups, true, reverse_x}, yaxis{sy.size(), dy.size(), groups, false};
    // A source walked backwards reads step t at column sx.hi - 1 - t.
    auto reach_x = [&](int64_t a, int64_t b) {
        if (!reverse_x) return reach(xaxis, a, b, sx.lo, mx.size);
        int64_t first, last, unused;
        xaxis.Group(a, &first, &unused);
        xaxis.Group(b - 1, &unused, &last);
        return Intersect(Span{sx.hi - 1 - last - margin, sx.hi - first + margin}, Span{0, mx.size});
    };
    const Span cols = i0 < i1 ? reach_x(i0, i1) : Span{};
    if (cols.size() <= 0 || j0 >= j1) {
        // Nothing of the image reaches what shows: only the raster operation's verdict.
        return DrawDecoded(target, dx, dy, mirror_x, mirror_y, DecodedDib{}, sx, sy, rop, mode, reverse_x);
    }
    struct Band {
        int64_t j0, j1;  // destination walk steps
        Span rows;       // of the image drawn
    };
    std::vector<Band> bands;
    const int64_t most_rows = std::max<int64_t>(1, g_scratch_pixels / cols.size());
    for (int64_t j = j0; j < j1;) {
        // The most steps from j whose rows fit (at least one): the rows grow with the steps.
        int64_t k = j1;
        if (reach(yaxis, j, k, sy.lo, my.size).size() > most_rows) {
            int64_t fits = j + 1, over = j1;
            while (over - fits > 1) {
                const int64_t m = fits + (over - fits) / 2;
                (reach(yaxis, j, m, sy.lo, my.size).size() > most_rows ? over : fits) = m;
            }
            k = fits;
        }
        const Span rows = reach(yaxis, j, k, sy.lo, my.size);
        if (rows.size() > 0) bands.push_back(Band{j, k, rows});
        j = k;
    }
    // An RLE stream runs from the bottom row up: its bands go in that order.
    if (source.Rle()) std::reverse(bands.begin(), bands.end());
    // A band that holds more than the scratch (one destination row whose groups do, when
    // combining) is folded piece by piece.
    const bool combine = mode == BLACKONWHITE || mode == WHITEONBLACK;
    auto folded = [&](const Band &band) {
        return combine && !reverse_x && !source.Masked() && band.rows.size() * cols.size() > g_scratch_pixels;
    };
    // Storage for the largest band, taken once for them all.
    size_t most = 0;
    for (const Band &band : bands)
        most = std::max(most, static_cast<size_t>(folded(band) ? g_scratch_pixels : band.rows.size() * cols.size()));
    DecodedDib window, spread;
    window.pixels.pixels.reserve(most);
    bool drawn = true;
    for (const Band &band : bands) {
        const int64_t top = hy > 0 ? base_y + band.j0 : base_y - (band.j1 - 1);
        const int64_t bottom = top + (band.j1 - band.j0);
        Target part = target;
        part.clip.clear();
        for (RECT r : target.clip) {
            r.top = static_cast<LONG>(std::max<int64_t>(r.top, top));
            r.bottom = static_cast<LONG>(std::min<int64_t>(r.bottom, bottom));
            if (r.top < r.bottom && r.left < r.right) part.clip.push_back(r);
        }
        if (folded(band)) {
            drawn = DrawCombined(part, source, mx, my, xaxis, yaxis, sx, sy, i0, i1, band.j0, band.j1, base_x, base_y,
                                 wx < 0 ? -1 : 1, hy < 0 ? -1 : 1, rop, mode, &window, &spread) &&
                    drawn;
            continue;
        }
        const DecodedDib &image = Gather(source, mx, my, cols, band.rows, &window, &spread, most);
        drawn = DrawDecoded(part, dx, dy, mirror_x, mirror_y, image, Span{sx.lo - cols.lo, sx.hi - cols.lo},
                            Span{sy.lo - band.rows.lo, sy.hi - band.rows.lo}, rop, mode, reverse_x) &&
                drawn;
    }
    if (bands.empty())
        return DrawDecoded(target, dx, dy, mirror_x, mirror_y, DecodedDib{}, sx, sy, rop, mode, reverse_x);
    return drawn;
}

// The one source pixel a draw onto one column or row keeps along that axis: an image
// index, or nothing, where the platform answers 0 or the lines.
struct KeptPixel {
    int64_t at = 0;
    bool none = false;  // nothing is drawn
    bool zero = false;  // and the platform answers 0
};

KeptPixel Kept(int64_t at) { return KeptPixel{at, false, false}; }
KeptPixel NoneKept(bool zero) { return KeptPixel{0, true, zero}; }

// HALFTONE with a raster operation other than SRCCOPY (probes/halftone_one_row.txt).
// Along x, and down a top-down DIB, the first pixel of the source (before the image:
// the image's first when the source reaches two pixels into it), or the last when
// mirrored; down a bottom-up DIB, the second row from the top (above the image: its top
// row). Read backwards, the last column (or the image's) when none of the source lies
// before the image, onto a plain destination; its first (or the image's) onto a
// mirrored one. Nothing is drawn where the kept pixel is off the image; the platform
// then answers 0 for a plain draw of a source read forwards.
KeptPixel HalftoneKeptRow(Span rows, int64_t height, bool top_down, bool mirrored) {
    int64_t row = mirrored ? rows.hi - 1 : rows.lo + (top_down ? 0 : 1);
    if (!mirrored && row < 0 && (!top_down || rows.hi >= 2)) row = 0;
    return row >= 0 && row < height ? Kept(row) : NoneKept(!mirrored);
}

KeptPixel HalftoneKeptColumn(Span columns, int64_t width, int sw, int dw) {
    int64_t column;
    if (sw > 0 && dw > 0)
        column = columns.lo >= 0 ? columns.lo : (columns.hi >= 2 ? 0 : -1);
    else if (sw > 0)
        column = columns.hi - 1;
    else if (dw > 0)
        column = columns.lo >= 0 ? std::min(columns.hi - 1, width - 1) : -1;
    else
        column = std::max<int64_t>(columns.lo, 0);
    return column >= 0 && column < width ? Kept(column) : NoneKept(sw > 0 && dw > 0);
}

// COLORONCOLOR (probes/one_pixel.txt). Across: the last pixel (the next-to-last with a
// raster operation other than SRCCOPY; before the image, nothing), moved onto the image
// when past its end; onto a mirrored destination the last, nothing when past the image;
// read backwards, the first (before the image: nothing, or the image's first onto a
// mirrored destination). Where nothing is drawn the platform answers 0 for a plain
// destination.
KeptPixel KeptColumn(Span columns, int64_t width, int sw, int dw, bool copy) {
    if (sw > 0 && dw > 0) {
        const int64_t column = std::min(copy ? columns.hi - 1 : columns.hi - 2, width - 1);
        return column >= 0 ? Kept(column) : NoneKept(true);
    }
    if (sw > 0) return columns.hi - 1 < width ? Kept(columns.hi - 1) : NoneKept(false);
    if (dw > 0) return columns.lo >= 0 ? Kept(columns.lo) : NoneKept(true);
    return Kept(std::max<int64_t>(columns.lo, 0));
}

// Down a bottom-up DIB (top row first in `rows`): the top row (the second from the top
// with another raster operation, nothing below the image), moved onto the image when
// above it; mirrored, nothing when the source reaches below the image; read upwards
// (sy, sh as asked), the row two below the source's lowest, or the image's bottom one.
// Down a top-down DIB with another raster operation, the top row (the image's first when
// the source starts above it and reaches two rows in, nothing otherwise); mirrored,
// nothing when it reaches below the image. Where nothing is drawn the platform answers 0
// for a plain destination.
KeptPixel KeptRow(Span rows, int64_t height, int sy, int sh, int dh, bool top_down, bool copy) {
    const bool mirrored = dh < 0;
    if (top_down) {
        const bool none = mirrored ? rows.hi > height : rows.lo < 0 && rows.hi < 2;
        return none ? NoneKept(!mirrored) : Kept(std::max<int64_t>(rows.lo, 0));
    }
    if (sh < 0) {
        const int64_t row = std::min<int64_t>(height - (int64_t{sy} + sh), height - 1);
        return row >= 0 ? Kept(row) : NoneKept(false);
    }
    const int64_t row = std::max<int64_t>(copy || mirrored ? rows.lo : rows.lo + 1, 0);
    if (mirrored) return rows.hi > height ? NoneKept(false) : Kept(row);
    return row < height ? Kept(row) : NoneKept(true);
}

// A HALFTONE draw of the image's rows `shown` (as its part, top row 0), decoding only the
// pixels the blend reads: draw(part) runs once recording what it reads, then once over
// those rows and columns alone. Where the draw would read the part otherwise (or tests
// ask for the whole image), the whole part is decoded.
template <typename Draw>
bool DrawHalftoneShown(DibSource &source, const DibFormat &format, Span shown, Draw draw) {
    HalftoneReads reads;
    reads.everything = g_whole_image;
    if (!reads.everything) {
        DecodedDib outline;  // the part's size, without pixels: nothing reads them
        outline.pixels.width = format.width;
        outline.pixels.height = static_cast<int>(shown.size());
        HalftoneReadsScope scope(&reads);
        if (!draw(outline)) return false;
    }
    DecodedDib window, spread;
    if (reads.everything) {
        return draw(Gather(source, AxisMap::Shifted(format.width, 0), AxisMap::Shifted(shown.size(), shown.lo),
                           Span{0, format.width}, Span{0, shown.size()}, &window, &spread, 0));
    }
    HalftoneSparse sparse;
    sparse.width = format.width;
    sparse.height = static_cast<int>(shown.size());
    sparse.row_slot.assign(static_cast<size_t>(sparse.height), -1);
    sparse.col_slot.assign(static_cast<size_t>(sparse.width), -1);
    auto distinct = [](std::vector<int> *v) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    };
    distinct(&reads.rows);
    distinct(&reads.cols);
    std::vector<int> dib_rows(reads.rows.size());
    for (size_t k = 0; k < reads.rows.size(); ++k) {
        sparse.row_slot[static_cast<size_t>(reads.rows[k])] = static_cast<int>(k);
        dib_rows[k] = static_cast<int>(shown.lo) + reads.rows[k];
    }
    for (size_t k = 0; k < reads.cols.size(); ++k)
        sparse.col_slot[static_cast<size_t>(reads.cols[k])] = static_cast<int>(k);
    if (!dib_rows.empty() && !reads.cols.empty()) source.Decode(dib_rows, reads.cols, &window);
    HalftoneSparseScope scope(&sparse);
    return draw(window);
}

// Paints [x, x + w) x [y, y + h) of the target with a raster operation without a source.
bool PaintPart(const Target &target, int64_t x, int64_t y, int64_t w, int64_t h, DWORD rop, int mode) {
    return StretchSurface(target, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h),
                          Surface{}, 0, 0, 1, 1, rop, mode);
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
    // A top-down DIB read upwards draws nothing (Wine answers 0), but in HALFTONE, which
    // draws it as it reads it (probes/halftone_own_mirror.txt).
    if (format.top_down && sh < 0 && dc->stretch_mode != HALFTONE) return 0;

    // Source rows as they are shown, top row 0.
    const int64_t height = format.height;
    Span src_x = SpanOf(sx, sw);
    // sy counts from the bottom row of a bottom-up DIB, and of a top-down one drawn with
    // SRCCOPY (probes/dib_shrink.txt, shrink_past.txt, halftone_depth_rows.txt,
    // halftone_backwards.txt); with any other raster operation, from a top-down DIB's top
    // row (probes/topdown_past.txt, one_pixel.txt, halftone_one_row.txt).
    const bool from_bottom = !format.top_down || rop == SRCCOPY;
    const Span from_top = SpanOf(sy, sh);
    Span src_y = from_bottom ? SpanOf(height - sy - sh, sh) : from_top;
    const Span image_x{0, format.width}, image_y{0, height};
    // A negative source height that reaches past the image slides back inside it.
    if (sh < 0 && Intersect(src_y, image_y).size() > 0) {
        if (src_y.hi > height) src_y = Span{src_y.lo - (src_y.hi - height), height};
        if (src_y.lo < 0) src_y = Span{0, std::min(height, src_y.hi - src_y.lo)};
    }
    Span vis_x = Intersect(src_x, image_x), vis_y = Intersect(src_y, image_y);
    if (vis_x.size() <= 0 || vis_y.size() <= 0) return 0;
    if (dw == 0 || dh == 0) return format.height;  // nothing to draw, but the source is fine

    // Pixels an RLE stream skips keep what lies under them only when the whole image is
    // copied at its own size; every other draw paints them in entry 0.
    const bool whole_at_own_size =
        sx == 0 && sy == 0 && sw == format.width && sh == height && dw == sw && dh == sh && rop == SRCCOPY;
    DibSource source;
    if (!source.Open(info, format, bits, usage, dc, !whole_at_own_size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The whole source rectangle is mapped onto the whole destination, past the image
    // or not; destination pixels whose sources lie past the image are left alone.
    const bool mirrored_x = (sw < 0) != (dw < 0), mirror_y = (sh < 0) != (dh < 0);
    // A source walked backwards onto a plain destination is the reversed row stretched by
    // the plain rule, as StretchBlt stretches it, not the mirror image of the plain draw
    // (probes/mirror_src.txt); a mirrored destination is that mirror image.
    const bool reverse_x = sw < 0 && dw > 0, mirror_x = mirrored_x && !reverse_x;
    const Span full_x = SpanOf(dx, dw), full_y = SpanOf(dy, dh);
    // An extent of INT_MIN spans 2^31 pixels, more than the drawing's int extents carry.
    if (std::max({src_x.size(), src_y.size(), full_x.size(), full_y.size()}) > INT_MAX) return 0;
    // HALFTONE takes the rectangles as asked, as StretchBlt's: it places the part on the
    // image itself, from the whole image (where it puts a source, and which neighbours
    // it blends, depend on where the image ends, which a band does not show).
    Span asked_y = from_bottom ? SpanOf(height - sy - sh, sh) : from_top;
    // So does a source read backwards at own size: where it lies past the image, the
    // rows it slides to and which pixels are copied or blended are HALFTONE's (but for
    // what raster operations without a source paint when both extents of each axis are
    // negative, a plain copy's part).
    const bool own_size = full_x.size() == src_x.size() && full_y.size() == asked_y.size();
    const bool backwards = (sw < 0 || sh < 0) && (UsesSource(RopCode(rop)) || mirrored_x || mirror_y);
    if (dc->stretch_mode == HALFTONE && (!own_size || backwards)) {
        // A DIB read upwards that reaches below the image slides up into it, and
        // one that starts above the image and reaches two rows into it slides down to its
        // top (probes/halftone_backwards.txt).
        auto slid = [&](Span rows) {
            if (sh > 0) return rows;
            if (rows.hi > height) return Span{height - rows.size(), height};
            if (rows.lo < 0 && rows.hi >= 2) return Span{0, rows.size()};
            return rows;
        };
        // Raster operations without a source paint the part a source read backwards is
        // stretched onto, onto one pixel too (probes/halftone_backwards.txt).
        if (!UsesSource(RopCode(rop)) && (sw < 0 || sh < 0)) {
            const Span rows = slid(asked_y);
            auto start = [](Span s, bool negative) { return static_cast<int>(negative ? s.hi - 1 : s.lo); };
            auto extent = [](Span s, bool negative) { return static_cast<int>(negative ? -s.size() : s.size()); };
            RECT reach;
            if (HalftoneReach(start(full_x, dw < 0), start(full_y, dh < 0), extent(full_x, dw < 0),
                              extent(full_y, dh < 0), format.width, static_cast<int>(height), start(src_x, sw < 0),
                              start(rows, sh < 0), extent(src_x, sw < 0), extent(rows, sh < 0), &reach) &&
                !PaintPart(target, reach.left, reach.top, int64_t{reach.right} - reach.left,
                           int64_t{reach.bottom} - reach.top, rop, HALFTONE)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            return format.height;
        }
        // Onto one row or column with any raster operation but SRCCOPY, the platform keeps
        // one source row or column and blends it at own size (the fourth byte goes), but
        // for one of two, which is copied as it stands when the other axis is at own size
        // (probes/halftone_pick_fourth.txt).
        const bool one_row = rop != SRCCOPY && full_y.size() == 1 && asked_y.size() > 1;
        const bool one_column = rop != SRCCOPY && full_x.size() == 1 && src_x.size() > 1;
        for (const bool down : {true, false}) {
            if (!(down ? one_row : one_column)) continue;
            const KeptPixel kept =
                down ? HalftoneKeptRow(format.top_down ? from_top : asked_y, height, format.top_down, mirror_y)
                     : HalftoneKeptColumn(src_x, format.width, sw, dw);
            if (kept.none) return kept.zero ? 0 : format.height;
            (down ? asked_y : src_x) = Span{kept.at, kept.at + 1};
        }
        if (!one_row) asked_y = slid(asked_y);
        const bool blend_kept = (one_row && std::abs(int64_t{sh}) != 2) || (one_column && std::abs(int64_t{sw}) != 2);
        // Raster operations without a source paint the part the image's pixels reach from a
        // source read forwards: a copy's, at own size (after keeping one of two); the
        // stretch's.
        if (!UsesSource(RopCode(rop))) {
            bool painted = true;
            if (!blend_kept && !mirrored_x && !mirror_y && full_x.size() == src_x.size() &&
                full_y.size() == asked_y.size()) {
                const Span on_x = Intersect(src_x, image_x), on_y = Intersect(asked_y, image_y);
                if (on_x.size() > 0 && on_y.size() > 0)
                    painted = PaintPart(target, full_x.lo + on_x.lo - src_x.lo, full_y.lo + on_y.lo - asked_y.lo,
                                        on_x.size(), on_y.size(), rop, HALFTONE);
            } else {
                // As DrawDecoded hands the rectangles on: a mirrored axis by its destination.
                const int x0 = static_cast<int>(mirrored_x ? full_x.hi - 1 : full_x.lo);
                const int y0 = static_cast<int>(mirror_y ? full_y.hi - 1 : full_y.lo);
                const int wx = static_cast<int>(mirrored_x ? -full_x.size() : full_x.size());
                const int hy = static_cast<int>(mirror_y ? -full_y.size() : full_y.size());
                RECT reach;
                if (HalftoneReach(x0, y0, wx, hy, format.width, static_cast<int>(height), static_cast<int>(src_x.lo),
                                  static_cast<int>(asked_y.lo), static_cast<int>(src_x.size()),
                                  static_cast<int>(asked_y.size()), &reach))
                    painted = PaintPart(target, reach.left, reach.top, int64_t{reach.right} - reach.left,
                                        int64_t{reach.bottom} - reach.top, rop, HALFTONE);
            }
            if (!painted) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            return format.height;
        }
        // A DIB in the native 32-bit layout is stretched in place: its rows' running sum
        // counts from the image's top row. Every other form is converted first, as far as
        // the source shows on the image, and counts from the first row it shows
        // (probes/halftone_depth_rows.txt). The rows decoded are those.
        const Span shown = one_row || !IsNativeLayout(format) ? Intersect(asked_y, image_y) : image_y;
        if (shown.size() <= 0) return format.height;
        const Span rows{asked_y.lo - shown.lo, asked_y.hi - shown.lo};
        // The source keeps the signs it was asked with: where a source read backwards is
        // put depends on which of the two extents is negative.
        auto draw = [&](const DecodedDib &part) {
            return DrawDecoded(target, full_x, full_y, dw < 0, dh < 0, part, src_x, rows, rop,
                               blend_kept ? kBlendEveryExtent : HALFTONE, sw < 0, sh < 0);
        };
        if (!DrawHalftoneShown(source, format, shown, draw)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return format.height;
    }
    // Onto one column or row in COLORONCOLOR, the platform keeps one source pixel, which
    // is then copied (a top-down DIB's rows with SRCCOPY as any shrink keeps them).
    if (dc->stretch_mode == COLORONCOLOR) {
        const bool copy = rop == SRCCOPY;
        if (full_x.size() == 1 && src_x.size() > 1) {
            const KeptPixel kept = KeptColumn(src_x, format.width, sw, dw, copy);
            if (kept.none) return kept.zero ? 0 : format.height;
            vis_x = src_x = Span{kept.at, kept.at + 1};
        }
        if (full_y.size() == 1 && src_y.size() > 1) {
            // With SRCCOPY a top-down DIB keeps its row as a bottom-up one does.
            const bool top_rows = format.top_down && !copy;
            const KeptPixel kept = KeptRow(top_rows ? from_top : src_y, height, sy, sh, dh, top_rows, copy);
            if (kept.none) return kept.zero ? 0 : format.height;
            vis_y = src_y = Span{kept.at, kept.at + 1};
        }
    }
    Span dst_x = full_x, dst_y = full_y;
    Span keep_x = src_x, keep_y = src_y;
    AxisMap map_x = AxisMap::Shifted(format.width, 0), map_y = AxisMap::Shifted(height, 0);
    const bool combine = dc->stretch_mode == BLACKONWHITE || dc->stretch_mode == WHITEONBLACK;
    if (!combine && (full_x.size() < src_x.size() || full_y.size() < src_y.size()))
        KeepShrunk(format.width, height, src_x, src_y, vis_x, vis_y, full_x, full_y, mirror_x, mirror_y, !reverse_x,
                   rop == SRCCOPY, format.top_down, &map_x, &map_y, &keep_x, &keep_y, &dst_x, &dst_y);
    if (dst_x.size() <= 0 || dst_y.size() <= 0) return format.height;
    // Raster operations without a source paint what the visible source reaches.
    if (!UsesSource(RopCode(rop))) {
        const Span reach_x = ReachedDestination(keep_x, map_x.size, dst_x, mirror_x, reverse_x);
        const Span reach_y = ReachedDestination(keep_y, map_y.size, dst_y, mirror_y);
        if (reach_x.size() > 0 && reach_y.size() > 0 &&
            !StretchSurface(target, static_cast<int>(reach_x.lo), static_cast<int>(reach_y.lo),
                            static_cast<int>(reach_x.size()), static_cast<int>(reach_y.size()), Surface{}, 0, 0, 1, 1,
                            rop, dc->stretch_mode)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return format.height;
    }
    if (!DrawBands(target, source, map_x, map_y, dst_x, dst_y, mirror_x, mirror_y, keep_x, keep_y, rop,
                   dc->stretch_mode, reverse_x)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // a raster operation the layer does not carry out
        return 0;
    }
    return format.height;
}

}  // namespace

void SetStretchDibBands(int64_t scratch_pixels, bool whole_image) {
    g_scratch_pixels = scratch_pixels > 0 ? scratch_pixels : kDrawScratchPixels;
    g_whole_image = whole_image;
}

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
    // A top-down block is answered with the lines it was given, wherever they end
    // (probes/layer_answers.txt); a bottom-up one with those the DIB has from start.
    const UINT available = format.top_down ? lines : LinesAvailable(start, lines, format.height);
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
    const int lines = StretchDib(hdc, dx, dy, dw, dh, sx, sy, sw, sh, bits, info, usage, rop);
    // A top-down DIB drawn with any raster operation but SRCCOPY is answered with its
    // height as the header gives it, negative, in every stretch mode ("this value can be
    // negative for mirrored content"; probes/topdown_answer.txt).
    const bool top_down = info && info->bmiHeader.biSize >= sizeof(BITMAPINFOHEADER) && info->bmiHeader.biHeight < 0;
    return lines > 0 && top_down && rop != SRCCOPY ? -lines : lines;
} catch (...) {
    return OutOfMemory<int>();
}

}  // extern "C"
