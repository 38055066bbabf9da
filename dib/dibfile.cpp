// BMP files in and out: the file twin of the memory header reader, whole images loaded
// from a file by name or through an open handle, and packed DIBs written as BMP files.
// All file access goes through the handle-based file functions.
#include "dib_private.h"

#include <cstring>

// A file argument below 65536 is an open handle that the caller keeps; anything else
// names a file that the call opens itself (and must close).
static BOOL IsFileHandle(LPCSTR file) { return (reinterpret_cast<UINT_PTR>(file) >> 16) == 0; }

static HFILE OpenFileArgument(LPCSTR file, UINT mode, BOOL *opened) {
    *opened = !IsFileHandle(file);
    if (!*opened) return static_cast<HFILE>(reinterpret_cast<UINT_PTR>(file));
    OFSTRUCT of;
    return OpenFile(file, &of, mode);
}

static void CloseFileArgument(HFILE file, BOOL opened) {
    if (opened) _lclose(file);
}

// The length of bits a file's image may claim: the rows themselves when uncompressed
// (a larger biSizeImage is not the image's), at most what the file still holds when
// compressed. FALSE when uncompressed rows overflow.
static BOOL BoundedBitsLength(const BITMAPINFOHEADER *header, DWORD fileRemaining, DWORD *length) {
    if (header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS) return DibRowsSize(header, length);
    *length = header->biSizeImage < fileRemaining ? header->biSizeImage : fileRemaining;
    return TRUE;
}

PackedDib ReadDibHeaderFromFile(HFILE file) {
    if (file == HFILE_ERROR) return NULL;
    LONG start = _llseek(file, 0, FILE_CURRENT);
    if (start == HFILE_ERROR) return NULL;
    // The file's length bounds what the header may claim before anything is allocated.
    LONG end = _llseek(file, 0, FILE_END);
    if (end == HFILE_ERROR || _llseek(file, start, FILE_BEGIN) != start) return NULL;

    DIBSOURCE source = {NULL, 0, file, static_cast<DWORD>(start), static_cast<DWORD>(end), 0};
    PackedDib dib = ReadDibHeader(&source);
    if (dib == NULL) return NULL;
    // A tiny file may claim gigabytes: the block states only what the image can hold, so
    // that loading costs what the file holds and saving writes it back as it was read.
    BITMAPINFOHEADER *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(dib));
    BOOL bounded = header != NULL && BoundedBitsLength(header, SourceRemaining(&source), &header->biSizeImage);
    if (header != NULL) GlobalUnlock(dib);
    if (!bounded) {
        GlobalFree(dib);
        return NULL;
    }
    return dib;
}

