// Device contexts: memory DCs over bitmaps, screen DCs over the session's screen (made
// by user32 for window and screen DCs), the device capabilities of a 32-bit true-colour
// display, and the single-pixel path that every drawing call writes through.
#include "gdi32/gdi_private.h"

#include <algorithm>

namespace winlayer::gdi {
namespace {

void InitDefaults(DeviceContext *dc) {
    dc->brush = static_cast<HBRUSH>(StockObject(WHITE_BRUSH));
    dc->pen = static_cast<HPEN>(StockObject(BLACK_PEN));
    dc->palette = static_cast<HPALETTE>(StockObject(DEFAULT_PALETTE));
}

}  // namespace

bool Visible(const Target &target, int x, int y) {
    const int64_t sx = int64_t{x} + target.origin.x;
    const int64_t sy = int64_t{y} + target.origin.y;
    if (!target.surface || sx < 0 || sy < 0 || sx >= target.surface->width || sy >= target.surface->height)
        return false;
    for (const RECT &r : target.clip) {
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) return true;
    }
    return false;
}

bool ResolveTarget(DeviceContext *dc, Target *target) {
    if (!dc || !target) return false;
    *target = Target{};
    if (dc->type == OBJ_MEMDC) {
        Bitmap *bitmap = LookupBitmap(dc->bitmap);
        if (!bitmap) return false;
        target->surface = &bitmap->surface;
        target->clip = {RECT{0, 0, bitmap->surface.width, bitmap->surface.height}};
        target->monochrome = bitmap->bits_pixel == 1;
        target->brush_origin = dc->brush_origin;
    } else {
        target->surface = &Screen();
        target->origin = dc->origin;
        target->clip = dc->clip;
    }
    target->background = RgbFromColorref(dc->bk_color);
    if (Brush *brush = LookupBrush(dc->brush); brush && !brush->hollow) {
        target->pattern = ResolveColor(dc, brush->color);
        target->has_pattern = true;
    }
    return true;
}

uint32_t TargetColor(const Target &target, uint32_t rgb) {
    if (!target.monochrome) return rgb;
    // All 32 bits are compared: a device pixel whose fourth byte is set is not the
    // background colour (probes/fourth_mono.txt).
    return rgb == target.background ? 0xFFFFFF : 0x000000;
}

uint32_t MonochromeDither(uint32_t rgb, int64_t x, int64_t y) {
    // The order in which the cells turn white as the grey level rises.
    static constexpr uint8_t kOrder[8][8] = {
        {63, 31, 55, 23, 61, 29, 53, 21}, {15, 47, 7, 39, 13, 45, 5, 37},   {51, 19, 59, 27, 49, 17, 57, 25},
        {3, 35, 11, 43, 1, 33, 9, 41},    {60, 28, 52, 20, 62, 30, 54, 22}, {12, 44, 4, 36, 14, 46, 6, 38},
        {48, 16, 56, 24, 50, 18, 58, 26}, {0, 32, 8, 40, 2, 34, 10, 42},
    };
    const uint32_t grey = (30 * ((rgb >> 16) & 0xFF) + 59 * ((rgb >> 8) & 0xFF) + 11 * (rgb & 0xFF)) / 100;
    const uint32_t white_cells = std::min<uint32_t>((grey + 2) / 4, 64);
    return kOrder[y & 7][x & 7] < white_cells ? 0xFFFFFF : 0x000000;
}

void PutPixel(const Target &target, int x, int y, uint32_t rgb) {
    if (!Visible(target, x, y)) return;
    target.surface->Row(y + target.origin.y)[x + target.origin.x] = TargetColor(target, rgb);
}

bool GetTargetPixel(const Target &target, int x, int y, uint32_t *rgb) {
    const int64_t sx = int64_t{x} + target.origin.x;
    const int64_t sy = int64_t{y} + target.origin.y;
    const Surface *s = target.surface;
    if (!s || sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) return false;
    if (rgb) *rgb = s->Row(static_cast<int>(sy))[sx];
    return true;
}

