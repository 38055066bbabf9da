// The GDI object model shared by gdi32's files: the handle table, brushes, bitmaps,
// palettes and device contexts, and where a device context's drawing lands.
#pragma once

#include "common/internal.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace winlayer::gdi {

// Every GDI object lives in one handle table; the handle is an opaque small value.
struct Object {
    explicit Object(DWORD type) : type(type) {}
    virtual ~Object() = default;
    DWORD type;          // OBJ_BRUSH, OBJ_BITMAP, OBJ_PAL, OBJ_DC, OBJ_MEMDC, OBJ_PEN
    bool stock = false;  // stock objects are never deleted
};

struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    COLORREF color = 0;
    bool hollow = false;  // NULL_BRUSH paints nothing
};

struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    COLORREF color = 0;
    bool hollow = false;
};

// A device-dependent bitmap. Pixels are kept as 0x00RRGGBB whatever the depth (32 bits:
// with the fourth byte), each one a colour the depth holds: black and white at 1 bit, the
// 16 VGA colours at 4, the 256-colour system table at 8, 5-5-5 at 16.
// Where a 16-bit bitmap keeps the unused top bit of each pixel it was given.
inline constexpr uint32_t kTopBit16 = 0x80000000;

struct Bitmap : Object {
    Bitmap() : Object(OBJ_BITMAP) {}
    Surface surface;
    WORD bits_pixel = 32;
    HDC selected_into = nullptr;  // a bitmap is selected into at most one DC
    // 8 bits: each pixel's entry of the system table, top row first. The table holds some
    // colours twice, and the platform hands back the entry, not the first of its colour.
    std::vector<uint8_t> indices;
};

// Only bitmaps of 1 bit and of the screen's 32 bits can be selected into a DC.
inline bool Selectable(const Bitmap &bitmap) { return bitmap.bits_pixel == 1 || bitmap.bits_pixel == 32; }

// Writes rgb into pixel (x, y) of a 4-, 8-, 16- or 24-bit bitmap as its depth keeps it:
// the nearest colour of its table (8 bits: of rgb's QuantizedColor), 5 bits a channel at
// 16, the colour itself at 24.
void StoreDeepColor(Bitmap *bitmap, int x, int y, uint32_t rgb);

