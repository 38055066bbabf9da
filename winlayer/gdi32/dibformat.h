// DIB pixel formats: the checks a BITMAPINFO must pass, its colour table, and the
// conversion of uncompressed scan lines to and from a Surface. Readers never read past
// the length they are given, writers never write past the length they are given.
#pragma once

#include "common/internal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winlayer::gdi {

struct IndexedColors;

// A BITMAPINFO header that passed every check, in one normalised form.
struct DibFormat {
    DWORD header_size = 0;  // 12, or 40 and above
    bool core = false;      // 12-byte BITMAPCOREHEADER: RGBTRIPLE colour table
    int width = 0;          // > 0
    int height = 0;         // rows, > 0
    bool top_down = false;  // biHeight < 0
    WORD bit_count = 0;     // 1, 4, 8, 16, 24 or 32
    DWORD compression = BI_RGB;
    DWORD size_image = 0;        // biSizeImage as given
    DWORD masks[3] = {0, 0, 0};  // red, green, blue: 16 and 32 bits only
    DWORD color_count = 0;       // colour-table entries the header declares
    size_t table_offset = 0;     // where the colour table begins, from the header's start
    size_t stride = 0;           // bytes per uncompressed row, a multiple of 4
    size_t image_bytes = 0;      // stride x height
};

// Checks a header (12 bytes, or 40 and more read as an info header; width > 0,
// height != 0, planes not 0, bit count 1/4/8/16/24/32, a compression that suits the bit
// count, contiguous bitfield masks) and fills in the normalised form; false when any
// check fails or a size overflows. The header's first DWORD is its size; the masks of
// BI_BITFIELDS sit at byte 40, after a 40-byte header and inside longer ones. The
// colour table begins where the header (and a 40-byte header's masks) ends.
bool ParseDibFormat(const void *header, DibFormat *format);

// Row stride in bytes for a width and bit count; 0 when it overflows.
size_t DibStride(int width, int bit_count);

// Colour-table entries a header of this bit count is read with: the declared count
// capped at 2^bits, or 0 above 8 bits.
DWORD UsableColorCount(const DibFormat &format);

// Resolves the colour table into 0x00RRGGBB colours. DIB_PAL_COLORS reads 16-bit
// indices into `palette`; one past its end wraps modulo the palette's length, or the
// table's when that is shorter (black for an empty palette). False for another usage.
bool ReadColorTable(const BITMAPINFO *info, const DibFormat &format, UINT usage,
                    const std::vector<PALETTEENTRY> &palette, std::vector<uint32_t> *colors);

// Red, green and blue in the bytes of 0x00RRGGBB, 32 bits a pixel: the one layout the
// platform uses as it stands (its fourth byte carried through untouched, a HALFTONE
// stretch reading it in place); every other form is converted first.
bool IsNativeLayout(const DibFormat &format);

// Decodes the uncompressed rows of `bits` (at most `size` bytes) into `out`, resized
// to width x height, top row first. 32-bit pixels in the 0x00RRGGBB layout keep their
// fourth byte, as the platform keeps it; every other form gives 0 there. Indices past the colour table give black.
// False when `size` is shorter than the image.
bool DecodeDibRows(const DibFormat &format, const std::vector<uint32_t> &colors, const uint8_t *bits, size_t size,
                   Surface *out);

// Decodes the first `count` pixels of one uncompressed row of the format (BI_RGB or
// BI_BITFIELDS, at least count pixels long) into dst, as DecodeDibRows does; paletted
// forms look each index up in `table` (not read for the other forms).
void DecodeDibRow(const DibFormat &format, const IndexedColors *table, const uint8_t *row, int count, uint32_t *dst);

// Encodes `src` (format.width x format.height) into uncompressed rows of the format,
// bottom-up or top-down as it says, rows padded with zeros to 4 bytes. Paletted forms
// map each pixel to the nearest colour of `table` (8 bits: of its QuantizedColor, unless
// `exact`, as the black and white of a monochrome bitmap are matched); the 0x00RRGGBB
// layout of 32 bits writes the pixel's fourth byte back. False when `size` is too short.
bool EncodeDibRows(const DibFormat &format, const std::vector<uint32_t> &table, const Surface &src, uint8_t *out,
                   size_t size, bool exact = false);

// The index of the colour of `table` nearest to rgb (squared distance, lowest index on
// a tie).
size_t NearestColor(const std::vector<uint32_t> &table, uint32_t rgb);

// The colour an 8-bit capture matches in place of rgb: the platform keeps five bits of
// each channel and takes the middle of the step they leave.
uint32_t QuantizedColor(uint32_t rgb);

// Colour tables the platform writes for a query of a true-colour device.
const std::vector<uint32_t> &MonochromeTable();  // black, white
const std::vector<uint32_t> &VgaTable16();       // the 16 VGA colours

inline uint32_t RgbFromQuad(const RGBQUAD &q) {
    return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}
inline RGBQUAD QuadFromRgb(uint32_t rgb) {
    return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

}  // namespace winlayer::gdi
