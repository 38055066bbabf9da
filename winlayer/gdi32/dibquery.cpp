// GetDIBits: header queries, and a bitmap's scan lines written in any supported form,
// RLE included.
#include "common/bands.h"
#include "gdi32/colorlookup.h"
#include "gdi32/dibformat.h"
#include "gdi32/dibscan.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"
#include "gdi32/rowconvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace winlayer::gdi {
namespace {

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

// How many of scan lines [start, start + lines) of `format` lie on the bitmap.
UINT LinesOnBitmap(const Bitmap &bitmap, const DibFormat &format, UINT start, UINT lines) {
    const int64_t a = StoredRowTop(format, start, lines, 0), b = StoredRowTop(format, start, lines, int64_t{lines} - 1);
    const int64_t first = std::max<int64_t>(std::min(a, b), 0);
    const int64_t last = std::min<int64_t>(std::max(a, b), int64_t{bitmap.surface.height} - 1);
    return last < first ? 0 : static_cast<UINT>(last - first + 1);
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
    // A header taller than the bitmap has scan lines below its bottom row: they are
    // written black and not counted, so a block wholly below it fails. A top-down one
    // that does not reach the first of those lines is left as it was
    // (probes/topdown_subsets.txt).
    const UINT copied = LinesOnBitmap(bitmap, format, start, lines);
    if (copied == 0 && format.top_down && StoredRowTop(format, start, lines, 0) > bitmap.surface.height) return 0;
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
    return static_cast<int>(copied);
}

}  // namespace
}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    return Entry("GetDIBits", {hdc, hbm, start, lines, bits, info, usage}, [&]() -> int {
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
    });
}

}  // extern "C"
