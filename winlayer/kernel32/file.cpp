// The handle-based file functions (OpenFile and the _l/_h calls) over POSIX file
// descriptors. Handles are small integers from a table of our own, never raw
// descriptors, so that callers can tell them from pointers (below 65536).
#include "common/bands.h"
#include "kernel32/kernel32_private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

namespace winlayer::kernel32 {
namespace {

constexpr HFILE kFirstHandle = 16;
constexpr HFILE kHandleStep = 4;
constexpr HFILE kHandleLimit = 0x10000;
constexpr size_t kMaxFiles = (kHandleLimit - kFirstHandle) / kHandleStep;
constexpr size_t kMaxTransfer = size_t{1} << 30;  // one POSIX read or write at most

constexpr UINT kAccessMask = 0x0003;
constexpr UINT kShareMask = 0x0070;
constexpr UINT kKnownStyles = kAccessMask | kShareMask | OF_CREATE | OF_EXIST | OF_DELETE;

struct FileState {
    std::vector<int> fds;  // slot -> descriptor, -1 when free
    size_t open = 0;
};

FileState &Files() {
    static FileState state;
    return state;
}

HFILE HandleOfSlot(size_t slot) { return kFirstHandle + static_cast<HFILE>(slot) * kHandleStep; }

// The descriptor of an open handle, or -1.
int Descriptor(HFILE h) {
    if (h < kFirstHandle || h >= kHandleLimit || (h - kFirstHandle) % kHandleStep != 0) return -1;
    size_t slot = static_cast<size_t>((h - kFirstHandle) / kHandleStep);
    const std::vector<int> &fds = Files().fds;
    return slot < fds.size() ? fds[slot] : -1;
}

HFILE AddDescriptor(int fd) {
    FileState &files = Files();
    for (size_t slot = 0; slot < files.fds.size(); ++slot) {
        if (files.fds[slot] < 0) {
            files.fds[slot] = fd;
            ++files.open;
            return HandleOfSlot(slot);
        }
    }
    if (files.fds.size() >= kMaxFiles) return HFILE_ERROR;
    files.fds.push_back(fd);
    ++files.open;
    return HandleOfSlot(files.fds.size() - 1);
}

void RemoveHandle(HFILE h) {
    size_t slot = static_cast<size_t>((h - kFirstHandle) / kHandleStep);
    FileState &files = Files();
    files.fds[slot] = -1;
    --files.open;
}

bool DirectoryExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The platform's error for a failed POSIX call. A missing file is told from a
// missing directory, as the platform tells them.
DWORD ErrorFromErrno(int error, const std::string &path = {}) {
    switch (error) {
        case ENOENT:
            return (!path.empty() && !DirectoryExists(ParentOf(path))) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EBADF: return ERROR_ACCESS_DENIED;  // on a handle of ours: the wrong access mode
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EIO: return ERROR_WRITE_FAULT;
        default: return ERROR_INVALID_PARAMETER;
    }
}

// The full path of a name, made absolute and cleaned lexically (".", "..", "//"), as
// the platform spells the path it opened.
std::string FullPath(const char *name) {
    std::string raw = name;
    if (raw.empty() || raw[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr) raw = std::string(cwd) + "/" + raw;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= raw.size()) {
        size_t j = raw.find('/', i);
        if (j == std::string::npos) j = raw.size();
        std::string part = raw.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string full;
    for (const std::string &part : parts) full += "/" + part;
    return full.empty() ? "/" : full;
}

void FillOfstruct(OFSTRUCT *ofs, const char *name, WORD error) {
    ofs->cBytes = sizeof(OFSTRUCT);
    ofs->nErrCode = error;
    std::string full = FullPath(name);
    size_t n = std::min(full.size(), sizeof ofs->szPathName - 1);
    std::memcpy(ofs->szPathName, full.data(), n);
    ofs->szPathName[n] = '\0';
}

HFILE FailOpen(OFSTRUCT *ofs, const char *name, DWORD error) {
    if (ofs != nullptr && name != nullptr) FillOfstruct(ofs, name, static_cast<WORD>(error));
    SetLastError(error);
    return HFILE_ERROR;
}

HFILE Open(LPCSTR name, OFSTRUCT *ofs, UINT style) {
    if (name == nullptr || ofs == nullptr) return FailOpen(ofs, name, ERROR_INVALID_PARAMETER);
    if (ShouldFailCall("OpenFile")) return FailOpen(ofs, name, ERROR_ACCESS_DENIED);
    UINT access = style & kAccessMask;
    UINT share = style & kShareMask;
    // Sharing restrictions cannot be kept over POSIX descriptors: only the modes that
    // restrict nothing are taken. Other styles (parse, prompt, reopen) are not offered.
    if ((style & ~kKnownStyles) != 0 || access == kAccessMask ||
        (share != OF_SHARE_COMPAT && share != OF_SHARE_DENY_NONE))
        return FailOpen(ofs, name, ERROR_INVALID_PARAMETER);

    // The platform resolves "." and ".." in the name before it looks at the disk, so
    // "missing/../file" opens "file"; the path opened is the one OFSTRUCT reports.
    const std::string path = FullPath(name);
    if (style & OF_DELETE) {
        if (unlink(path.c_str()) != 0) return FailOpen(ofs, name, ErrorFromErrno(errno, path));
        FillOfstruct(ofs, name, 0);
        return 1;
    }

    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
    bool existed = false;
    if (style & OF_CREATE) {
        struct stat st;
        existed = stat(path.c_str(), &st) == 0;
        flags |= O_CREAT | O_TRUNC;
    }
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return FailOpen(ofs, name, ErrorFromErrno(errno, path));
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return FailOpen(ofs, name, ERROR_ACCESS_DENIED);
    }
    FillOfstruct(ofs, name, 0);
    ofs->fFixedDisk = S_ISREG(st.st_mode) ? 1 : 0;

    if (style & OF_EXIST) {
        close(fd);
        return 1;
    }
    HFILE h = AddDescriptor(fd);
    if (h == HFILE_ERROR) {
        close(fd);
        return FailOpen(ofs, name, ERROR_TOO_MANY_OPEN_FILES);
    }
    if (style & OF_CREATE) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

DWORD ReadError(int error) { return error == EIO ? ERROR_READ_FAULT : ErrorFromErrno(error); }

// Reads a piece of a file at `offset` until it is full or the file ends: the bytes read,
// or -1 with *error set.
long long ReadPiece(int fd, uint8_t *p, size_t count, off_t offset, int *error) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, p + done, count - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

// A large read of a regular file (a whole image into a fresh block) in pieces side by
// side: each band of pieces backs its memory and fills it on the thread that reads it, so
// that the faults of fresh memory are taken in parallel and in one call a band. Returns
// the bytes read from the file's position on, leaving the position past them; -1 with the
// error set on failure; -2 (nothing read, nothing moved) where the plain read is to do it.
long long ReadInPieces(int fd, uint8_t *p, size_t count) {
    constexpr size_t kPiece = size_t{1} << 20;
    if (count < 4 * kPiece) return -2;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -2;
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0 || st.st_size <= start) return -2;
    // Only what the file holds now: what it gains meanwhile the plain read takes after.
    const size_t length = std::min(count, static_cast<size_t>(st.st_size - start));
    if (length < 4 * kPiece) return -2;
    const size_t pieces = (length + kPiece - 1) / kPiece;
    std::vector<long long> got(pieces, 0);
    std::vector<int> errors(pieces, 0);
    ForRowBands(static_cast<int>(pieces), static_cast<int64_t>(length / 4), kDecodeBandPixels,
                [&](int first, int last) {
                    const size_t from = static_cast<size_t>(first) * kPiece;
                    const size_t to = std::min(length, static_cast<size_t>(last) * kPiece);
                    PopulateForWriting(p + from, to - from);
                    for (int k = first; k < last; ++k) {
                        const size_t at = static_cast<size_t>(k) * kPiece;
                        const size_t n = std::min(kPiece, length - at);
                        got[static_cast<size_t>(k)] =
                            ReadPiece(fd, p + at, n, start + static_cast<off_t>(at), &errors[static_cast<size_t>(k)]);
                    }
                });
    // The bytes read run unbroken up to the first piece that came short.
    size_t done = 0;
    for (size_t k = 0; k < pieces; ++k) {
        if (got[k] < 0) {
            SetLastError(ReadError(errors[k]));
            lseek(fd, start + static_cast<off_t>(done), SEEK_SET);
            return -1;
        }
        done += static_cast<size_t>(got[k]);
        if (static_cast<size_t>(got[k]) < std::min(kPiece, length - k * kPiece)) break;
    }
    if (lseek(fd, start + static_cast<off_t>(done), SEEK_SET) < 0) {
        SetLastError(ReadError(errno));
        return -1;
    }
    return static_cast<long long>(done);
}

// Reads until count bytes came or the file ended; -1 with the error set on failure.
long long ReadAll(HFILE h, void *buffer, size_t count) {
    int fd = Descriptor(h);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    uint8_t *p = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    long long pieces = -2;
    try {
        pieces = ReadInPieces(fd, p, count);
    } catch (...) {
        pieces = -2;  // no memory for the pieces' records: nothing was moved
    }
    if (pieces == -1) return -1;
    // What the pieces left (the file grew, or came short meanwhile) the plain read takes.
    if (pieces >= 0) done = static_cast<size_t>(pieces);
    while (done < count) {
        ssize_t got = read(fd, p + done, std::min(count - done, kMaxTransfer));
        if (got < 0) {
            if (errno == EINTR) continue;
            SetLastError(ReadError(errno));
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

// Writes all count bytes; a count of 0 ends the file at the current position, as the
// platform documents for _lwrite. -1 with the error set on failure.
long long WriteAll(HFILE h, const void *buffer, size_t count) {
    int fd = Descriptor(h);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    if (count == 0) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at < 0 || ftruncate(fd, at) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return -1;
        }
        return 0;
    }
    const uint8_t *p = static_cast<const uint8_t *>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t put = write(fd, p + done, std::min(count - done, kMaxTransfer));
        if (put < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            return -1;
        }
        if (put == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return -1;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<long long>(done);
}

}  // namespace

size_t OpenFiles() { return Files().open; }

void ResetFiles() {
    FileState &files = Files();
    for (int fd : files.fds)
        if (fd >= 0) close(fd);
    files = FileState{};
}

}  // namespace winlayer::kernel32

using namespace winlayer;
using namespace winlayer::kernel32;

HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle) {
    return EntryWithResult(
        HFILE_ERROR, "OpenFile", {Arg::Quoted(lpFileName), lpReOpenBuff, uStyle},
        [&]() -> HFILE {
            HFILE result = Open(lpFileName, lpReOpenBuff, uStyle);
            return result;
        },
        AsIs{});
}

// The four transfer calls differ only in direction and in the width of their count: one
// path checks, moves the bytes, logs and gives the count moved or -1.
static long long Transfer(const char *name, HFILE hFile, void *buffer, long long bytes, bool write) {
    long long moved = -1;
    if (ShouldFailCall(name))
        SetLastError(write ? ERROR_WRITE_FAULT : ERROR_READ_FAULT);
    else if (bytes < 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    else if (write)
        moved = WriteAll(hFile, buffer, static_cast<size_t>(bytes));
    else
        moved = ReadAll(hFile, buffer, static_cast<size_t>(bytes));
    LogCall(FormatCall(name, {hFile, buffer, bytes}) + " = " + std::to_string(moved < 0 ? -1 : moved));
    return moved;
}

UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes) {
    return EntryWithoutRecord(static_cast<UINT>(HFILE_ERROR), [&]() -> UINT {
        long long got = Transfer("_lread", hFile, lpBuffer, uBytes, false);
        return got < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(got);
    });
}

LONG WINAPI _hread(HFILE hFile, LPVOID lpBuffer, LONG lBytes) {
    return EntryWithoutRecord(HFILE_ERROR, [&]() -> LONG {
        long long got = Transfer("_hread", hFile, lpBuffer, lBytes, false);
        return got < 0 ? HFILE_ERROR : static_cast<LONG>(got);
    });
}

UINT WINAPI _lwrite(HFILE hFile, LPCCH lpBuffer, UINT uBytes) {
    return EntryWithoutRecord(static_cast<UINT>(HFILE_ERROR), [&]() -> UINT {
        long long put = Transfer("_lwrite", hFile, const_cast<CHAR *>(lpBuffer), uBytes, true);
        return put < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(put);
    });
}

LONG WINAPI _hwrite(HFILE hFile, LPCCH lpBuffer, LONG lBytes) {
    return EntryWithoutRecord(HFILE_ERROR, [&]() -> LONG {
        long long put = Transfer("_hwrite", hFile, const_cast<CHAR *>(lpBuffer), lBytes, true);
        return put < 0 ? HFILE_ERROR : static_cast<LONG>(put);
    });
}

LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin) {
    return EntryWithResult(
        HFILE_ERROR, "_llseek", {hFile, lOffset, iOrigin},
        [&]() -> LONG {
            LONG result = HFILE_ERROR;
            int fd = Descriptor(hFile);
            if (ShouldFailCall("_llseek")) {
                SetLastError(ERROR_INVALID_HANDLE);
            } else if (fd < 0) {
                SetLastError(ERROR_INVALID_HANDLE);
            } else if (iOrigin != FILE_BEGIN && iOrigin != FILE_CURRENT && iOrigin != FILE_END) {
                SetLastError(ERROR_INVALID_PARAMETER);
            } else {
                // The target is computed first, so that a refused seek leaves the position alone.
                long long base = 0;
                bool ok = true;
                if (iOrigin == FILE_CURRENT) {
                    off_t at = lseek(fd, 0, SEEK_CUR);
                    ok = at >= 0;
                    base = at;
                } else if (iOrigin == FILE_END) {
                    struct stat st;
                    ok = fstat(fd, &st) == 0;
                    if (ok) base = st.st_size;
                }
                long long target = base + lOffset;
                if (!ok) {
                    SetLastError(ErrorFromErrno(errno));
                } else if (target < 0) {
                    SetLastError(ERROR_NEGATIVE_SEEK);
                } else if (target > LONG_MAX) {
                    SetLastError(ERROR_INVALID_PARAMETER);  // a position the 32-bit result cannot carry
                } else if (lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
                    SetLastError(ErrorFromErrno(errno));
                } else {
                    result = static_cast<LONG>(target);
                }
            }
            return result;
        },
        AsIs{});
}

