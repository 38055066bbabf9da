// Global and local memory: movable and fixed handles, lock counts, the reallocation
// rules of the platform (Wine 8 answered the same to our probe), allocation faults and
// the live-block counts.
#include <windows.h>
#include <winlayer.h>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class GlobalMemory : public ::testing::Test {
protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }

    static size_t LiveGlobal() { return winlayer::LiveHandles(winlayer::HandleKind::GlobalBlock); }
    static size_t LiveLocal() { return winlayer::LiveHandles(winlayer::HandleKind::LocalBlock); }

    // A locked movable block whose bytes count upwards from seed.
    static HGLOBAL FilledBlock(SIZE_T size, BYTE **pointer, BYTE seed = 1) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        *pointer = static_cast<BYTE *>(GlobalLock(h));
        for (SIZE_T i = 0; i < size; ++i) (*pointer)[i] = static_cast<BYTE>(seed + i);
        return h;
    }
    static bool HoldsCount(const BYTE *p, SIZE_T size, BYTE seed = 1) {
        for (SIZE_T i = 0; i < size; ++i)
            if (p[i] != static_cast<BYTE>(seed + i)) return false;
        return true;
    }
};

TEST_F(GlobalMemory, MovableBlockHasAHandleApartFromItsPointer) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1064);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 1064u);
    EXPECT_EQ(GlobalFlags(h), 0u);
    BYTE *p = static_cast<BYTE *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void *>(p), h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalHandle(p), h);
    // Without GMEM_ZEROINIT fresh bytes are not zero, so code that relies on it shows.
    for (int i = 0; i < 1064; ++i) ASSERT_NE(p[i], 0) << "byte " << i;
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemory, FixedBlockIsItsOwnHandle) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemory, ZeroInitFillsWithZero) {
    for (UINT flags : {UINT{GHND}, UINT{GPTR}}) {
        for (SIZE_T size : {SIZE_T{1}, SIZE_T{4096}, SIZE_T{3} << 20}) {
            HGLOBAL h = GlobalAlloc(flags, size);
            ASSERT_NE(h, nullptr);
            const BYTE *p = static_cast<const BYTE *>(GlobalLock(h));
            std::vector<BYTE> zero(size, 0);
            EXPECT_EQ(std::memcmp(p, zero.data(), size), 0) << "flags " << flags << " size " << size;
            GlobalFree(h);
        }
    }
}

TEST_F(GlobalMemory, LockCountSaturatesInFlagsAndUnlocksBackToZero) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    void *first = GlobalLock(h);
    for (int i = 1; i < 300; ++i) ASSERT_EQ(GlobalLock(h), first);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0xFFu);
    for (int i = 1; i < 300; ++i) ASSERT_TRUE(GlobalUnlock(h)) << "unlock " << i;
    SetLastError(12345);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
}

// The header block of the greeting picture (1064 bytes) grown to the whole image (49944).
TEST_F(GlobalMemory, LockedBlockCannotGrowWithoutPermissionToMove) {
    BYTE *p;
    HGLOBAL h = FilledBlock(1064, &p);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 49944, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), 1064u);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(HoldsCount(p, 1064));
}

TEST_F(GlobalMemory, LockedBlockMovesWhenAllowedAndKeepsItsContents) {
    BYTE *p;
    HGLOBAL h = FilledBlock(1064, &p);
    EXPECT_EQ(GlobalReAlloc(h, 49944, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 49944u);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    BYTE *moved = static_cast<BYTE *>(GlobalLock(h));
    EXPECT_NE(moved, p);  // as on the platform: a pointer taken before is stale
    EXPECT_EQ(GlobalHandle(moved), h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(HoldsCount(moved, 1064));
}

TEST_F(GlobalMemory, UnlockedMovableBlockGrowsWithFlagsZero) {
    BYTE *p;
    HGLOBAL h = FilledBlock(1064, &p);
    ASSERT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalReAlloc(h, 100000, 0), h);
    EXPECT_EQ(GlobalSize(h), 100000u);
    EXPECT_TRUE(HoldsCount(static_cast<BYTE *>(GlobalLock(h)), 1064));
}

TEST_F(GlobalMemory, LockedBlockShrinksInPlace) {
    BYTE *p;
    HGLOBAL h = FilledBlock(1064, &p);
    EXPECT_EQ(GlobalReAlloc(h, 200, 0), h);
    EXPECT_EQ(GlobalSize(h), 200u);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(HoldsCount(p, 200));
}

TEST_F(GlobalMemory, FixedBlockMovesOnlyWhenAllowedAndThenHasANewHandle) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 1064);
    std::memset(h, 0x5A, 1064);
    EXPECT_EQ(GlobalReAlloc(h, 49944, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), 1064u);

    HGLOBAL moved = GlobalReAlloc(h, 49944, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, h);
    EXPECT_EQ(GlobalLock(moved), moved);
    EXPECT_EQ(GlobalSize(moved), 49944u);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
    std::vector<BYTE> expected(1064, 0x5A);
    EXPECT_EQ(std::memcmp(moved, expected.data(), 1064), 0);
    EXPECT_EQ(LiveGlobal(), 1u);
}

