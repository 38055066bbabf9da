// Global and local memory: movable blocks behind handles with lock counts, fixed
// blocks whose handle is their pointer, and the platform's reallocation rules (a
// locked block moves only when the caller allows it).
#include "kernel32/kernel32_private.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace winlayer {
namespace kernel32 {
namespace {

constexpr size_t kMaxBlock = 0x7FFFFFFF;           // what a 32-bit process could ever get
size_t g_blockLimit = kMaxBlock;                   // lowered by tests: a smaller address space
constexpr size_t kPatternLimit = size_t{1} << 20;  // fresh bytes up to here are filled
constexpr uint8_t kFreshPattern = 0xCD;            // never zero: code relying on zeroed memory shows
constexpr unsigned kReportedLockLimit = 0xFF;      // GlobalFlags saturates the lock count here
constexpr uintptr_t kFirstMoveableHandle = 0x00780004;
constexpr uintptr_t kHandleStep = 16;  // never 16-aligned, so never equal to a block's pointer

constexpr UINT kGlobalAllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_NOCOMPACT | GMEM_NODISCARD | GMEM_DISCARDABLE;
constexpr UINT kGlobalReAllocFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_NOCOMPACT | GMEM_NODISCARD;
constexpr UINT kLocalAllocFlags = LMEM_ZEROINIT;

// Bytes of one block. Large blocks come straight from the kernel (already zero, whole
// huge pages where the kernel offers them), so that a large image costs no extra copy and
// no 4 KiB faults. Their bytes start a little into the mapping: a block written to a file
// behind a short header (a BMP's 14 bytes) would otherwise have its every page copied 14
// bytes out of step with the page it lands in, which the processor handles badly (4K
// aliasing).
constexpr size_t kMappedOffset = 2048;

struct Storage {
    uint8_t *data = nullptr;
    size_t capacity = 0;
    bool mapped = false;   // data is kMappedOffset bytes into a mapping of MappingLength(capacity)
    size_t zero_from = 0;  // bytes from here to capacity are still as the kernel gave them: zero
};

size_t MappingLength(size_t size) { return LargeMappingLength(size + kMappedOffset); }

void UseMapping(Storage *s, void *mapping, size_t length) {
    s->data = static_cast<uint8_t *>(mapping) + kMappedOffset;
    s->capacity = length - kMappedOffset;
    s->mapped = true;
}

bool AllocateStorage(size_t size, Storage *out) {
    NoteAllocation(size);
    Storage s;
    if (size >= kMappedThreshold) {
        size_t length = MappingLength(size);
        void *p = MapLarge(length);
        if (p == nullptr) return false;
        UseMapping(&s, p, length);
    } else {
        // One byte at least, so that every block has a pointer of its own.
        s.data = static_cast<uint8_t *>(std::malloc(size == 0 ? 1 : size));
        if (s.data == nullptr) return false;
        s.capacity = size;
        s.zero_from = size;
    }
    *out = s;
    return true;
}

void ReleaseStorage(Storage &s) {
    if (s.data == nullptr) return;
    if (s.mapped)
        UnmapLarge(s.data - kMappedOffset, s.capacity + kMappedOffset);
    else
        std::free(s.data);
    s = Storage{};
}

// Moves the bytes to storage of at least new_size, keeping the first keep bytes.
bool MoveStorage(Storage &s, size_t keep, size_t new_size) {
    if (s.mapped && new_size >= kMappedThreshold) {
        NoteAllocation(new_size);
        size_t length = MappingLength(new_size);
        void *p = RemapLarge(s.data - kMappedOffset, s.capacity + kMappedOffset, length);
        if (p == nullptr) return false;
        UseMapping(&s, p, length);
        return true;
    }
    Storage fresh;
    if (!AllocateStorage(new_size, &fresh)) return false;
    if (keep > 0) std::memcpy(fresh.data, s.data, keep);
    if (fresh.mapped) fresh.zero_from = keep;
    ReleaseStorage(s);
    s = fresh;
    return true;
}

// Fills bytes [from, to) of a block that has just been allocated or grown.
void FillFresh(Storage &s, size_t from, size_t to, bool zero, size_t block_size) {
    if (to <= from) return;
    if (zero) {
        // Mapped storage arrives zeroed from the kernel, but a reused tail may not be: only
        // that is cleared, so that a large zeroed block costs no memory until it is written.
        const size_t dirty_end = std::min(to, std::max(from, s.zero_from));
        std::memset(s.data + from, 0, dirty_end - from);
    } else if (block_size <= kPatternLimit) {
        std::memset(s.data + from, kFreshPattern, to - from);
    }
    s.zero_from = std::max(s.zero_from, to);
}

struct Block {
    Storage storage;
    size_t size = 0;
    bool moveable = false;
    bool discardable = false;
    bool discarded = false;  // a movable block of length 0: a handle without memory
    unsigned locks = 0;
};

struct MemoryState {
    std::unordered_map<uintptr_t, std::unique_ptr<Block>> global;  // by handle
    std::unordered_map<uintptr_t, uintptr_t> moveable_by_pointer;  // data pointer -> handle
    std::unordered_map<uintptr_t, std::unique_ptr<Block>> local;   // by handle (= pointer)
    uintptr_t next_handle = kFirstMoveableHandle;
};

MemoryState &Memory() {
    static MemoryState state;
    return state;
}

uintptr_t Key(const void *p) { return reinterpret_cast<uintptr_t>(p); }
HGLOBAL AsHandle(uintptr_t key) { return reinterpret_cast<HGLOBAL>(key); }

Block *FindGlobal(HGLOBAL h) {
    auto &table = Memory().global;
    auto it = table.find(Key(h));
    return it == table.end() ? nullptr : it->second.get();
}

void ForgetPointer(const Block &b) {
    if (b.moveable && b.storage.data != nullptr) Memory().moveable_by_pointer.erase(Key(b.storage.data));
}

void RememberPointer(const Block &b, uintptr_t handle) {
    if (b.moveable && b.storage.data != nullptr) Memory().moveable_by_pointer[Key(b.storage.data)] = handle;
}

// A new block, or null with the error set.
std::unique_ptr<Block> NewBlock(size_t bytes, bool moveable, bool zero) {
    if (bytes > g_blockLimit) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_unique<Block>();
    block->moveable = moveable;
    if (moveable && bytes == 0) {
        block->discarded = true;
        return block;
    }
    if (!AllocateStorage(bytes, &block->storage)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = bytes;
    FillFresh(block->storage, 0, bytes, zero, bytes);
    return block;
}

// GlobalReAlloc to 0 bytes of a movable block: its memory goes and the handle stays, as
// a discarded block's. A locked block keeps its memory, and the call fails.
HGLOBAL DiscardBlock(Block *b, HGLOBAL handle) {
    if (b->locks > 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    ForgetPointer(*b);
    ReleaseStorage(b->storage);
    b->size = 0;
    b->discarded = true;
    return handle;
}

// GlobalReAlloc that needs new storage: the bytes move there (a discarded block gets
// fresh storage), and a fixed block, whose handle is its pointer, is filed under the new
// one. On failure the block stays as it was.
HGLOBAL MoveBlock(Block *b, HGLOBAL hMem, size_t bytes, bool zero) {
    if (ShouldFailAllocation()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t old_size = b->size;
    const uintptr_t old_handle = Key(hMem);
    ForgetPointer(*b);
    bool moved =
        b->storage.data == nullptr ? AllocateStorage(bytes, &b->storage) : MoveStorage(b->storage, old_size, bytes);
    if (!moved) {
        RememberPointer(*b, old_handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->size = bytes;
    b->discarded = false;
    FillFresh(b->storage, old_size, bytes, zero, bytes);

    uintptr_t handle = old_handle;
    if (b->moveable) {
        RememberPointer(*b, handle);
    } else {
        handle = Key(b->storage.data);
        auto &table = Memory().global;
        std::unique_ptr<Block> owned = std::move(table[old_handle]);
        table.erase(old_handle);
        table[handle] = std::move(owned);
    }
    return AsHandle(handle);
}
}  // namespace

size_t LiveGlobalBlocks() { return Memory().global.size(); }
size_t LiveLocalBlocks() { return Memory().local.size(); }

void ResetMemory() {
    g_blockLimit = kMaxBlock;
    MemoryState &m = Memory();
    for (auto &entry : m.global) ReleaseStorage(entry.second->storage);
    for (auto &entry : m.local) ReleaseStorage(entry.second->storage);
    m.global.clear();
    m.local.clear();
    m.moveable_by_pointer.clear();
}

}  // namespace kernel32
}  // namespace winlayer

using namespace winlayer;
using namespace winlayer::kernel32;

void winlayer::LimitBlockSize(size_t bytes) { g_blockLimit = bytes < kMaxBlock ? bytes : kMaxBlock; }

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return EntryWithResult(
        "GlobalAlloc", {Arg::Hex(uFlags), dwBytes},
        [&]() -> HGLOBAL {
            HGLOBAL result = nullptr;
            if (ShouldFailAllocation()) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            } else if ((uFlags & ~kGlobalAllocFlags) != 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
            } else {
                bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
                std::unique_ptr<Block> block = NewBlock(dwBytes, moveable, (uFlags & GMEM_ZEROINIT) != 0);
                if (block) {
                    block->discardable = (uFlags & GMEM_DISCARDABLE) != 0;
                    MemoryState &m = Memory();
                    uintptr_t handle;
                    if (moveable) {
                        handle = m.next_handle;
                        m.next_handle += kHandleStep;
                        RememberPointer(*block, handle);
                    } else {
                        handle = Key(block->storage.data);
                    }
                    m.global[handle] = std::move(block);
                    result = AsHandle(handle);
                }
            }
            return result;
        },
        AsIs{});
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    return EntryWithResult(
        "GlobalLock", {hMem},
        [&]() -> LPVOID {
            LPVOID result = nullptr;
            Block *b = FindGlobal(hMem);
            if (ShouldFailCall("GlobalLock")) {
                SetLastError(b == nullptr ? ERROR_INVALID_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
            } else if (b == nullptr) {
                SetLastError(ERROR_INVALID_HANDLE);
            } else if (!b->moveable) {
                result = b->storage.data;
            } else if (!b->discarded) {
                ++b->locks;
                result = b->storage.data;
            }
            return result;
        },
        AsIs{});
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    return EntryWithResult(
        "GlobalUnlock", {hMem},
        [&]() -> BOOL {
            BOOL result = FALSE;
            Block *b = FindGlobal(hMem);
            if (b == nullptr) {
                SetLastError(ERROR_INVALID_HANDLE);
            } else if (!b->moveable) {
                result = TRUE;  // fixed blocks keep no lock count
            } else if (b->locks == 0) {
                SetLastError(ERROR_NOT_LOCKED);
            } else if (--b->locks > 0) {
                result = TRUE;
            } else {
                SetLastError(ERROR_SUCCESS);
            }
            return result;
        },
        AsIs{});
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    return EntryWithResult(
        "GlobalReAlloc", {hMem, dwBytes, Arg::Hex(uFlags)},
        [&]() -> HGLOBAL {
            Block *b = FindGlobal(hMem);
            if (b == nullptr) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            if ((uFlags & ~kGlobalReAllocFlags) != 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (dwBytes > g_blockLimit) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }

            // A movable block may move while nothing holds its pointer, or whenever the caller
            // allows it; a fixed block's handle is its pointer, so it moves only when allowed
            // and then gets a new handle.
            bool may_move = (uFlags & GMEM_MOVEABLE) != 0 || (b->moveable && b->locks == 0);
            bool zero = (uFlags & GMEM_ZEROINIT) != 0;
            size_t old_size = b->size;

            if (b->moveable && dwBytes == 0) return DiscardBlock(b, hMem);

            if (b->storage.data != nullptr && dwBytes <= b->storage.capacity) {
                b->size = dwBytes;
                FillFresh(b->storage, old_size, dwBytes, zero, dwBytes);
                return hMem;
            }
            if (!may_move) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            return MoveBlock(b, hMem, dwBytes, zero);
        },
        AsIs{});
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    return EntryWithResult(
        hMem, "GlobalFree", {hMem},
        [&]() -> HGLOBAL {
            HGLOBAL result = nullptr;
            if (hMem != nullptr) {
                auto &table = Memory().global;
                auto it = table.find(Key(hMem));
                if (it == table.end()) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    result = hMem;
                } else {
                    // Freed whatever its lock count, as the platform does.
                    ForgetPointer(*it->second);
                    ReleaseStorage(it->second->storage);
                    table.erase(it);
                }
            }
            return result;
        },
        AsIs{});
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    return EntryWithoutRecord([&]() -> SIZE_T {
        Block *b = FindGlobal(hMem);
        if (b == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        return b->size;
    });
}

UINT WINAPI GlobalFlags(HGLOBAL hMem) {
    return EntryWithoutRecord([&]() -> UINT {
        Block *b = FindGlobal(hMem);
        if (b == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return GMEM_INVALID_HANDLE;
        }
        UINT flags = b->locks < kReportedLockLimit ? b->locks : kReportedLockLimit;
        if (b->discarded) flags |= GMEM_DISCARDED;
        if (b->discardable) flags |= GMEM_DISCARDABLE;
        return flags;
    });
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    return EntryWithoutRecord([&]() -> HGLOBAL {
        MemoryState &m = Memory();
        auto moved = m.moveable_by_pointer.find(Key(pMem));
        if (moved != m.moveable_by_pointer.end()) return AsHandle(moved->second);
        Block *b = FindGlobal(const_cast<void *>(pMem));
        if (b != nullptr && !b->moveable) return const_cast<void *>(pMem);
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    });
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return EntryWithResult(
        "LocalAlloc", {Arg::Hex(uFlags), uBytes},
        [&]() -> HLOCAL {
            HLOCAL result = nullptr;
            if (ShouldFailAllocation()) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            } else if ((uFlags & ~kLocalAllocFlags) != 0) {
                // Movable local memory would need LocalLock, which the layer does not offer.
                SetLastError(ERROR_INVALID_PARAMETER);
            } else if (std::unique_ptr<Block> block = NewBlock(uBytes, false, (uFlags & LMEM_ZEROINIT) != 0)) {
                uintptr_t handle = Key(block->storage.data);
                Memory().local[handle] = std::move(block);
                result = AsHandle(handle);
            }
            return result;
        },
        AsIs{});
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    return EntryWithResult(
        hMem, "LocalFree", {hMem},
        [&]() -> HLOCAL {
            HLOCAL result = nullptr;
            if (hMem != nullptr) {
                auto &table = Memory().local;
                auto it = table.find(Key(hMem));
                if (it == table.end()) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    result = hMem;
                } else {
                    ReleaseStorage(it->second->storage);
                    table.erase(it);
                }
            }
            return result;
        },
        AsIs{});
}
