// The one BMP header reader: finds the optional file header, widens a core header,
// keeps the masks of a 40-byte BI_BITFIELDS header in a version-4 header, applies the
// defaults of biSizeImage and biClrUsed and builds the header block. Memory images,
// resources and files differ only in where the bytes come from (DIBSOURCE).
#include "dib_private.h"

#include <cstring>

DWORD g_dibBitsOffset = 0;

#define BMP_SIGNATURE 0x4D42        // "BM"
#define MASK_BYTES 12               // red, green and blue masks after a 40-byte header
#define MASKED_HEADER_SIZE 108      // the version-4 header that carries them in the block

DWORD DefaultColorCount(WORD bitCount)
{
    return bitCount <= 8 ? 1u << bitCount : 0;
}

DWORD DibColorCount(const BITMAPINFOHEADER *header)
{
    return header->biClrUsed != 0 ? header->biClrUsed : DefaultColorCount(header->biBitCount);
}

PackedDib AllocDib(DWORD size, BYTE **block)
{
    PackedDib dib = GlobalAlloc(GMEM_MOVEABLE, size);
    if (dib == NULL)
        return NULL;
    *block = static_cast<BYTE *>(GlobalLock(dib));
    if (*block == NULL) {
        GlobalFree(dib);
        return NULL;
    }
    return dib;
}

BOOL DibRowStride(LONG width, WORD bitCount, DWORD *stride)
{
    if (width < 0)
        return FALSE;
    ULONGLONG bits = static_cast<ULONGLONG>(width) * bitCount + 31;
    ULONGLONG bytes = (bits & ~static_cast<ULONGLONG>(31)) / 8;
    if (bytes > 0xFFFFFFFFu)
        return FALSE;
    *stride = static_cast<DWORD>(bytes);
    return TRUE;
}

BOOL AddSize(DWORD a, DWORD b, DWORD *sum)
{
    if (a > 0xFFFFFFFFu - b)
        return FALSE;
    *sum = a + b;
    return TRUE;
}

BOOL MulSize(DWORD a, DWORD b, DWORD *product)
{
    ULONGLONG wide = static_cast<ULONGLONG>(a) * b;
    if (wide > 0xFFFFFFFFu)
        return FALSE;
    *product = static_cast<DWORD>(wide);
    return TRUE;
}

DWORD DibBitsOffset(const BITMAPINFOHEADER *header)
{
    return header->biSize + 4 * header->biClrUsed;
}

BOOL DibTotalSize(const BITMAPINFOHEADER *header, DWORD *size)
{
    DWORD table;
    DWORD headed;
    return MulSize(header->biClrUsed, 4, &table) && AddSize(header->biSize, table, &headed) &&
           AddSize(headed, header->biSizeImage, size);
}

BOOL DibRowsSize(const BITMAPINFOHEADER *header, DWORD *size)
{
    DWORD stride;
    LONG height = header->biHeight;
    DWORD rows = height < 0 ? 0u - static_cast<DWORD>(height) : static_cast<DWORD>(height);
    return DibRowStride(header->biWidth, header->biBitCount, &stride) && MulSize(stride, rows, size);
}

BOOL DibBitsFit(PackedDib dib, const BITMAPINFOHEADER *header)
{
    SIZE_T length = GlobalSize(dib);
    if (length < sizeof(BITMAPINFOHEADER))
        return FALSE;
    DWORD needed = header->biSizeImage;
    if ((header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS) && !DibRowsSize(header, &needed))
        return FALSE;
    // The platform reads 2^bits entries when biClrUsed is 0, and the three masks of a
    // BI_BITFIELDS header at byte 40 (right after a 40-byte header, and over the end of
    // one of 41 to 51 bytes), wherever the toolkit puts the bits.
    DWORD entries = header->biClrUsed;
    DWORD implied = DefaultColorCount(header->biBitCount);
    if (header->biBitCount <= 8 && entries < implied)
        entries = implied;
    DWORD table;
    DWORD tableEnd;
    if (!MulSize(entries, 4, &table) || !AddSize(header->biSize, table, &tableEnd) || tableEnd > length)
        return FALSE;
    if (header->biSize >= sizeof(BITMAPINFOHEADER) && header->biCompression == BI_BITFIELDS &&
        sizeof(BITMAPINFOHEADER) + MASK_BYTES > length)
        return FALSE;
    DWORD offset;
    DWORD end;
    if (!MulSize(header->biClrUsed, 4, &table) || !AddSize(header->biSize, table, &offset) ||
        !AddSize(offset, needed, &end))
        return FALSE;
    return end <= length;
}

// ---- The byte source ----------------------------------------------------------

static DWORD FilePosition(HFILE file)
{
    return static_cast<DWORD>(_llseek(file, 0, FILE_CURRENT));
}

DWORD SourceRemaining(const DIBSOURCE *source)
{
    if (source->image == NULL) {
        DWORD position = FilePosition(source->file) - source->start;
        DWORD length = source->end - source->start;
        return position < length ? length - position : 0;
    }
    if (source->length == DIB_UNBOUNDED)
        return DIB_UNBOUNDED;
    return source->position < source->length ? source->length - source->position : 0;
}

