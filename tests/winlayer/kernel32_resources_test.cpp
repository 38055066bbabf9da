// Resources served from a .res image: the image builder and parser agree, integer,
// string and "#n" identifiers, names that differ only in case, languages, and the
// errors of a failed lookup. This binary carries no embedded set of its own.
#include <windows.h>
#include <winlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using winlayer::ResourceEntry;

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

const std::vector<ResourceEntry> &Entries() {
    static const std::vector<ResourceEntry> entries = {
        {"#500", "#101", 0, Bytes("BMpicture")}, {"#600", "#102", 0, Bytes("RIFFsound!")},
        {"#14", "APPICON", 0, Bytes("group")},   {"Custom Type", "Mixed Name", 0, Bytes("c")},
        {"#10", "#7", 0x0409, Bytes("english")}, {"#10", "#8", 0x0409, Bytes("en")},
        {"#10", "#8", 0, Bytes("neutral")},      {"#10", "#9", 0, {}},
    };
    return entries;
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        winlayer::Reset();
        std::vector<uint8_t> image = winlayer::BuildResourceImage(Entries());
        winlayer::SetResourceImage(image.data(), image.size());
    }
    void TearDown() override { winlayer::Reset(); }

    // The bytes of a resource through the whole chain of calls, or "<none>".
    static std::string Lookup(LPCSTR name, LPCSTR type, HMODULE module = nullptr) {
        HRSRC found = FindResourceA(module, name, type);
        if (found == nullptr) return "<none>";
        HGLOBAL loaded = LoadResource(module, found);
        const char *p = static_cast<const char *>(LockResource(loaded));
        DWORD size = SizeofResource(module, found);
        if (p == nullptr) return "<unlocked>";
        std::string bytes(p, size);
        FreeResource(loaded);
        return bytes;
    }
};

bool SameEntries(const std::vector<ResourceEntry> &a, const std::vector<ResourceEntry> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].name != b[i].name || a[i].language != b[i].language ||
            a[i].data != b[i].data)
            return false;
    return true;
}

TEST_F(Resources, BuiltImageReadsBackEntryForEntry) {
    EXPECT_TRUE(SameEntries(winlayer::ResourceEntries(), Entries()));
}

TEST_F(Resources, ImageIsLaidOutAsWindresWritesIt) {
    std::vector<uint8_t> image = winlayer::BuildResourceImage({{"#600", "AB", 0x0409, Bytes("xyz")}});
    // The empty entry that opens every .res image.
    const uint8_t empty[32] = {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    ASSERT_GE(image.size(), 32u);
    EXPECT_EQ(std::memcmp(image.data(), empty, 32), 0);
    // DataSize 3, HeaderSize 8 + 4 (type) + 6 ("AB\0") + 2 (padding) + 16 = 36.
    const uint8_t entry[] = {3,   0, 0, 0, 36, 0, 0, 0, 0xFF, 0xFF, 0x58, 0x02, 'A',  0,
                             'B', 0, 0, 0, 0,  0, 0, 0, 0,    0,    0x30, 0x10, 0x09, 0x04,
                             0,   0, 0, 0, 0,  0, 0, 0, 'x',  'y',  'z',  0};
    ASSERT_EQ(image.size(), 32u + sizeof entry);
    EXPECT_EQ(std::memcmp(image.data() + 32, entry, sizeof entry), 0);
}

TEST_F(Resources, IdentifiersAreIntegersStringsOrNumberStrings) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
        const char *expected;
    };
    const Case cases[] = {
        {MAKEINTRESOURCE(101), MAKEINTRESOURCE(500), "BMpicture"},
        {"#101", "#500", "BMpicture"},
        {MAKEINTRESOURCE(102), "#600", "RIFFsound!"},
        {"APPIcon", RT_GROUP_ICON, "group"},
        {"appicon", MAKEINTRESOURCE(14), "group"},
        {"MIXED NAME", "custom type", "c"},
        {MAKEINTRESOURCE(7), RT_RCDATA, "english"},
        {MAKEINTRESOURCE(8), RT_RCDATA, "neutral"},  // the neutral language wins
        {MAKEINTRESOURCE(9), RT_RCDATA, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<uintptr_t>(c.name)) : c.name);
        EXPECT_EQ(Lookup(c.name, c.type), c.expected);
    }
}

TEST_F(Resources, OwnModuleIsNullOrTheModuleHandle) {
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Lookup(MAKEINTRESOURCE(101), MAKEINTRESOURCE(500), self), "BMpicture");
    int other = 0;
    EXPECT_EQ(Lookup(MAKEINTRESOURCE(101), MAKEINTRESOURCE(500), reinterpret_cast<HMODULE>(&other)), "<none>");
}