TEST_F(GlobalMemory, GrownPartIsZeroedOnlyWithZeroInit) {
    struct Case {
        UINT flags;
        bool zero;
    };
    for (Case c : {Case{GMEM_MOVEABLE | GMEM_ZEROINIT, true}, Case{GMEM_MOVEABLE, false}}) {
        BYTE *p;
        HGLOBAL h = FilledBlock(100, &p);
        ASSERT_EQ(GlobalReAlloc(h, 5000, c.flags), h);
        const BYTE *q = static_cast<const BYTE *>(GlobalLock(h));
        EXPECT_TRUE(HoldsCount(q, 100));
        size_t zeros = 0;
        for (int i = 100; i < 5000; ++i) zeros += q[i] == 0;
        EXPECT_EQ(zeros, c.zero ? 4900u : 0u) << "flags " << c.flags;
        GlobalFree(h);
    }
}

TEST_F(GlobalMemory, LargeBlocksGrowAndKeepTheirContents) {
    const SIZE_T size = SIZE_T{3} << 20;
    BYTE *p;
    HGLOBAL h = FilledBlock(size, &p, 7);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(GlobalReAlloc(h, size * 2, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    const BYTE *q = static_cast<const BYTE *>(GlobalLock(h));
    EXPECT_TRUE(HoldsCount(q, size, 7));
    EXPECT_EQ(q[size], 0);
    EXPECT_EQ(q[size * 2 - 1], 0);
    // Shrunk and grown again within what it had: the regrown tail is zeroed when asked.
    ASSERT_EQ(GlobalReAlloc(h, 10, 0), h);
    ASSERT_EQ(GlobalReAlloc(h, size, GMEM_ZEROINIT), h);
    EXPECT_TRUE(HoldsCount(q, 10, 7));
    EXPECT_EQ(q[10], 0);
    EXPECT_EQ(q[size - 1], 0);
}

// Large blocks sit 2 KiB into whole, 2 MiB-aligned huge pages (no 4 KiB pages at their
// ends), and a fresh zeroed one is not written again: none of its pages is resident until
// it is used. Sizes: the smallest mapped block, one byte more, and two image files' sizes.
TEST_F(GlobalMemory, LargeBlocksUseWholeHugePagesAndAreNotClearedTwice) {
    const uintptr_t huge = uintptr_t{2} << 20;
    const long page = sysconf(_SC_PAGESIZE);
    for (SIZE_T size : {SIZE_T{2} << 20, (SIZE_T{2} << 20) + 1, SIZE_T{5768246}, (SIZE_T{16} << 20) + 1078}) {
        SCOPED_TRACE(size);
        HGLOBAL h = GlobalAlloc(GHND, size);
        BYTE *p = static_cast<BYTE *>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % huge, 2048u);
        BYTE *mapping = p - 2048;
        const size_t length = (size + 2048 + huge - 1) / huge * huge;
        std::vector<unsigned char> resident(length / page);
        ASSERT_EQ(mincore(mapping, length, resident.data()), 0);
        EXPECT_EQ(std::count(resident.begin(), resident.end(), 0), static_cast<long>(resident.size()));
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[size - 1], 0);
        p[size - 1] = 0x5A;
        // Grown past its mapping, it keeps its bytes and its alignment, and the new part is zero.
        GlobalUnlock(h);
        ASSERT_EQ(GlobalReAlloc(h, size + (SIZE_T{4} << 20), GMEM_MOVEABLE | GMEM_ZEROINIT), h);
        p = static_cast<BYTE *>(GlobalLock(h));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % huge, 2048u);
        EXPECT_EQ(p[size - 1], 0x5A);
        EXPECT_EQ(p[size], 0);
        EXPECT_EQ(p[size + (SIZE_T{4} << 20) - 1], 0);
        GlobalFree(h);
    }
}

