// Device-dependent bitmaps: monochrome and 32-bit colour, created blank or from bits
// in the device layout (rows padded to 16 bits, top row first). 24-bit bits are
// accepted too and kept as colour; such a bitmap cannot be selected into a DC.
#include "gdi32/gdi_private.h"

namespace winlayer::gdi {
namespace {

bool SizeAcceptable(int width, int height) {
    return width > 0 && height > 0 && int64_t{width} * int64_t{height} <= kMaxSurfacePixels;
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
                case 24: out[x] = uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x]; break;
                default: out[x] = uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 1]} << 8 | row[4 * x]; break;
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

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void *bits) try {
    LogCall("CreateBitmap(" + std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(planes) +
            ", " + std::to_string(bits_pixel) + ", " + FormatHandle(bits) + ")");
    if (ShouldFailAllocation()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (planes != 1 || (bits_pixel != 1 && bits_pixel != 24 && bits_pixel != 32) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty size gives the shared 1 x 1 monochrome bitmap, as documented.
    if (width == 0 || height == 0) return StockBitmap();
    HBITMAP handle = MakeBitmap(width, height, static_cast<WORD>(bits_pixel));
    if (handle && bits) LoadDeviceBits(LookupBitmap(handle), static_cast<const uint8_t *>(bits));
    return handle;
} catch (...) {
    return OutOfMemory<HBITMAP>();
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc_handle, int width, int height) try {
    LogCall("CreateCompatibleBitmap(" + FormatHandle(dc_handle) + ", " + std::to_string(width) + ", " +
            std::to_string(height) + ")");
    if (ShouldFailAllocation()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DeviceContext *dc = LookupDC(dc_handle);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0) return StockBitmap();
    // A memory DC still holding its monochrome bitmap makes monochrome bitmaps.
    return MakeBitmap(width, height, CompatibleBitsPixel(dc));
} catch (...) {
    return OutOfMemory<HBITMAP>();
}

}  // extern "C"