TEST_F(Resources, FailedLookupsTellTypeFromName) {
    struct Case {
        LPCSTR name;
        LPCSTR type;
        DWORD error;
    };
    const Case cases[] = {
        {MAKEINTRESOURCE(101), MAKEINTRESOURCE(501), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCE(103), MAKEINTRESOURCE(500), ERROR_RESOURCE_NAME_NOT_FOUND},
        {"101", MAKEINTRESOURCE(500), ERROR_RESOURCE_NAME_NOT_FOUND},  // a string, not the integer
        {MAKEINTRESOURCE(101), "500", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"APPICONS", RT_GROUP_ICON, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"#14", RT_GROUP_ICON, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case &c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResourceA(nullptr, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(Resources, ImageIsCopied) {
    std::vector<uint8_t> image = winlayer::BuildResourceImage({{"#300", "#1", 0, Bytes("first")}});
    winlayer::SetResourceImage(image.data(), image.size());
    std::fill(image.begin(), image.end(), 0);
    EXPECT_EQ(Lookup(MAKEINTRESOURCE(1), MAKEINTRESOURCE(300)), "first");
}

TEST_F(Resources, TruncatedImageKeepsTheEntriesBeforeTheCut) {
    std::vector<uint8_t> image = winlayer::BuildResourceImage(Entries());
    winlayer::SetResourceImage(image.data(), image.size() - 5);
    std::vector<ResourceEntry> left = winlayer::ResourceEntries();
    ASSERT_EQ(left.size(), Entries().size() - 1);
    EXPECT_EQ(Lookup(MAKEINTRESOURCE(8), RT_RCDATA), "neutral");

    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0, 1, 2, 3};
    winlayer::SetResourceImage(garbage, sizeof garbage);
    EXPECT_TRUE(winlayer::ResourceEntries().empty());
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(101), MAKEINTRESOURCE(500)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

// An image cut at every byte keeps exactly the entries whose data it holds whole, each
// at its full size: an entry cut inside its data is not found. Data of 4-byte multiples
// leave no padding, so an entry ends where the image of the entries up to it ends.
TEST_F(Resources, ImageCutAtEveryByteKeepsTheWholeEntriesOnly) {
    const std::vector<ResourceEntry> entries = {
        {"#500", "#101", 0, Bytes("BMpicture...")},
        {"#600", "#102", 0, Bytes("RIFFsoundsoundsound!")},
        {"#10", "#7", 0, Bytes("1234")},
        {"Custom", "Name", 0x0409, Bytes("abcdefgh")},
    };
    std::vector<size_t> ends;
    for (size_t k = 1; k <= entries.size(); ++k)
        ends.push_back(winlayer::BuildResourceImage({entries.begin(), entries.begin() + static_cast<long>(k)}).size());
    const std::vector<uint8_t> image = winlayer::BuildResourceImage(entries);
    ASSERT_EQ(ends.back(), image.size());
    for (size_t cut = 0; cut <= image.size(); ++cut) {
        winlayer::SetResourceImage(image.data(), cut);
        const size_t whole =
            static_cast<size_t>(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= cut; }));
        const std::vector<ResourceEntry> left = winlayer::ResourceEntries();
        ASSERT_EQ(left.size(), whole) << "cut at " << cut;
        for (size_t k = 0; k < entries.size(); ++k) {
            HRSRC found = FindResourceA(nullptr, entries[k].name.c_str(), entries[k].type.c_str());
            ASSERT_EQ(found != nullptr, k < whole) << "entry " << k << ", cut at " << cut;
            if (found) {
                EXPECT_EQ(SizeofResource(nullptr, found), entries[k].data.size());
            }
        }
    }
}

TEST_F(Resources, NullHandlesGiveNothing) {
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    int not_a_resource = 0;
    EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(&not_a_resource)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Resources, ResetGoesBackToTheModuleSet) {
    winlayer::Reset();
    // This binary embeds no set: the module has no resources at all.
    EXPECT_TRUE(winlayer::ResourceEntries().empty());
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(101), MAKEINTRESOURCE(500)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST_F(Resources, LookupsAreRecorded) {
    winlayer::ClearCallLog();
    Lookup(MAKEINTRESOURCE(101), MAKEINTRESOURCE(500));
    const auto &log = winlayer::CallLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].rfind("FindResourceA(null, 101, 500) = 0x", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("LoadResource(", 0), 0u);
    EXPECT_EQ(log[2].rfind("LockResource(", 0), 0u);
    EXPECT_EQ(log[3], "SizeofResource(null, " + winlayer::ParseCallRecord(log[0]).result + ") = 9");
    EXPECT_EQ(log[4].rfind("FreeResource(", 0), 0u);
}

}  // namespace