// Grows a header block read from the file to full length and reads the bits into place
// with one read; null (and the block freed) when it cannot grow. The growth is zeroed by
// the platform, so that what a truncated file does not fill is zero, never stale memory.
static PackedDib ReadDibBits(HFILE file, PackedDib header) {
    const BITMAPINFOHEADER *info = static_cast<const BITMAPINFOHEADER *>(GlobalLock(header));
    DWORD fullSize;
    if (info == NULL || !DibTotalSize(info, &fullSize)) {
        GlobalFree(header);
        return NULL;
    }
    // A locked block can only move when the reallocation allows it to.
    PackedDib dib = GlobalReAlloc(header, fullSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (dib == NULL) {
        GlobalFree(header);
        return NULL;
    }
    BYTE *block = static_cast<BYTE *>(GlobalLock(dib));
    if (block == NULL) {
        GlobalFree(dib);
        return NULL;
    }
    const BITMAPINFOHEADER *grown = reinterpret_cast<const BITMAPINFOHEADER *>(block);
    _hread(file, block + DibBitsOffset(grown), static_cast<LONG>(grown->biSizeImage));
    return dib;
}

PackedDib LoadDibFile(LPCSTR file) {
    BOOL opened;
    HFILE handle = OpenFileArgument(file, OF_READ, &opened);
    if (handle == HFILE_ERROR) return NULL;
    PackedDib header = ReadDibHeaderFromFile(handle);
    PackedDib dib = header != NULL ? ReadDibBits(handle, header) : NULL;
    CloseFileArgument(handle, opened);
    return dib;
}

// Length of the bits as written: biSizeImage, or for uncompressed bits that leave it 0,
// the row stride times the number of rows. Compressed bits need their real length.
static BOOL BitsLengthForWriting(const BITMAPINFOHEADER *header, DWORD *length) {
    if (header->biSizeImage != 0) {
        *length = header->biSizeImage;
        return TRUE;
    }
    if (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS) return FALSE;
    return DibRowsSize(header, length);
}

// Where the bits start and how long the whole block is as written, when the block holds
// all of it, what the platform would read for its header included; FALSE otherwise.
static BOOL JudgeBlockForWriting(PackedDib dib, const BITMAPINFOHEADER *header, DWORD *bitsOffset, DWORD *blockLength) {
    if (!DibBitsFit(dib, header)) return FALSE;
    DWORD bitsLength;
    if (!BitsLengthForWriting(header, &bitsLength) || !TableEnd(header->biSize, header->biClrUsed, bitsOffset) ||
        !AddSize(*bitsOffset, bitsLength, blockLength))
        return FALSE;
    // The file header's fields and the write's length are 32-bit signed at most.
    return *blockLength <= GlobalSize(dib) && *blockLength <= 0x7FFFFFFFu - sizeof(BITMAPFILEHEADER);
}

static BOOL WriteBmp(HFILE file, const BYTE *block, DWORD bitsOffset, DWORD blockLength) {
    BITMAPFILEHEADER fileHeader;
    std::memset(&fileHeader, 0, sizeof(fileHeader));
    fileHeader.bfType = BMP_SIGNATURE;
    fileHeader.bfSize = sizeof(BITMAPFILEHEADER) + blockLength;
    fileHeader.bfOffBits = sizeof(BITMAPFILEHEADER) + bitsOffset;

    UINT headerWritten = _lwrite(file, reinterpret_cast<LPCCH>(&fileHeader), sizeof(fileHeader));
    if (headerWritten != sizeof(fileHeader)) return FALSE;
    LONG blockWritten = _hwrite(file, reinterpret_cast<LPCCH>(block), static_cast<LONG>(blockLength));
    return blockWritten == static_cast<LONG>(blockLength);
}

// Writes the image under a fresh name beside the named file and moves it over the name
// only once every byte is written and the file is closed, so that a full disk or any
// other failure leaves what stood under the name as it was, and no fresh file behind.
// The error of the step that failed is kept.
static BOOL ReplaceWithBmp(LPCSTR name, const BYTE *block, DWORD bitsOffset, DWORD blockLength) {
    CHAR folder[MAX_PATH];
    LPSTR filePart = NULL;
    DWORD length = GetFullPathNameA(name, MAX_PATH, folder, &filePart);
    if (length == 0) return FALSE;
    if (length >= MAX_PATH || filePart == NULL) {
        SetLastError(length >= MAX_PATH ? ERROR_BUFFER_OVERFLOW : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *filePart = '\0';
    CHAR temporary[MAX_PATH];
    if (GetTempFileNameA(folder, "dib", 0, temporary) == 0) return FALSE;

    OFSTRUCT of;
    HFILE handle = OpenFile(temporary, &of, OF_READWRITE);
    BOOL saved = handle != HFILE_ERROR && WriteBmp(handle, block, bitsOffset, blockLength);
    DWORD error = GetLastError();
    if (handle != HFILE_ERROR && _lclose(handle) == HFILE_ERROR && saved) {
        saved = FALSE;
        error = GetLastError();
    }
    if (saved && !MoveFileExA(temporary, name, MOVEFILE_REPLACE_EXISTING)) {
        saved = FALSE;
        error = GetLastError();
    }
    if (!saved) {
        DeleteFileA(temporary);
        SetLastError(error);
    }
    return saved;
}

BOOL SaveDibFile(LPCSTR file, PackedDib dib) {
    if (dib == NULL) return FALSE;
    const BYTE *block = static_cast<const BYTE *>(GlobalLock(dib));
    if (block == NULL) return FALSE;
    const BITMAPINFOHEADER *header = reinterpret_cast<const BITMAPINFOHEADER *>(block);

    // Judged against the block's real length before any file is touched, so that a block
    // that cannot be written leaves an existing file untouched and no byte past the block
    // reaches the file. Unlocking to a count of 0 clears the last error, so the reason is
    // given after it.
    DWORD bitsOffset;
    DWORD blockLength;
    if (!JudgeBlockForWriting(dib, header, &bitsOffset, &blockLength)) {
        GlobalUnlock(dib);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }

    // A handle passed in is the caller's: the image goes to its position, in place.
    BOOL written;
    if (IsFileHandle(file))
        written = WriteBmp(static_cast<HFILE>(reinterpret_cast<UINT_PTR>(file)), block, bitsOffset, blockLength);
    else
        written = ReplaceWithBmp(file, block, bitsOffset, blockLength);
    DWORD error = GetLastError();
    GlobalUnlock(dib);
    if (!written) SetLastError(error);
    return written;
}