TEST_F(GlobalMemory, FailedGrowthLeavesTheBlockAsItWas) {
    BYTE *p;
    HGLOBAL h = FilledBlock(1064, &p);
    winlayer::FailAllocation(1);
    EXPECT_EQ(GlobalReAlloc(h, 49944, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), 1064u);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_TRUE(HoldsCount(p, 1064));
    EXPECT_EQ(GlobalReAlloc(h, 49944, GMEM_MOVEABLE), h);  // the rule fired once
}

TEST_F(GlobalMemory, FailAllocationFailsExactlyTheNthAllocation) {
    winlayer::FailAllocation(3);
    std::vector<void *> got;
    std::vector<DWORD> errors;
    for (int i = 0; i < 5; ++i) {
        SetLastError(0);
        got.push_back(i % 2 == 0 ? GlobalAlloc(GMEM_MOVEABLE, 64) : LocalAlloc(LMEM_FIXED, 64));
        errors.push_back(GetLastError());
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i] == nullptr, i == 2) << "allocation " << i + 1;
        EXPECT_EQ(errors[i], i == 2 ? static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY) : 0u);
    }
    EXPECT_EQ(LiveGlobal(), 2u);
    EXPECT_EQ(LiveLocal(), 2u);
}

TEST_F(GlobalMemory, ReallocationInPlaceIsNoAllocation) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1000);
    winlayer::FailAllocation(1);
    EXPECT_EQ(GlobalReAlloc(h, 500, 0), h);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 10), nullptr);
}

TEST_F(GlobalMemory, FreeReleasesALockedBlockAndOnlyOnce) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1064);
    GlobalLock(h);
    GlobalLock(h);
    EXPECT_EQ(LiveGlobal(), 1u);
    SetLastError(77);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GetLastError(), 77u);
    EXPECT_EQ(LiveGlobal(), 0u);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(GlobalMemory, NullAndUnknownHandlesAreRefused) {
    int on_stack = 0;
    for (HGLOBAL bad : {static_cast<HGLOBAL>(nullptr), static_cast<HGLOBAL>(&on_stack)}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), static_cast<UINT>(GMEM_INVALID_HANDLE));
        EXPECT_EQ(GlobalReAlloc(bad, 10, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalHandle(bad), nullptr);
    }
}

TEST_F(GlobalMemory, ZeroLengthMovableBlockIsDiscarded) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDED));
    EXPECT_EQ(GlobalLock(h), nullptr);
    ASSERT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_NE(GlobalLock(h), nullptr);
}

TEST_F(GlobalMemory, FlagsTheLayerDoesNotOfferAreRefused) {
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GMEM_MODIFY, 10), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MODIFY | GMEM_DISCARDABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 10), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GlobalMemory, GlobalLockFailsOnRequest) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
    winlayer::FailCall("GlobalLock", 2);
    EXPECT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
}

TEST_F(GlobalMemory, LocalBlocksAreFixedAndCounted) {
    HLOCAL zeroed = LocalAlloc(LPTR, 256);
    HLOCAL plain = LocalAlloc(LMEM_FIXED, 256);
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(plain, nullptr);
    std::vector<BYTE> zero(256, 0);
    EXPECT_EQ(std::memcmp(zeroed, zero.data(), 256), 0);
    EXPECT_EQ(LiveLocal(), 2u);
    EXPECT_EQ(LiveGlobal(), 0u);
    EXPECT_EQ(LocalFree(zeroed), nullptr);
    EXPECT_EQ(LocalFree(zeroed), zeroed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LiveLocal(), 1u);
}

TEST_F(GlobalMemory, ResetFreesEveryBlock) {
    GlobalAlloc(GMEM_MOVEABLE, 10);
    GlobalLock(GlobalAlloc(GMEM_FIXED, SIZE_T{4} << 20));
    LocalAlloc(LMEM_FIXED, 10);
    winlayer::Reset();
    EXPECT_EQ(LiveGlobal(), 0u);
    EXPECT_EQ(LiveLocal(), 0u);
}

TEST_F(GlobalMemory, CallsAreRecorded) {
    winlayer::ClearCallLog();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1064);
    GlobalLock(h);
    GlobalFree(h);
    const auto &log = winlayer::CallLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].rfind("GlobalAlloc(0x2, 1064) = 0x", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("GlobalLock(0x", 0), 0u) << log[1];
    EXPECT_EQ(log[2].rfind("GlobalFree(0x", 0), 0u) << log[2];
    EXPECT_EQ(winlayer::ParseCallRecord(log[2]).result, "null");
}

}  // namespace
