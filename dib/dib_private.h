// What the toolkit's files share: the colour-count and row-stride rules, checked size
// arithmetic, and the one header reader that serves memory images, resources and files.
#pragma once

#include "dib.h"

#define BMP_SIGNATURE 0x4D42  // "BM", the first two bytes of a BMP file

// Most colour-table entries a header may claim: a logical palette counts its entries in
// 16 bits.
#define DIB_MAX_COLORS 0xFFFF

// Colour-table entries of a header: biClrUsed when set, otherwise the default count of
// its bit count.
DWORD DibColorCount(const BITMAPINFOHEADER *header);

// 2 to the power of the bit count for 8 bits or less, otherwise 0 (no colour table).
DWORD DefaultColorCount(WORD bitCount);

// A new movable block of size bytes, locked at *block; null, with nothing left
// allocated, when it cannot be allocated or locked.
PackedDib AllocDib(DWORD size, BYTE **block);

// Bytes in one row of pixels, rounded up to a multiple of 4; FALSE when the product
// does not fit 32 bits or the width is negative.
BOOL DibRowStride(LONG width, WORD bitCount, DWORD *stride);

// a + b and a * b in 32 bits; FALSE on overflow.
BOOL AddSize(DWORD a, DWORD b, DWORD *sum);
BOOL MulSize(DWORD a, DWORD b, DWORD *product);

// Bytes of uncompressed rows: the stride times the number of rows, whichever way they
// run; FALSE on overflow.
BOOL RowsSize(LONG width, LONG height, WORD bitCount, DWORD *size);
BOOL DibRowsSize(const BITMAPINFOHEADER *header, DWORD *size);

// Where a table of colors 4-byte entries after headerSize bytes of header ends; FALSE
// on overflow.
BOOL TableEnd(DWORD headerSize, DWORD colors, DWORD *end);

// True when the block holds everything the platform will read for its header: the header,
// the colour table as the platform counts it (biClrUsed entries, 2^bits when it is 0, the
// masks after a 40-byte BI_BITFIELDS header), and the bits (stride times rows when
// uncompressed, biSizeImage when compressed). Guards the calls that hand a block to the
// platform, which takes no length.
BOOL DibBitsFit(PackedDib dib, const BITMAPINFOHEADER *header);

// Offset of the bits in a packed DIB whose length was already checked (by DibTotalSize
// or DibBitsFit), and its whole length.
DWORD DibBitsOffset(const BITMAPINFOHEADER *header);
BOOL DibTotalSize(const BITMAPINFOHEADER *header, DWORD *size);

// Room for the bits of a captured bitmap whose size the platform leaves open: stride
// times height, half as much again for a compressed capture; FALSE on overflow.
BOOL EstimateCaptureSize(LONG width, LONG height, WORD bitCount, DWORD compression, DWORD *size);

// Where the header reader takes its bytes from. A memory image either has a known
// length (a resource) or is trusted to be as long as its headers say; a file is read
// from its position through the handle-based file functions.
struct DIBSOURCE {
    const BYTE *image;  // memory image, or null for a file
    DWORD length;       // bytes available in the memory image; DIB_UNBOUNDED if unknown
    HFILE file;         // the file, when image is null
    DWORD start;        // position of the image's first byte in the file
    DWORD end;          // the file's length
    DWORD position;     // memory read position, from the image's first byte
};

#define DIB_UNBOUNDED 0xFFFFFFFFu

// Reads and normalises the headers and colour table from the source's position into a
// new header block, left locked. On success the source's position (the file's, for a
// file) stands at the first byte of the bits.
PackedDib ReadDibHeader(DIBSOURCE *source);

// The source's position, from the image's first byte.
DWORD SourcePosition(const DIBSOURCE *source);

// Bytes the source still holds from its position on (memory: DIB_UNBOUNDED if unknown).
DWORD SourceRemaining(const DIBSOURCE *source);