// Copies up to count bytes from the position on and advances it; the number delivered.
static DWORD SourceRead(DIBSOURCE *source, void *dest, DWORD count)
{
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
static BOOL SourceSeek(DIBSOURCE *source, DWORD offset)
{
    if (source->image != NULL) {
        source->position = offset;
        return TRUE;
    }
    DWORD target;
    if (!AddSize(source->start, offset, &target) || target > 0x7FFFFFFFu)
        return FALSE;
    return _llseek(source->file, static_cast<LONG>(target), FILE_BEGIN) == static_cast<LONG>(target);
}

DWORD SourcePosition(const DIBSOURCE *source)
{
    if (source->image != NULL)
        return source->position;
    return FilePosition(source->file) - source->start;
}

// ---- Header normalisation -------------------------------------------------------

// Widens a 12-byte core header, held in the first bytes of header, into the 40-byte form.
static void WidenCoreHeader(BITMAPINFOHEADER *header, DWORD colors)
{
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
static void WidenTriples(BYTE *table, DWORD count)
{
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
static BOOL ApplyImageSizeDefault(BITMAPINFOHEADER *header)
{
    if (header->biSizeImage != 0)
        return TRUE;
    return DibRowsSize(header, &header->biSizeImage);
}

// Reads want bytes into dest; what the source lacks is an error for memory images and
// zero for files, whose truncated images still load.
static BOOL ReadTable(DIBSOURCE *source, BYTE *dest, DWORD want)
{
    DWORD got = SourceRead(source, dest, want);
    if (got == want)
        return TRUE;
    if (source->image != NULL)
        return FALSE;
    std::memset(dest + got, 0, want - got);
    return TRUE;
}

PackedDib ReadDibHeader(DIBSOURCE *source)
{
    BITMAPFILEHEADER fileHeader;
    if (SourceRead(source, &fileHeader, sizeof(fileHeader)) != sizeof(fileHeader))
        return NULL;
    DWORD headerStart = sizeof(fileHeader);
    if (fileHeader.bfType != BMP_SIGNATURE) {
        fileHeader.bfOffBits = 0;
        headerStart = 0;
        if (!SourceSeek(source, 0))
            return NULL;
    }

    // A core header is only 12 bytes long: a tiny core image may end before 40.
    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof(header));
    DWORD got = SourceRead(source, &header, sizeof(header));
    DWORD headerSize = header.biSize;
    BOOL isCore = got >= sizeof(BITMAPCOREHEADER) && headerSize == sizeof(BITMAPCOREHEADER);
    if (got < sizeof(header) && !isCore)
        return NULL;
    if (!isCore && headerSize < sizeof(BITMAPINFOHEADER))
        return NULL;

    DWORD colors;
    if (isCore) {
        BITMAPCOREHEADER core;
        CopyBytes(&core, &header, sizeof(core));
        colors = DefaultColorCount(core.bcBitCount);
        WidenCoreHeader(&header, colors);
        if (!SourceSeek(source, headerStart + sizeof(BITMAPCOREHEADER)))
            return NULL;
    } else {
        colors = DibColorCount(&header);
    }
    if (colors > 0xFFFF)
        return NULL;

    BOOL keepMasks = headerSize == sizeof(BITMAPINFOHEADER) && header.biCompression == BI_BITFIELDS;
    DWORD blockHeaderSize = keepMasks ? MASKED_HEADER_SIZE : header.biSize;

    if (!ApplyImageSizeDefault(&header))
        return NULL;
    header.biClrUsed = colors;

    DWORD blockSize;
    if (!AddSize(blockHeaderSize, 4 * colors, &blockSize))
        return NULL;
    // Header bytes the source does not hold are refused before anything is allocated.
    DWORD extraHeader = (isCore ? 0 : headerSize - sizeof(BITMAPINFOHEADER)) + (keepMasks ? MASK_BYTES : 0);
    if (extraHeader > SourceRemaining(source))
        return NULL;

    BYTE *block;
    PackedDib dib = AllocDib(blockSize, &block);
    if (dib == NULL)
        return NULL;

    if (keepMasks) {
        BITMAPV4HEADER v4;
        std::memset(&v4, 0, sizeof(v4));
        CopyBytes(&v4, &header, sizeof(header));
        v4.bV4Size = MASKED_HEADER_SIZE;
        v4.bV4CSType = LCS_sRGB;
        if (SourceRead(source, &v4.bV4RedMask, MASK_BYTES) != MASK_BYTES) {
            GlobalFree(dib);
            return NULL;
        }
        CopyBytes(block, &v4, sizeof(v4));
    } else {
        CopyBytes(block, &header, sizeof(header));
        DWORD rest = header.biSize - sizeof(BITMAPINFOHEADER);
        if (rest != 0 && SourceRead(source, block + sizeof(BITMAPINFOHEADER), rest) != rest) {
            GlobalFree(dib);
            return NULL;
        }
    }

    BYTE *table = block + blockHeaderSize;
    BOOL tableRead = isCore ? ReadTable(source, table, 3 * colors) : ReadTable(source, table, 4 * colors);
    if (!tableRead) {
        GlobalFree(dib);
        return NULL;
    }
    if (isCore)
        WidenTriples(table, colors);

    if (fileHeader.bfOffBits != 0 && !SourceSeek(source, fileHeader.bfOffBits)) {
        GlobalFree(dib);
        return NULL;
    }
    return dib;
}

