// The DIB toolkit: packed device-independent bitmaps held in one block of movable
// global memory (header, colour table, bits), read from memory, resources and files,
// written as BMP files, converted to and from device bitmaps, drawn stretched.
// Failure is a null handle or FALSE; every handle returned belongs to the caller.
//
// What the readers accept and refuse:
// - A BMP image with its 14-byte file header ("BM") or without one (the header first).
//   Header kinds: the 12-byte core header, widened to 40 bytes with its colour triples
//   widened to RGBQUADs, and any header of 40 bytes or more (40, 52, 56, 108, 124), kept
//   as it stands; a 40-byte BI_BITFIELDS header keeps its three masks in a 108-byte
//   version-4 header. Any other header size is refused, and so is a colour count above
//   0xFFFF.
// - Bit counts and compressions are not judged by the readers: they pass whatever the
//   header holds, and compressed bits (BI_RLE8, BI_RLE4) stay compressed. DdbFromDib
//   refuses a block too short for the bits its header describes (for uncompressed bits,
//   stride x |height|) and hands the rest to the platform's CreateDIBitmap, which
//   decodes 1, 4, 8, 16, 24 and 32 bits as BI_RGB, BI_RLE8 at 8 bits, BI_RLE4 at 4 bits
//   and BI_BITFIELDS at 16 and 32 bits, and fails everything else.
// - biSizeImage 0 becomes the uncompressed size (stride x |height|), whatever the
//   compression; biClrUsed 0 becomes 2^biBitCount up to 8 bits.
// - A memory image carries no length: it must be as long as its headers say. A resource
//   must be whole: LoadDibResource refuses one that ends before its bits do.
// - A truncated file still loads: LoadDibFile fills what the file lacks with zeros. Its
//   bits block is what the rows need for uncompressed images, and for RLE at most what
//   the file still holds.
// - g_dibBitsOffset carries ReadDibHeaderFromMemory's result to LoadDibResource, so the
//   two readers are not reentrant: nothing may read a memory header in between.
#pragma once

#include <windows.h>

// A handle to a packed DIB: header (biSize bytes, a BITMAPINFOHEADER first), then
// biClrUsed colour-table entries of 4 bytes, then biSizeImage bytes of bits.
typedef HGLOBAL PackedDib;

// Offset of the pixel bits in the memory image that ReadDibHeaderFromMemory last read
// successfully, counted from the image's first byte. Carries the result to
// LoadDibResource; the two are not reentrant.
extern DWORD g_dibBitsOffset;

// Copies count bytes, four at a time and then the last 0 to 3 singly; the areas must
// not overlap. Returns dest.
LPVOID CopyBytes(LPVOID dest, LPCVOID src, DWORD count);

// Reads a BMP image's headers (with or without the 14-byte file header) into a new
// header block: normalised header and colour table, no bits yet, left locked.
PackedDib ReadDibHeaderFromMemory(LPCVOID image);

// Loads a complete packed DIB from a resource holding a BMP file image.
PackedDib LoadDibResource(HINSTANCE instance, LPCSTR name, LPCSTR type);

// A device bitmap compatible with the screen, decoded from the packed DIB through the
// palette (none: no palette work) with the given colour-table usage.
HBITMAP DdbFromDib(PackedDib dib, HPALETTE palette, WORD usage);

// The file twin of ReadDibHeaderFromMemory: reads from the file's position, and leaves
// the file at the first byte of the bits.
PackedDib ReadDibHeaderFromFile(HFILE file);

// A file argument is an open HFILE (a value below 65536, kept open and used from its
// position) or a pointer to a file name (opened and closed by the call).
PackedDib LoadDibFile(LPCSTR file);
// Writes the packed DIB as a BMP file. A named file is replaced whole or not at all: the
// image is written beside it under a fresh name, which then takes the file's name. A
// handle is written at its position. FALSE with the reason in GetLastError (a block
// shorter than its header says: ERROR_INVALID_DATA).
BOOL SaveDibFile(LPCSTR file, PackedDib dib);

// A logical palette holding the colour table that follows the header.
HPALETTE PaletteFromDib(const BITMAPINFOHEADER *header);

// Captures a device bitmap as a new packed DIB of the given compression (BI_RGB,
// BI_RLE8, BI_RLE4) and bit count (0: the bitmap's own), reading it through the palette
// (null: the stock default palette).
PackedDib DibFromDdb(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette, WORD usage);

// Rewrites the colour table in place: palette indices for DIB_PAL_COLORS, otherwise the
// palette's colours (null: the stock default palette).
BOOL FillDibColorTable(PackedDib dib, HPALETTE palette, WORD usage);

// A blank packed DIB, bottom-up, with the default 16-colour table; bits undefined.
PackedDib NewDib(int bitCount, LONG width, LONG height);

// Draws a rectangle of the DIB stretched into the device context. Source size (-1, -1)
// is the whole image; a negative destination width and height are zoom factors; srcY
// counts from the image's bottom row (of a top-down DIB too with SRCCOPY, but from its
// top row with other raster operations, as the platform counts it).
// With no DIB the destination rectangle is filled by the raster operation alone.
BOOL DrawDibStretched(HDC dc, int x, int y, int width, int height, PackedDib dib, HPALETTE palette, int srcX, int srcY,
                      int srcWidth, int srcHeight, DWORD rop, WORD usage);
