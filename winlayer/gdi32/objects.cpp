// The GDI handle table and the object calls that work on any kind: stock objects,
// solid brushes, SelectObject, DeleteObject, GetObjectA and the live counts.
// Stock objects exist from the start, keep their handles across Reset() and are never deleted.
#include "gdi32/gdi_private.h"

#include <cstring>
#include <map>

namespace winlayer::gdi {
namespace {

constexpr uintptr_t kFirstHandle = 0x00100010;
constexpr uintptr_t kHandleStep = 4;

struct Table {
    std::map<uintptr_t, std::unique_ptr<Object>> objects;
    uintptr_t next = kFirstHandle;
    HGDIOBJ stock[DEFAULT_PALETTE + 1] = {};
    HBITMAP stock_bitmap = nullptr;
};

void CreateStockObjects(Table &table);

Table &Objects() {
    static Table table = [] {
        Table t;
        CreateStockObjects(t);
        return t;
    }();
    return table;
}

HGDIOBJ InsertInto(Table &table, std::unique_ptr<Object> object) {
    uintptr_t value = table.next;
    table.next += kHandleStep;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

template <typename T>
HGDIOBJ InsertStock(Table &table, std::unique_ptr<T> object) {
    object->stock = true;
    return InsertInto(table, std::move(object));
}

std::unique_ptr<Brush> MakeBrush(COLORREF color, bool hollow) {
    auto brush = std::make_unique<Brush>();
    brush->color = color;
    brush->hollow = hollow;
    return brush;
}

std::unique_ptr<Pen> MakePen(COLORREF color, bool hollow) {
    auto pen = std::make_unique<Pen>();
    pen->color = color;
    pen->hollow = hollow;
    return pen;
}

void CreateStockObjects(Table &table) {
    table.stock[WHITE_BRUSH] = InsertStock(table, MakeBrush(RGB(255, 255, 255), false));
    table.stock[LTGRAY_BRUSH] = InsertStock(table, MakeBrush(RGB(192, 192, 192), false));
    table.stock[GRAY_BRUSH] = InsertStock(table, MakeBrush(RGB(128, 128, 128), false));
    table.stock[DKGRAY_BRUSH] = InsertStock(table, MakeBrush(RGB(64, 64, 64), false));
    table.stock[BLACK_BRUSH] = InsertStock(table, MakeBrush(RGB(0, 0, 0), false));
    table.stock[NULL_BRUSH] = InsertStock(table, MakeBrush(0, true));
    table.stock[WHITE_PEN] = InsertStock(table, MakePen(RGB(255, 255, 255), false));
    table.stock[BLACK_PEN] = InsertStock(table, MakePen(RGB(0, 0, 0), false));
    table.stock[NULL_PEN] = InsertStock(table, MakePen(0, true));
    auto palette = std::make_unique<Palette>();
    palette->entries = DefaultPaletteEntries();
    table.stock[DEFAULT_PALETTE] = InsertStock(table, std::move(palette));
    // The 1 x 1 monochrome bitmap every new memory DC holds.
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->bits_pixel = 1;
    bitmap->surface.Resize(1, 1, 0);
    table.stock_bitmap = static_cast<HBITMAP>(InsertStock(table, std::move(bitmap)));
}

size_t CountLive(DWORD type) {
    size_t count = 0;
    for (const auto &[value, object] : Objects().objects) {
        if (!object->stock && object->type == type) ++count;
    }
    return count;
}

// True when a DC holds the object (as brush, pen, palette or bitmap).
bool SelectedAnywhere(HGDIOBJ handle) {
    for (const auto &[value, object] : Objects().objects) {
        if (object->type != OBJ_DC && object->type != OBJ_MEMDC) continue;
        const auto *dc = static_cast<const DeviceContext *>(object.get());
        if (dc->brush == handle || dc->pen == handle || dc->palette == handle || dc->bitmap == handle) return true;
    }
    return false;
}

HGDIOBJ SelectBitmap(DeviceContext *dc, HDC dc_handle, HBITMAP handle, Bitmap *bitmap) {
    // Only memory DCs hold bitmaps; a bitmap lives in one DC at a time (the stock one in any).
    if (dc->type != OBJ_MEMDC) return nullptr;
    if (!bitmap->stock && bitmap->selected_into && bitmap->selected_into != dc_handle) return nullptr;
    if (!Selectable(*bitmap)) {
        SetLastError(ERROR_INVALID_HANDLE);  // as the platform answers a depth no DC takes
        return nullptr;
    }
    HBITMAP previous = dc->bitmap;
    if (Bitmap *old = LookupBitmap(previous); old && !old->stock) old->selected_into = nullptr;
    if (!bitmap->stock) bitmap->selected_into = dc_handle;
    dc->bitmap = handle;
    return previous;
}

int CopyOut(const void *data, int size, int capacity, void *out) {
    if (!out) return size;
    if (capacity <= 0) return 0;
    int n = capacity < size ? capacity : size;
    std::memcpy(out, data, static_cast<size_t>(n));
    return n;
}

}  // namespace

HGDIOBJ Insert(std::unique_ptr<Object> object) { return InsertInto(Objects(), std::move(object)); }

Object *Lookup(HGDIOBJ handle) {
    auto &objects = Objects().objects;
    auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == objects.end() ? nullptr : it->second.get();
}

void Erase(HGDIOBJ handle) { Objects().objects.erase(reinterpret_cast<uintptr_t>(handle)); }

DeviceContext *LookupDC(HDC dc) {
    Object *object = Lookup(dc);
    if (!object || (object->type != OBJ_DC && object->type != OBJ_MEMDC)) return nullptr;
    return static_cast<DeviceContext *>(object);
}

HGDIOBJ StockObject(int index) {
    if (index < 0 || index > DEFAULT_PALETTE) return nullptr;
    return Objects().stock[index];
}

HBITMAP StockBitmap() { return Objects().stock_bitmap; }

bool BrushColor(HBRUSH handle, COLORREF *color) {
    Brush *brush = LookupBrush(handle);
    if (!brush || brush->hollow) return false;
    if (color) *color = brush->color;
    return true;
}

// Memory DCs and the screen DCs user32 holds (GetDC, BeginPaint, a window's own DC).
size_t LiveDeviceContexts() { return CountLive(OBJ_MEMDC) + CountLive(OBJ_DC); }
size_t LiveBrushes() { return CountLive(OBJ_BRUSH); }
size_t LiveBitmaps() { return CountLive(OBJ_BITMAP); }
size_t LivePalettes() { return CountLive(OBJ_PAL); }

void Reset() {
    Table &table = Objects();
    table = Table{};
    CreateStockObjects(table);
}

}  // namespace winlayer::gdi

using namespace winlayer;
using namespace winlayer::gdi;

extern "C" {

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    return Entry("CreateSolidBrush", {color}, [&]() -> HBRUSH {
        if (ShouldFailAllocation()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        auto brush = std::make_unique<Brush>();
        brush->color = color;  // a palette index is resolved in the DC the brush paints
        return static_cast<HBRUSH>(Insert(std::move(brush)));
    });
}

HGDIOBJ WINAPI GetStockObject(int index) {
    return Entry("GetStockObject", {index}, [&]() -> HGDIOBJ { return StockObject(index); });
}

HGDIOBJ WINAPI SelectObject(HDC dc_handle, HGDIOBJ handle) {
    return Entry("SelectObject", {dc_handle, handle}, [&]() -> HGDIOBJ {
        DeviceContext *dc = LookupDC(dc_handle);
        Object *object = Lookup(handle);
        if (!dc || !object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        HGDIOBJ previous = nullptr;
        switch (object->type) {
            case OBJ_BRUSH:
                previous = dc->brush;
                dc->brush = static_cast<HBRUSH>(handle);
                return previous;
            case OBJ_PEN:
                previous = dc->pen;
                dc->pen = static_cast<HPEN>(handle);
                return previous;
            case OBJ_BITMAP:
                return SelectBitmap(dc, dc_handle, static_cast<HBITMAP>(handle), static_cast<Bitmap *>(object));
            default:
                // Palettes go through SelectPalette; DCs cannot be selected.
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
        }
    });
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    return Entry("DeleteObject", {handle}, [&]() -> BOOL {
        Object *object = Lookup(handle);
        if (!object || object->type == OBJ_DC || object->type == OBJ_MEMDC) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (object->stock) return TRUE;
        // The platform refuses to delete an object that a DC still holds.
        if (SelectedAnywhere(handle)) return FALSE;
        Erase(handle);
        return TRUE;
    });
}

int WINAPI GetObjectA(HANDLE handle, int size, LPVOID out) {
    return Entry("GetObjectA", {handle, size, out}, [&]() -> int {
        if (ShouldFailCall("GetObjectA")) return 0;
        Object *object = Lookup(handle);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        switch (object->type) {
            case OBJ_BITMAP: {
                const auto *bitmap = static_cast<const Bitmap *>(object);
                BITMAP info{};
                info.bmType = 0;
                info.bmWidth = bitmap->surface.width;
                info.bmHeight = bitmap->surface.height;
                // Device-dependent rows are padded to 16 bits.
                info.bmWidthBytes = ((bitmap->surface.width * bitmap->bits_pixel + 15) / 16) * 2;
                info.bmPlanes = 1;
                info.bmBitsPixel = bitmap->bits_pixel;
                info.bmBits = nullptr;
                // The fields before bmBits are the 24 bytes of the 32-bit platform's BITMAP;
                // a shorter buffer cannot hold a description.
                if (out && size < static_cast<int>(offsetof(BITMAP, bmBits))) return 0;
                return CopyOut(&info, static_cast<int>(sizeof info), size, out);
            }
            case OBJ_PAL: {
                WORD count = static_cast<WORD>(static_cast<const Palette *>(object)->entries.size());
                if (out && size < static_cast<int>(sizeof count)) return 0;
                return CopyOut(&count, static_cast<int>(sizeof count), size, out);
            }
            case OBJ_BRUSH: {
                const auto *brush = static_cast<const Brush *>(object);
                LOGBRUSH info{};
                info.lbStyle = brush->hollow ? BS_NULL : BS_SOLID;
                info.lbColor = brush->hollow ? 0 : brush->color;
                info.lbHatch = 0;
                if (out && size < static_cast<int>(sizeof info)) return 0;
                return CopyOut(&info, static_cast<int>(sizeof info), size, out);
            }
            default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        }
    });
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    return Entry("GetObjectType", {handle}, [&]() -> DWORD {
        Object *object = Lookup(handle);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        return object->type;
    });
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc_handle, UINT type) {
    return Entry("GetCurrentObject", {dc_handle, type}, [&]() -> HGDIOBJ {
        DeviceContext *dc = LookupDC(dc_handle);
        if (!dc) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        switch (type) {
            case OBJ_BRUSH: return dc->brush;
            case OBJ_PEN: return dc->pen;
            case OBJ_PAL: return dc->palette;
            case OBJ_BITMAP: return dc->bitmap;
            default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
        }
    });
}

}  // extern "C"