HDC CreateScreenDC(POINT origin, const std::vector<RECT> &clip) {
    auto dc = std::make_unique<DeviceContext>(OBJ_DC);
    InitDefaults(dc.get());
    dc->origin = origin;
    dc->clip = clip;
    return static_cast<HDC>(Insert(std::move(dc)));
}

void SetScreenDCGeometry(HDC handle, POINT origin, const std::vector<RECT> &clip) {
    DeviceContext *dc = LookupDC(handle);
    if (!dc || dc->type != OBJ_DC) return;
    dc->origin = origin;
    dc->clip = clip;
}

void DeleteScreenDC(HDC handle) {
    DeviceContext *dc = LookupDC(handle);
    if (!dc || dc->type != OBJ_DC) return;
    // Screen DCs hold no bitmap; their brush, pen and palette are simply let go.
    Erase(handle);
}

}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC handle) {
    return Entry("CreateCompatibleDC", {handle}, [&]() -> HDC {
        if (ShouldFailCall("CreateCompatibleDC")) return nullptr;
        if (handle && !LookupDC(handle)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (ShouldFailAllocation()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Every DC of this layer has the screen's format, so the reference DC only has to exist.
        auto dc = std::make_unique<DeviceContext>(OBJ_MEMDC);
        InitDefaults(dc.get());
        dc->bitmap = StockBitmap();
        return static_cast<HDC>(Insert(std::move(dc)));
    });
}

BOOL WINAPI DeleteDC(HDC handle) {
    return Entry("DeleteDC", {handle}, [&]() -> BOOL {
        DeviceContext *dc = LookupDC(handle);
        // Window and screen DCs are given back with ReleaseDC or EndPaint, not deleted.
        if (!dc || dc->type != OBJ_MEMDC) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (Bitmap *bitmap = LookupBitmap(dc->bitmap); bitmap && !bitmap->stock) bitmap->selected_into = nullptr;
        Erase(handle);
        return TRUE;
    });
}

int WINAPI GetDeviceCaps(HDC handle, int index) {
    return Entry("GetDeviceCaps", {handle, index}, [&]() -> int {
        if (!LookupDC(handle)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // A 32-bit true-colour display; memory DCs report the same device.
        switch (index) {
            case HORZRES: return Screen().width;
            case VERTRES: return Screen().height;
            case BITSPIXEL: return 32;
            case PLANES: return 1;
            case NUMCOLORS: return -1;
            case RASTERCAPS: return 0xBE99;
            case SIZEPALETTE: return 0;
            case COLORRES: return 24;
            default: return 0;
        }
    });
}

COLORREF WINAPI SetPixel(HDC handle, int x, int y, COLORREF color) {
    return EntryWithoutRecord(CLR_INVALID, [&]() -> COLORREF {
        Target target;
        DeviceContext *dc = LookupDC(handle);
        if (!ResolveTarget(dc, &target)) return CLR_INVALID;
        // A colour set as a pixel of a 1-bit bitmap is the nearer of black and white, not
        // converted by the background colour as a colour source is.
        const uint32_t rgb = ResolveColor(dc, color);
        const uint32_t stored_rgb = target.monochrome ? NearestMonochrome(rgb) : rgb;
        // Outside a bitmap nothing is set, and the answer is still the colour the pixel would
        // have had (the differential's pixel pairs); outside a screen DC's clip it fails.
        if (!Visible(target, x, y)) return dc->type == OBJ_MEMDC ? ColorrefFromRgb(stored_rgb) : CLR_INVALID;
        target.surface->Row(y + target.origin.y)[x + target.origin.x] = stored_rgb;
        uint32_t stored = 0;
        GetTargetPixel(target, x, y, &stored);
        return ColorrefFromRgb(stored);
    });
}

COLORREF WINAPI GetPixel(HDC handle, int x, int y) {
    return EntryWithoutRecord(CLR_INVALID, [&]() -> COLORREF {
        Target target;
        uint32_t rgb = 0;
        if (!ResolveTarget(LookupDC(handle), &target) || !Visible(target, x, y)) return CLR_INVALID;
        GetTargetPixel(target, x, y, &rgb);
        return ColorrefFromRgb(rgb);
    });
}

}  // extern "C"
