// Device-dependent bitmaps, created blank or from bits in the device layout (rows padded
// to 16 bits, top row first): monochrome and 32-bit colour ones that DCs select, and
// 4-, 8-, 16- and 24-bit ones that only the DIB functions read and write.
#include "gdi32/dibformat.h"
#include "gdi32/gdi_private.h"

#include <climits>
#include <cstdlib>

namespace winlayer::gdi {
namespace {

bool SizeAcceptable(int width, int height) {
    return width > 0 && height > 0 && int64_t{width} * int64_t{height} <= kMaxSurfacePixels;
}

// The depth CreateBitmap gives a requested bit count: the next one it keeps (0 gives 4),
// 0 above 32.
WORD CreatedDepth(UINT bits_pixel) {
    for (WORD depth : {1, 4, 8, 16, 24, 32})
        if (bits_pixel <= depth && (bits_pixel != 0 || depth == 4)) return depth;
    return 0;
}

const std::vector<uint32_t> &SystemColors() {
    static const std::vector<uint32_t> colors = [] {
        std::vector<uint32_t> c(256);
        for (size_t i = 0; i < c.size(); ++i) c[i] = RgbFromQuad(SystemColorTable256()[i]);
        return c;
    }();
    return colors;
}

// A 5-bit channel widened to 8 bits by repeating its top bits.
uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }

uint32_t From555(uint32_t word) {
    return Widen5((word >> 10) & 31) << 16 | Widen5((word >> 5) & 31) << 8 | Widen5(word & 31);
}

void LoadDeviceBits(Bitmap *bitmap, const uint8_t *bits) {
    Surface &s = bitmap->surface;
    const size_t stride = static_cast<size_t>((s.width * bitmap->bits_pixel + 15) / 16) * 2;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t *row = bits + stride * static_cast<size_t>(y);
        uint32_t *out = s.Row(y);
        for (int x = 0; x < s.width; ++x) {
            switch (bitmap->bits_pixel) {
                case 1: out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0x000000; break;
                case 4: out[x] = VgaTable16()[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
                case 8:
                    bitmap->indices[static_cast<size_t>(y) * s.width + x] = row[x];
                    out[x] = SystemColors()[row[x]];
                    break;
                case 16: {
                    // The unused top bit is kept in the fourth byte: a capture at 16 bits
                    // hands it back, as the platform does (probes/create_bitmap.txt).
                    const uint32_t word = uint32_t{row[2 * x + 1]} << 8 | row[2 * x];
                    out[x] = From555(word) | (word & 0x8000 ? kTopBit16 : 0);
                    break;
                }
                case 24: out[x] = uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x]; break;
                default:  // the fourth byte too, as the platform keeps it
                    out[x] = uint32_t{row[4 * x + 3]} << 24 | uint32_t{row[4 * x + 2]} << 16 |
                             uint32_t{row[4 * x + 1]} << 8 | row[4 * x];
                    break;
            }
        }
    }
}

HBITMAP MakeBitmap(int width, int height, WORD bits_pixel) {
    if (!SizeAcceptable(width, height)) {
        SetLastError(width <= 0 || height <= 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->bits_pixel = bits_pixel;
    bitmap->surface.Resize(width, height, 0);
    if (bits_pixel == 8) bitmap->indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return static_cast<HBITMAP>(Insert(std::move(bitmap)));
}

}  // namespace

HBITMAP NewBitmap(int width, int height, WORD bits_pixel) {
    if (bits_pixel != 1 && bits_pixel != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MakeBitmap(width, height, bits_pixel);
}

void StoreDeepColor(Bitmap *bitmap, int x, int y, uint32_t rgb) {
    rgb &= 0xFFFFFF;
    uint32_t &out = bitmap->surface.Row(y)[x];
    switch (bitmap->bits_pixel) {
        case 4: out = VgaTable16()[NearestColor(VgaTable16(), rgb)]; break;
        case 8: {
            const size_t index = NearestColor(SystemColors(), QuantizedColor(rgb));
            bitmap->indices[static_cast<size_t>(y) * bitmap->surface.width + x] = static_cast<uint8_t>(index);
            out = SystemColors()[index];
            break;
        }
        case 16: out = From555(((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31)); break;
        default: out = rgb; break;
    }
}

WORD CompatibleBitsPixel(DeviceContext *dc) {
    if (!dc) return 1;
    if (dc->type == OBJ_MEMDC) {
        Bitmap *bitmap = LookupBitmap(dc->bitmap);
        if (bitmap && bitmap->bits_pixel == 1) return 1;
    }
    return 32;
}

}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void *bits) {
    return Entry("CreateBitmap", {width, height, planes, bits_pixel, bits}, [&]() -> HBITMAP {
        if (ShouldFailAllocation()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Any bit count up to 32 is taken, as the next depth a bitmap can have.
        const WORD depth = CreatedDepth(bits_pixel);
        if (planes != 1 || depth == 0 || width == INT_MIN || height == INT_MIN) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // An empty size gives the shared 1 x 1 monochrome bitmap, as documented; a negative
        // extent makes the bitmap of its magnitude, as the platform does (the differential's
        // cbmpsize pairs).
        if (width == 0 || height == 0) return StockBitmap();
        width = std::abs(width);
        height = std::abs(height);
        HBITMAP handle = MakeBitmap(width, height, depth);
        if (handle && bits) LoadDeviceBits(LookupBitmap(handle), static_cast<const uint8_t *>(bits));
        return handle;
    });
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc_handle, int width, int height) {
    return Entry("CreateCompatibleBitmap", {dc_handle, width, height}, [&]() -> HBITMAP {
        if (ShouldFailAllocation()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        DeviceContext *dc = LookupDC(dc_handle);
        if (!dc) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (width == 0 || height == 0) return StockBitmap();
        // A negative extent makes the bitmap of its magnitude (probes/layer_answers.txt); the
        // magnitude of INT_MIN is no int.
        if (width == INT_MIN || height == INT_MIN) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        width = std::abs(width);
        height = std::abs(height);
        // A memory DC still holding its monochrome bitmap makes monochrome bitmaps.
        return MakeBitmap(width, height, CompatibleBitsPixel(dc));
    });
}

}  // extern "C"
