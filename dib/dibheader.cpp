// The one BMP header reader: finds the optional file header, widens a core header,
// keeps the masks of a 40-byte BI_BITFIELDS header in a version-4 header, applies the
// defaults of biSizeImage and biClrUsed and builds the header block. Memory images,
// resources and files differ only in where the bytes come from (DIBSOURCE).
#include "dib_private.h"

#include <cstring>

DWORD g_dibBitsOffset = 0;

#define MASK_BYTES 12           // red, green and blue masks after a 40-byte header
#define MASKED_HEADER_SIZE 108  // the version-4 header that carries them in the block
// LCS_sRGB as a number: some headers spell it as a multi-character constant.
#define COLOR_SPACE_SRGB 0x73524742

DWORD DefaultColorCount(WORD bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

DWORD DibColorCount(const BITMAPINFOHEADER *header) {
    return header->biClrUsed != 0 ? header->biClrUsed : DefaultColorCount(header->biBitCount);
}

PackedDib AllocDib(DWORD size, BYTE **block) {
    PackedDib dib = GlobalAlloc(GMEM_MOVEABLE, size);
    if (dib == NULL) return NULL;
    *block = static_cast<BYTE *>(GlobalLock(dib));
    if (*block == NULL) {
        GlobalFree(dib);
        return NULL;
    }
    return dib;
}

BOOL DibRowStride(LONG width, WORD bitCount, DWORD *stride) {
    if (width < 0) return FALSE;
    ULONGLONG bits = static_cast<ULONGLONG>(width) * bitCount + 31;
    ULONGLONG bytes = (bits & ~static_cast<ULONGLONG>(31)) / 8;
    if (bytes > 0xFFFFFFFFu) return FALSE;
    *stride = static_cast<DWORD>(bytes);
    return TRUE;
}

BOOL AddSize(DWORD a, DWORD b, DWORD *sum) {
    if (a > 0xFFFFFFFFu - b) return FALSE;
    *sum = a + b;
    return TRUE;
}

BOOL MulSize(DWORD a, DWORD b, DWORD *product) {
    ULONGLONG wide = static_cast<ULONGLONG>(a) * b;
    if (wide > 0xFFFFFFFFu) return FALSE;
    *product = static_cast<DWORD>(wide);
    return TRUE;
}

BOOL TableEnd(DWORD headerSize, DWORD colors, DWORD *end) {
    DWORD table;
    return MulSize(colors, sizeof(RGBQUAD), &table) && AddSize(headerSize, table, end);
}

DWORD DibBitsOffset(const BITMAPINFOHEADER *header) {
    DWORD offset = 0;
    TableEnd(header->biSize, header->biClrUsed, &offset);
    return offset;
}

BOOL DibTotalSize(const BITMAPINFOHEADER *header, DWORD *size) {
    DWORD offset;
    return TableEnd(header->biSize, header->biClrUsed, &offset) && AddSize(offset, header->biSizeImage, size);
}

BOOL RowsSize(LONG width, LONG height, WORD bitCount, DWORD *size) {
    DWORD stride;
    DWORD rows = height < 0 ? 0u - static_cast<DWORD>(height) : static_cast<DWORD>(height);
    return DibRowStride(width, bitCount, &stride) && MulSize(stride, rows, size);
}

BOOL DibRowsSize(const BITMAPINFOHEADER *header, DWORD *size) {
    return RowsSize(header->biWidth, header->biHeight, header->biBitCount, size);
}

BOOL DibBitsFit(PackedDib dib, const BITMAPINFOHEADER *header) {
    SIZE_T length = GlobalSize(dib);
    if (length < sizeof(BITMAPINFOHEADER)) return FALSE;
    DWORD needed = header->biSizeImage;
    if ((header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS) && !DibRowsSize(header, &needed))
        return FALSE;
    // The platform reads biClrUsed entries when it is set and 2^bits when it is 0, and
    // the three masks of a BI_BITFIELDS header at byte 40 (right after a 40-byte header,
    // and over the end of one of 41 to 51 bytes), wherever the toolkit puts the bits.
    DWORD tableEnd;
    if (!TableEnd(header->biSize, DibColorCount(header), &tableEnd) || tableEnd > length) return FALSE;
    if (header->biSize >= sizeof(BITMAPINFOHEADER) && header->biCompression == BI_BITFIELDS &&
        sizeof(BITMAPINFOHEADER) + MASK_BYTES > length)
        return FALSE;
    DWORD offset;
    DWORD end;
    if (!TableEnd(header->biSize, header->biClrUsed, &offset) || !AddSize(offset, needed, &end)) return FALSE;
    return end <= length;
}

// ---- The byte source ----------------------------------------------------------

static DWORD FilePosition(HFILE file) { return static_cast<DWORD>(_llseek(file, 0, FILE_CURRENT)); }

DWORD SourceRemaining(const DIBSOURCE *source) {
    if (source->image == NULL) {
        DWORD position = FilePosition(source->file) - source->start;
        DWORD length = source->end - source->start;
        return position < length ? length - position : 0;
    }
    if (source->length == DIB_UNBOUNDED) return DIB_UNBOUNDED;
    return source->position < source->length ? source->length - source->position : 0;
}

// Copies up to count bytes from the position on and advances it; the number delivered.
static DWORD SourceRead(DIBSOURCE *source, void *dest, DWORD count) {
    if (source->image == NULL) {
        UINT got = _lread(source->file, dest, count);
        return got == static_cast<UINT>(HFILE_ERROR) ? 0 : got;
    }
    DWORD remaining = SourceRemaining(source);
    DWORD n = count < remaining ? count : remaining;
    CopyBytes(dest, source->image + source->position, n);
    source->position += n;
    return n;
}

// Moves the position to an offset from the image's first byte.
static BOOL SourceSeek(DIBSOURCE *source, DWORD offset) {
    if (source->image != NULL) {
        source->position = offset;
        return TRUE;
    }
    DWORD target;
    if (!AddSize(source->start, offset, &target) || target > 0x7FFFFFFFu) return FALSE;
    return _llseek(source->file, static_cast<LONG>(target), FILE_BEGIN) == static_cast<LONG>(target);
}

DWORD SourcePosition(const DIBSOURCE *source) {
    if (source->image != NULL) return source->position;
    return FilePosition(source->file) - source->start;
}

// ---- Header normalisation -------------------------------------------------------

// Widens a 12-byte core header, held in the first bytes of header, into the 40-byte form.
static void WidenCoreHeader(BITMAPINFOHEADER *header, DWORD colors) {
    BITMAPCOREHEADER core;
    CopyBytes(&core, header, sizeof(core));
    std::memset(header, 0, sizeof(*header));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = core.bcWidth;
    header->biHeight = core.bcHeight;
    header->biPlanes = core.bcPlanes;
    header->biBitCount = core.bcBitCount;
    header->biCompression = BI_RGB;
    header->biClrUsed = colors;
    header->biClrImportant = colors;
}

// Turns count RGBTRIPLEs at the table's start into RGBQUADs in place; from the last
// entry down, so that no triple is overwritten before it is read.
static void WidenTriples(BYTE *table, DWORD count) {
    for (DWORD i = count; i-- > 0;) {
        BYTE blue = table[3 * i];
        BYTE green = table[3 * i + 1];
        BYTE red = table[3 * i + 2];
        table[4 * i] = blue;
        table[4 * i + 1] = green;
        table[4 * i + 2] = red;
        table[4 * i + 3] = 0;
    }
}

// biSizeImage 0 means uncompressed rows: stride times the number of rows, whichever way
// they run.
static BOOL ApplyImageSizeDefault(BITMAPINFOHEADER *header) {
    if (header->biSizeImage != 0) return TRUE;
    return DibRowsSize(header, &header->biSizeImage);
}

// Reads want bytes into dest; what the source lacks is an error for memory images and
// zero for files, whose truncated images still load.
static BOOL ReadTable(DIBSOURCE *source, BYTE *dest, DWORD want) {
    DWORD got = SourceRead(source, dest, want);
    if (got == want) return TRUE;
    if (source->image != NULL) return FALSE;
    std::memset(dest + got, 0, want - got);
    return TRUE;
}

// The header as found in the source, widened to 40 bytes, and what the reader needs to
// know of its original form.
struct FOUNDHEADER {
    BITMAPINFOHEADER header;
    DWORD sourceSize;   // biSize as the source states it
    BOOL isCore;        // the source holds a 12-byte core header and RGBTRIPLE entries
    BOOL keepMasks;     // a 40-byte BI_BITFIELDS header, whose masks follow it
    DWORD blockHeader;  // bytes of header in the block
};

// Reads the optional file header. Without the signature the image starts with its
// header: the position goes back to the first byte and *bitsOffset is 0.
static BOOL SkipFileHeader(DIBSOURCE *source, DWORD *headerStart, DWORD *bitsOffset) {
    BITMAPFILEHEADER fileHeader;
    if (SourceRead(source, &fileHeader, sizeof(fileHeader)) != sizeof(fileHeader)) return FALSE;
    if (fileHeader.bfType == BMP_SIGNATURE) {
        *headerStart = sizeof(fileHeader);
        *bitsOffset = fileHeader.bfOffBits;
        return TRUE;
    }
    *headerStart = 0;
    *bitsOffset = 0;
    return SourceSeek(source, 0);
}

// Reads a 12-byte core header or one of at least 40 bytes, widening the core header;
// the position ends after the first 40 bytes, or after the core header.
static BOOL ReadInfoHeader(DIBSOURCE *source, DWORD headerStart, FOUNDHEADER *found) {
    BITMAPINFOHEADER *header = &found->header;
    std::memset(header, 0, sizeof(*header));
    // A core header is only 12 bytes long: a tiny core image may end before 40.
    DWORD got = SourceRead(source, header, sizeof(*header));
    found->sourceSize = header->biSize;
    found->isCore = got >= sizeof(BITMAPCOREHEADER) && found->sourceSize == sizeof(BITMAPCOREHEADER);
    if (got < sizeof(*header) && !found->isCore) return FALSE;
    if (!found->isCore && found->sourceSize < sizeof(BITMAPINFOHEADER)) return FALSE;
    if (found->isCore) {
        BITMAPCOREHEADER core;
        CopyBytes(&core, header, sizeof(core));
        WidenCoreHeader(header, DefaultColorCount(core.bcBitCount));
        if (!SourceSeek(source, headerStart + sizeof(BITMAPCOREHEADER))) return FALSE;
    }
    found->keepMasks = found->sourceSize == sizeof(BITMAPINFOHEADER) && header->biCompression == BI_BITFIELDS;
    found->blockHeader = found->keepMasks ? MASKED_HEADER_SIZE : header->biSize;
    return TRUE;
}

// Settles the colour count and the bits' size, and refuses a header whose colour table
// exceeds the limit or whose remaining header bytes the source does not hold, before
// anything is allocated. The block's size on success.
static BOOL JudgeHeader(const DIBSOURCE *source, FOUNDHEADER *found, DWORD *blockSize) {
    BITMAPINFOHEADER *header = &found->header;
    DWORD colors = DibColorCount(header);
    if (colors > DIB_MAX_COLORS) return FALSE;
    if (!ApplyImageSizeDefault(header)) return FALSE;
    header->biClrUsed = colors;
    if (!TableEnd(found->blockHeader, colors, blockSize)) return FALSE;
    DWORD extraHeader =
        (found->isCore ? 0 : found->sourceSize - sizeof(BITMAPINFOHEADER)) + (found->keepMasks ? MASK_BYTES : 0);
    return extraHeader <= SourceRemaining(source);
}

// Writes the header into the block: with its masks in a version-4 header, or with the
// rest of a header longer than 40 bytes read from the source.
static BOOL CopyHeader(DIBSOURCE *source, const FOUNDHEADER *found, BYTE *block) {
    if (found->keepMasks) {
        BITMAPV4HEADER v4;
        std::memset(&v4, 0, sizeof(v4));
        CopyBytes(&v4, &found->header, sizeof(found->header));
        v4.bV4Size = MASKED_HEADER_SIZE;
        v4.bV4CSType = COLOR_SPACE_SRGB;
        if (SourceRead(source, &v4.bV4RedMask, MASK_BYTES) != MASK_BYTES) return FALSE;
        CopyBytes(block, &v4, sizeof(v4));
        return TRUE;
    }
    CopyBytes(block, &found->header, sizeof(found->header));
    DWORD rest = found->header.biSize - sizeof(BITMAPINFOHEADER);
    return rest == 0 || SourceRead(source, block + sizeof(BITMAPINFOHEADER), rest) == rest;
}

// Reads the colour table into the block, widening a core header's triples.
static BOOL CopyColorTable(DIBSOURCE *source, const FOUNDHEADER *found, BYTE *block) {
    BYTE *table = block + found->blockHeader;
    DWORD colors = found->header.biClrUsed;
    if (!found->isCore) return ReadTable(source, table, 4 * colors);
    if (!ReadTable(source, table, 3 * colors)) return FALSE;
    WidenTriples(table, colors);
    return TRUE;
}

// Checks, in order: a whole file header or none (no "BM" signature); a 12-byte core
// header or one of at least 40 bytes, whole; at most DIB_MAX_COLORS colours; a bits
// size that fits 32 bits; the rest of the header (and the masks of a 40-byte
// BI_BITFIELDS header) in the source before anything is allocated; the colour table in a
// memory image (a file's is zero-filled where it ends); a bits offset that can be
// reached.
PackedDib ReadDibHeader(DIBSOURCE *source) {
    DWORD headerStart;
    DWORD bitsOffset;
    FOUNDHEADER found;
    DWORD blockSize;
    if (!SkipFileHeader(source, &headerStart, &bitsOffset) || !ReadInfoHeader(source, headerStart, &found) ||
        !JudgeHeader(source, &found, &blockSize))
        return NULL;

    BYTE *block;
    PackedDib dib = AllocDib(blockSize, &block);
    if (dib == NULL) return NULL;
    if (!CopyHeader(source, &found, block) || !CopyColorTable(source, &found, block) ||
        (bitsOffset != 0 && !SourceSeek(source, bitsOffset))) {
        GlobalFree(dib);
        return NULL;
    }
    return dib;
}