HFILE WINAPI _lclose(HFILE hFile) {
    return EntryWithResult(
        HFILE_ERROR, "_lclose", {hFile},
        [&]() -> HFILE {
            HFILE result = HFILE_ERROR;
            int fd = Descriptor(hFile);
            if (ShouldFailCall("_lclose") || fd < 0) {
                SetLastError(ERROR_INVALID_HANDLE);
            } else {
                RemoveHandle(hFile);
                // Linux releases the descriptor even when close reports an error.
                if (close(fd) == 0 || errno == EINTR)
                    result = 0;
                else
                    SetLastError(ErrorFromErrno(errno));
            }
            return result;
        },
        AsIs{});
}

// The calls that replace a file whole: the folder part of a name, a fresh file of a
// unique name in a folder, moving a file over another name, removing one.
namespace winlayer::kernel32 {
namespace {

bool EndsWithSlash(const char *name) {
    const size_t n = std::strlen(name);
    return n > 0 && name[n - 1] == '/';
}

// The full path as the platform spells it; a name ending in a separator names a folder
// and keeps its separator, so that it has no file part.
std::string FullPathKeepingFolder(const char *name) {
    std::string full = FullPath(name);
    if (EndsWithSlash(name) && full != "/") full += '/';
    return full;
}

DWORD FullPathName(LPCSTR name, DWORD size, LPSTR buffer, LPSTR *file_part) {
    if (file_part != nullptr) *file_part = nullptr;
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::string full = FullPathKeepingFolder(name);
    // Too small a buffer is left alone and told the size it needs, its terminator included.
    if (buffer == nullptr || full.size() >= size) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (file_part != nullptr && full.back() != '/') *file_part = buffer + full.rfind('/') + 1;
    return static_cast<DWORD>(full.size());
}

// The name GetTempFileNameA gives number `unique` in `folder`: the folder, a separator
// unless it ends in one, at most three characters of the prefix, the number in hex.
std::string TempName(const char *folder, const char *prefix, UINT unique) {
    std::string name = folder;
    if (name.empty() || name.back() != '/') name += '/';
    name.append(prefix != nullptr ? prefix : "", 0, 3);
    char number[16];
    std::snprintf(number, sizeof number, "%x.tmp", unique);
    return name + number;
}

UINT TempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out) {
    if (folder == nullptr || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (ShouldFailCall("GetTempFileNameA")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // The folder leaves room in MAX_PATH for the name the call adds.
    if (std::strlen(folder) > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    auto give = [&](const std::string &name, UINT number) {
        std::memcpy(out, name.c_str(), name.size() + 1);
        return number;
    };
    if (unique != 0) return give(TempName(folder, prefix, unique & 0xFFFF), unique & 0xFFFF);
    // A number of its own made into a file of its own: numbers whose file exists are
    // passed over, and the file is made only where none stood (a link included).
    static UINT next = 0;
    if (next == 0) next = (static_cast<UINT>(getpid()) ^ static_cast<UINT>(std::time(nullptr))) % 0xFFFF + 1;
    for (UINT tries = 0; tries < 0xFFFF; ++tries) {
        const UINT number = next;
        next = next % 0xFFFF + 1;
        if (number == 0) continue;
        const std::string name = TempName(folder, prefix, number);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return give(name, number);
        }
        if (errno == EEXIST) continue;
        // A folder that is missing or is not one is the platform's ERROR_DIRECTORY.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(errno, name));
        return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL MoveFile(LPCSTR from, LPCSTR to, DWORD flags) {
    if (from == nullptr || to == nullptr || (flags & ~static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ShouldFailCall("MoveFileExA")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const std::string source = FullPath(from), target = FullPath(to);
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno, source));
        return FALSE;
    }
    // A name may be replaced when it is a file or a link (the link goes, not what it
    // names); never a folder, and never a device, a pipe or a socket, which the
    // platform cannot move a file over either.
    if (lstat(target.c_str(), &st) == 0) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    } else if (errno != ENOENT) {
        SetLastError(ErrorFromErrno(errno, target));
        return FALSE;
    }
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        SetLastError(errno == EXDEV ? ERROR_NOT_SAME_DEVICE : ErrorFromErrno(errno, target));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteNamedFile(LPCSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = FullPath(name);
    if (unlink(path.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno, path));
        return FALSE;
    }
    return TRUE;
}

}  // namespace
}  // namespace winlayer::kernel32

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart) {
    return EntryWithoutRecord([&]() -> DWORD { return FullPathName(lpFileName, nBufferLength, lpBuffer, lpFilePart); });
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    return EntryWithResult(
        "GetTempFileNameA", {Arg::Quoted(lpPathName), Arg::Quoted(lpPrefixString), uUnique},
        [&]() -> UINT {
            const UINT result = TempFileName(lpPathName, lpPrefixString, uUnique, lpTempFileName);
            return result;
        },
        AsIs{});
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    return EntryWithResult(
        "MoveFileExA", {Arg::Quoted(lpExistingFileName), Arg::Quoted(lpNewFileName), dwFlags},
        [&]() -> BOOL {
            const BOOL result = MoveFile(lpExistingFileName, lpNewFileName, dwFlags);
            return result;
        },
        AsIs{});
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    return EntryWithResult(
        "DeleteFileA", {Arg::Quoted(lpFileName)},
        [&]() -> BOOL {
            const BOOL result = DeleteNamedFile(lpFileName);
            return result;
        },
        AsIs{});
}