struct Palette : Object {
    Palette() : Object(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

struct DeviceContext : Object {
    DeviceContext(DWORD type) : Object(type) {}
    // Memory DCs draw into their selected bitmap; screen DCs into the screen.
    HBITMAP bitmap = nullptr;  // the selected bitmap (memory DC; a 1 x 1 stock one at first)
    POINT origin{0, 0};        // screen DC: screen position of logical (0, 0)
    std::vector<RECT> clip;    // screen DC: visible parts, screen coordinates
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HPALETTE palette = nullptr;
    int stretch_mode = BLACKONWHITE;
    COLORREF bk_color = RGB(255, 255, 255);  // decides colour-to-monochrome conversion
    POINT brush_origin{0, 0};                // device point where the brush's pattern starts
};

// Handle table.
HGDIOBJ Insert(std::unique_ptr<Object> object);
Object *Lookup(HGDIOBJ handle);
// Removes an object from the table, whatever it is; the caller has unselected it.
void Erase(HGDIOBJ handle);
template <typename T>
T *LookupAs(HGDIOBJ handle, DWORD type) {
    Object *object = Lookup(handle);
    return object && object->type == type ? static_cast<T *>(object) : nullptr;
}
inline Bitmap *LookupBitmap(HGDIOBJ h) { return LookupAs<Bitmap>(h, OBJ_BITMAP); }
inline Palette *LookupPalette(HGDIOBJ h) { return LookupAs<Palette>(h, OBJ_PAL); }
inline Brush *LookupBrush(HGDIOBJ h) { return LookupAs<Brush>(h, OBJ_BRUSH); }
DeviceContext *LookupDC(HDC dc);
// Stock objects by GetStockObject index (null for an unknown one), and the 1 x 1
// monochrome bitmap that a new memory DC holds.
HGDIOBJ StockObject(int index);
HBITMAP StockBitmap();

// Where drawing through a DC lands: a surface, the surface position of logical (0, 0)
// and the rectangles (surface coordinates) that may be written.
struct Target {
    Surface *surface = nullptr;
    POINT origin{0, 0};
    std::vector<RECT> clip;
    bool monochrome = false;         // the surface belongs to a 1-bit bitmap
    uint32_t background = 0xFFFFFF;  // the DC's background colour (0x00RRGGBB)
    uint32_t pattern = 0;            // the selected brush's colour (0x00RRGGBB)
    bool has_pattern = false;        // false for a hollow or missing brush
    POINT brush_origin{0, 0};        // surface point where the pattern's cell (0, 0) lies
};
bool ResolveTarget(DeviceContext *dc, Target *target);

// A colour as a monochrome target stores it: white when it is the background colour,
// else black; unchanged on a colour target.
uint32_t TargetColor(const Target &target, uint32_t rgb);
// A solid brush's colour as a monochrome surface shows it at surface pixel (x, y): its
// grey level, (30 R + 59 G + 11 B) / 100, picks how many of the 64 cells of an 8 x 8
// ordered dither are white (a quarter of it, rounded), the pattern counted from the
// surface's top left corner.
uint32_t MonochromeDither(uint32_t rgb, int64_t x, int64_t y);
// The selected brush at surface pixel (x, y) of the target: dithered on a monochrome one,
// the dither's cells counted from the brush origin.
inline uint32_t PatternAt(const Target &target, int64_t x, int64_t y) {
    return target.monochrome ? MonochromeDither(target.pattern, x - target.brush_origin.x, y - target.brush_origin.y)
                             : target.pattern;
}
// True when the logical point lies on the surface and inside the target's clip.
bool Visible(const Target &target, int x, int y);
// Writes one pixel through a target, honouring its clip; x, y are logical.
void PutPixel(const Target &target, int x, int y, uint32_t rgb);
// Reads one pixel through a target; false outside the surface.
bool GetTargetPixel(const Target &target, int x, int y, uint32_t *rgb);

// Stretches the source rectangle (surface coordinates, top row first) onto the
// destination rectangle (logical coordinates of the target) with a raster operation
// and stretch mode; negative extents mirror. Returns false for an unsupported rop.
// kBlendEveryExtent blends as HALFTONE does at own size too (HALFTONE itself copies a
// rectangle at own size on both axes as it is).
constexpr int kBlendEveryExtent = 0x100 | HALFTONE;
bool StretchSurface(const Target &dst, int dx, int dy, int dw, int dh, const Surface &src, int sx, int sy, int sw,
                    int sh, DWORD rop, int stretch_mode);

// The 20 static colours as 0xRRGGBB, in the stock palette's order: the first ten and the
// last ten are the two ends of a 256-colour system palette.
inline constexpr uint32_t kStaticColors[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The stock default palette's 20 entries, and the 256-colour table the platform
// reports for an 8-bit query of a true-colour device.
const std::vector<PALETTEENTRY> &DefaultPaletteEntries();
const RGBQUAD *SystemColorTable256();
// The palette selected into a DC (the default palette when none was).
const std::vector<PALETTEENTRY> &SelectedPaletteEntries(DeviceContext *dc);
// The 0xRRGGBB colour a COLORREF names in a DC: PALETTEINDEX(i) (any value with bit 24
// set) is entry i of the selected palette, entry 0 past its end; every other value is
// its low 24 bits, PALETTERGB and unknown flag bytes alike (probes/layer_answers.txt),
// but DIBINDEX(n), which is black.
uint32_t ResolveColor(DeviceContext *dc, COLORREF color);
// White or black on a 1-bit bitmap for a colour set as a pixel: the nearer of the two.
inline uint32_t NearestMonochrome(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) > 382 ? 0xFFFFFF : 0x000000;
}

// Creates a zero-filled (black) bitmap of 1 or 32 bits per pixel: null with
// ERROR_NOT_ENOUGH_MEMORY when the size is too large, ERROR_INVALID_PARAMETER for a size
// or depth that is not positive or supported; std::bad_alloc when its pixels cannot be
// allocated (the allocation fault rule included), for the entry point to turn into null.
HBITMAP NewBitmap(int width, int height, WORD bits_pixel);
// The depth of a bitmap compatible with a DC: 1 when it is a memory DC holding a
// monochrome bitmap or when dc is null, else the screen's 32.
WORD CompatibleBitsPixel(DeviceContext *dc);

inline uint32_t RgbFromColorref(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ColorrefFromRgb(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

}  // namespace winlayer::gdi
