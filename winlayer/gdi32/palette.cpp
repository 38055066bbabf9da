// Logical palettes on a true-colour display: creation, reading entries back, selection
// into DCs and realisation, which maps nothing on such a device and so reports 0.
#include "gdi32/gdi_private.h"

#include <algorithm>

namespace winlayer::gdi {

const std::vector<PALETTEENTRY> &DefaultPaletteEntries() {
    // The 20 static colours as the platform reports its stock palette, flags all 0.
    static const std::vector<PALETTEENTRY> entries = [] {
        std::vector<PALETTEENTRY> list;
        for (uint32_t rgb : kStaticColors) {
            list.push_back(
                PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 0});
        }
        return list;
    }();
    return entries;
}

const std::vector<PALETTEENTRY> &SelectedPaletteEntries(DeviceContext *dc) {
    if (dc) {
        if (Palette *palette = LookupPalette(dc->palette)) return palette->entries;
    }
    return DefaultPaletteEntries();
}

uint32_t ResolveColor(DeviceContext *dc, COLORREF color) {
    // DIBINDEX(n) names entry n of a DIB section's colour table; the layer's bitmaps have
    // none, and the platform paints such a colour black (the differential's pixel pairs).
    if ((color & 0xFFFF0000) == 0x10FF0000) return 0;
    if (!(color & 0x01000000)) return RgbFromColorref(color & 0xFFFFFF);
    const std::vector<PALETTEENTRY> &entries = SelectedPaletteEntries(dc);
    const size_t index = color & 0xFFFF;
    if (entries.empty()) return 0;
    const PALETTEENTRY &e = entries[index < entries.size() ? index : 0];
    return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
}

}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

HPALETTE WINAPI CreatePalette(const LOGPALETTE *description) {
    return Entry("CreatePalette", {description}, [&]() -> HPALETTE {
        if (!description || description->palVersion != 0x300 || description->palNumEntries == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (ShouldFailAllocation()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        auto palette = std::make_unique<Palette>();
        const PALETTEENTRY *first = description->palPalEntry;
        palette->entries.assign(first, first + description->palNumEntries);
        return static_cast<HPALETTE>(Insert(std::move(palette)));
    });
}

UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY out) {
    return Entry("GetPaletteEntries", {handle, start, count, out}, [&]() -> UINT {
        Palette *palette = LookupPalette(handle);
        if (!palette) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        size_t size = palette->entries.size();
        // A count of 0 asks for the palette's size, as a null array does.
        if (!out || count == 0) return static_cast<UINT>(size);
        if (start >= size) return 0;
        size_t n = std::min<size_t>(count, size - start);
        std::copy_n(palette->entries.begin() + start, n, out);
        return static_cast<UINT>(n);
    });
}

HPALETTE WINAPI SelectPalette(HDC dc_handle, HPALETTE handle, BOOL force_background) {
    return Entry("SelectPalette", {dc_handle, handle, force_background}, [&]() -> HPALETTE {
        DeviceContext *dc = LookupDC(dc_handle);
        if (!dc || !LookupPalette(handle)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        HPALETTE previous = dc->palette;
        dc->palette = handle;
        return previous;
    });
}

UINT WINAPI RealizePalette(HDC dc_handle) {
    return Entry("RealizePalette", {dc_handle}, [&]() -> UINT {
        if (!LookupDC(dc_handle)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return GDI_ERROR;
        }
        // A true-colour device has no system palette to map entries into.
        return 0;
    });
}

}  // extern "C"
