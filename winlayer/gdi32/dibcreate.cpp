// CreateDIBitmap and SetDIBits: a packed DIB decoded into a device bitmap, straight into
// its rows, RLE streams included.
#include "common/bands.h"
#include "gdi32/dibformat.h"
#include "gdi32/dibscan.h"
#include "gdi32/gdi_private.h"
#include "gdi32/rle.h"
#include "gdi32/rowconvert.h"

#include <algorithm>
#include <vector>

namespace winlayer::gdi {
namespace {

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

// The bitmap rows backed at a time, well inside a core's own cache.
constexpr size_t kSliceBytes = size_t{256} << 10;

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
    // A band's rows are backed a slice at a time, each just before it is written: the
    // pages the kernel has just cleared are still in the cache when the pixels go in,
    // where backing the whole band first left them to be read back from memory.
    const int slice = std::max(1, static_cast<int>(kSliceBytes / (sizeof(uint32_t) * std::max(surface.width, 1))));
    ForRowBands(static_cast<int>(rows), int64_t{rows} * width, kDecodeBandPixels, [&](int first, int last) {
        for (int s = first; s < last; s += slice) {
            const int end = std::min(last, s + slice);
            PopulateBandRows(surface, format, start, lines, s, end);
            for (int k = s; k < end; ++k) {
                const int64_t top = StoredRowTop(format, start, lines, k);
                if (top < 0 || top >= surface.height) continue;
                uint32_t *dst = surface.Row(static_cast<int>(top));
                DecodeDibRow(format, &lookup, data + format.stride * static_cast<size_t>(k), width, dst);
                if (per_pixel)
                    for (int x = 0; x < width; ++x) dst[x] = ForBitmap(*bitmap, dst[x]);
                if (deep)
                    for (int x = 0; x < width; ++x) StoreDeepColor(bitmap, x, static_cast<int>(top), dst[x]);
            }
        }
    });
    return true;
}

}  // namespace
}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits,
                              const BITMAPINFO *info, UINT usage) {
    return Entry("CreateDIBitmap", {hdc, header, init, bits, info, usage}, [&]() -> HBITMAP {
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
    });
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
                     UINT usage) {
    return Entry("SetDIBits", {hdc, hbm, start, lines, bits, info, usage}, [&]() -> int {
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
    });
}

}  // extern "C"
