// The compiled resource set, both as windres's .res image of res/splash.rc and as the
// program embeds it (through the resource functions): exactly five language-neutral
// entries, the assets stored byte for byte, the icon group naming icon 1, and the
// version block's numbers and strings.
#include <gtest/gtest.h>

#include <windows.h>
#include <winlayer.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "asset_bytes.h"

namespace {

using assets::Align4;
using assets::Bytes;
using assets::U16;
using assets::U32;

// One resource as decoded from the .res image, with its bytes copied out so that it doesn't depend
// on the file buffer. ReadResImage fills these, the fixture keeps them in entries, and each test
// looks one up by type, checks it, and then checks the embedded copy through the helpers in
// namespace embedded. A numeric name leaves nameText empty, and a string name leaves nameId 0, so
// a test has to compare both to pin a name down.
struct Entry {
    uint32_t typeId = 0;  // 0 when the type is a string
    uint32_t nameId = 0;  // 0 when the name is a string
    std::string nameText;
    uint16_t language = 0;
    Bytes data;
};

// A type or name field: 0xFFFF and a 16-bit id, or a zero-terminated UTF-16 string.
size_t ReadIdField(const Bytes &b, size_t at, uint32_t *id, std::string *text) {
    // 0xFFFF marks a numeric id and is never taken as the first character of a string. A numeric
    // field is four bytes long and leaves *text untouched.
    if (U16(b, at) == 0xFFFF) {
        *id = U16(b, at + 2);
        return at + 4;
    }
    // A string field takes two bytes per character plus two for the zero, so APPICON takes 16. The
    // offset returned is not aligned, because the name follows the type directly and only the end
    // of the name is padded.
    size_t next = 0;
    *text = assets::Utf16z(b, at, &next);
    *id = 0;
    return next;
}

// Walks the image entry by entry: two sizes, the type and name fields, the rest of the header,
// then the data. Reads go through the checked helpers, so a cut-off image throws
// std::out_of_range, which fails the test. An empty image gives an empty list.
std::vector<Entry> ReadResImage(const Bytes &b) {
    std::vector<Entry> entries;
    size_t at = 0;
    while (at < b.size()) {
        const uint32_t dataSize = U32(b, at), headerSize = U32(b, at + 4);
        Entry e;
        std::string typeText;
        size_t p = ReadIdField(b, at + 8, &e.typeId, &typeText);
        // Padding comes only after the name. The fixed fields that follow start on a 4-byte
        // boundary, and the language sits six bytes into them.
        p = Align4(ReadIdField(b, p, &e.nameId, &e.nameText));
        e.language = U16(b, p + 6);  // after DataVersion and MemoryFlags
        // The iterators below are unchecked, so the whole data range has to be proven inside the
        // image first.
        assets::Require(b, at + headerSize, dataSize);
        e.data.assign(b.begin() + at + headerSize, b.begin() + at + headerSize + dataSize);
        entries.push_back(e);
        // headerSize counts from the start of the entry, and dataSize leaves out the padding after
        // the data. With a 32-byte header, the 33334 bytes of sound end at 33366 from the entry's
        // start, and the next entry begins at 33368.
        at = Align4(at + headerSize + dataSize);
    }
    return entries;
}

// The resource set as the program finds it embedded, through the layer's resource
// functions.
namespace embedded {

std::vector<uint8_t> AssetFile(const std::string &name) { return assets::ReadWholeFile(assets::ResPath(name.c_str())); }

// Reads the low byte first and checks no bounds: the caller must know that two bytes are there, or
// four for Dword.
WORD Word(const uint8_t *p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// The high half is widened before the shift, since a WORD promotes to int and 0xFEEF shifted by 16
// would not fit in one.
DWORD Dword(const uint8_t *p) { return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16); }

// A resource of the program through FindResourceA, LoadResource, LockResource and
// SizeofResource; empty when any step fails.
std::vector<uint8_t> ModuleResource(LPCSTR name, LPCSTR type) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, name, type);
    if (found == nullptr) return {};
    // The bytes are copied into the returned vector, so callers hold no pointer into the module.
    const uint8_t *p = static_cast<const uint8_t *>(LockResource(LoadResource(self, found)));
    DWORD size = SizeofResource(self, found);
    if (p == nullptr) return {};
    return std::vector<uint8_t>(p, p + size);
}

// One node of a version block: wLength, wValueLength, wType, a zero-terminated UTF-16
// key, the value and the children, each on a 4-byte boundary, never read past its end.
struct EmbeddedNode {
    std::string key;
    WORD type = 0;
    std::vector<uint8_t> value;
    std::vector<EmbeddedNode> children;

    // Stops at the first zero or at the end of the value, whichever comes first; an odd last byte
    // is ignored.
    std::string Text() const {  // a text value, UTF-16 to ASCII, without its terminator
        std::string s;
        for (size_t i = 0; i + 1 < value.size(); i += 2) {
            WORD c = Word(&value[i]);
            if (c == 0) break;
            s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        return s;
    }
};

// Hides assets::Align4 inside this namespace. Offsets are rounded from the start of the block, not
// from the start of a node.
size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Parses the node at `at` and, by recursion, its children; limit is the end of the enclosing node,
// so a child can't reach past its parent. Returns false on the first length that doesn't fit, in
// which case *out may be partly filled and *end is not set. For the root, the 6-byte header and
// the 32-byte key end at 38, the value starts at 40 and, being 52 bytes long, ends at 92, where
// the first child begins.
bool ParseVersionNode(const std::vector<uint8_t> &block, size_t at, size_t limit, EmbeddedNode *out, size_t *end) {
    if (limit > block.size() || at + 6 > limit) return false;
    size_t length = Word(&block[at]);
    WORD value_length = Word(&block[at + 2]);
    out->type = Word(&block[at + 4]);
    if (length < 6 || at + length > limit) return false;
    size_t node_end = at + length;
    size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > node_end) return false;
        WORD c = Word(&block[p]);
        if (c == 0) break;
        out->key.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    p = Align4(p + 2);
    // The length of a text value (type 1) counts UTF-16 characters, that of a binary value counts
    // bytes: 8 means 16 bytes of text, but 52 means 52 bytes of binary data.
    size_t value_bytes = out->type == 1 ? size_t{value_length} * 2 : value_length;
    if (p + value_bytes > node_end) return false;
    out->value.assign(block.begin() + p, block.begin() + p + value_bytes);
    // Rounding up may step past node_end when there are no children; the loop is then skipped.
    p = Align4(p + value_bytes);
    while (p < node_end) {
        EmbeddedNode child;
        size_t child_end;
        // A node that parses has at least a header and a key terminator, eight bytes, so p moves
        // forward on each pass. child_end is read only after success.
        if (!ParseVersionNode(block, p, node_end, &child, &child_end)) return false;
        out->children.push_back(child);
        p = Align4(child_end);
    }
    *end = node_end;
    return true;
}

// Finds a direct child by exact key, without descending further. The pointer refers into node,
// which must outlive it; null means no such key.
const EmbeddedNode *Child(const EmbeddedNode &node, const std::string &key) {
    for (const EmbeddedNode &c : node.children)
        if (c.key == key) return &c;
    return nullptr;
}

}  // namespace embedded

// Decodes the .res image afresh for each test and resets the layer before and after, so that the
// embedded lookups don't depend on what another test left there.
class ResourceImageTest : public ::testing::Test {
protected:
    void TearDown() override { winlayer::Reset(); }
    void SetUp() override {
        winlayer::Reset();
        const std::vector<Entry> all = ReadResImage(assets::ReadWholeFile(SPLASH_RES_IMAGE_PATH));
        // Needed before all[0] and begin() + 1 below. A fatal failure in SetUp also keeps the test
        // body from running.
        ASSERT_FALSE(all.empty());
        // The image opens with an empty entry that marks the 32-bit format.
        EXPECT_EQ(all[0].typeId, 0u);
        EXPECT_EQ(all[0].nameId, 0u);
        EXPECT_TRUE(all[0].data.empty());
        entries.assign(all.begin() + 1, all.end());
    }
    // Returns the first entry of a numeric type, or null. That is enough to identify an entry
    // because the expected set has one entry per type; the pointer is into entries.
    const Entry *Find(uint32_t type) const {
        for (const Entry &e : entries)
            if (e.typeId == type) return &e;
        return nullptr;
    }
    std::vector<Entry> entries;
};

TEST_F(ResourceImageTest, HoldsExactlyTheFiveEntries) {
    const struct {
        uint32_t type, name;
        const char *nameText;
        size_t size;
    } expected[] = {
        {3, 1, "", 744},       {14, 0, "APPICON", 20},
        {16, 1, "", 828},      {500, 101, "", assets::ReadWholeFile(assets::ResPath("picture.bmp")).size()},
        {600, 102, "", 33334},
    };
    // The five expected types differ, so an equal count together with a match for each leaves no
    // room for an extra or repeated entry.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (const auto &want : expected) {
        const Entry *e = Find(want.type);
        ASSERT_NE(e, nullptr) << "type " << want.type;
        EXPECT_EQ(e->nameId, want.name) << "type " << want.type;
        EXPECT_EQ(e->nameText, want.nameText) << "type " << want.type;
        EXPECT_EQ(e->language, 0) << "type " << want.type;
        EXPECT_EQ(e->data.size(), want.size) << "type " << want.type;
    }

    // The same set as the program finds it embedded.
    {
        using namespace embedded;
        std::vector<std::string> found;
        for (const winlayer::ResourceEntry &e : winlayer::ResourceEntries()) {
            EXPECT_EQ(e.language, 0) << e.type << "/" << e.name;
            found.push_back(e.type + "/" + e.name);
        }
        // Both lists are sorted as text, so the order in which the layer reports its entries
        // doesn't matter.
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected = {"#14/APPICON", "#16/#1", "#3/#1", "#500/#101", "#600/#102"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(ResourceImageTest, AssetsAreStoredByteForByte) {
    const struct {
        uint32_t type;
        const char *file;
        // For the icon, 6 header bytes and one 16-byte directory entry are skipped: 22 bytes,
        // leaving the 744 of the image.
        size_t skip;  // the icon image is the file minus its directory
    } cases[] = {{500, "picture.bmp", 0}, {600, "sound.wav", 0}, {3, "splash.ico", 22}};
    for (const auto &c : cases) {
        const Entry *e = Find(c.type);
        ASSERT_NE(e, nullptr) << c.file;
        const Bytes file = assets::ReadWholeFile(assets::ResPath(c.file));
        EXPECT_TRUE(Bytes(file.begin() + c.skip, file.end()) == e->data) << c.file;
    }

    // The same set as the program finds it embedded.
    {
        using namespace embedded;
        std::vector<uint8_t> picture = AssetFile("picture.bmp");
        std::vector<uint8_t> sound = AssetFile("sound.wav");
        // ModuleResource gives an empty vector on failure, which would compare equal to an empty
        // file.
        ASSERT_FALSE(picture.empty());
        ASSERT_FALSE(sound.empty());
        EXPECT_EQ(ModuleResource(MAKEINTRESOURCE(101), MAKEINTRESOURCE(500)), picture);
        EXPECT_EQ(ModuleResource(MAKEINTRESOURCE(102), MAKEINTRESOURCE(600)), sound);
    }
}

TEST_F(ResourceImageTest, IconGroupNamesIconOne) {
    const Entry *group = Find(14);
    ASSERT_NE(group, nullptr);
    // A 6-byte header and one 14-byte entry make the 20 bytes. The entry matches the icon file's
    // up to the image size, but ends in a 16-bit icon id where the file has a 32-bit offset.
    const Bytes &g = group->data;
    EXPECT_EQ(U16(g, 0), 0);
    EXPECT_EQ(U16(g, 2), 1);
    EXPECT_EQ(U16(g, 4), 1);
    EXPECT_EQ(g.at(6), 32);
    EXPECT_EQ(g.at(7), 32);
    EXPECT_EQ(g.at(8), 16);
    EXPECT_EQ(g.at(9), 0);
    EXPECT_EQ(U16(g, 10), 1);
    EXPECT_EQ(U16(g, 12), 4);
    EXPECT_EQ(U32(g, 14), 744u);
    EXPECT_EQ(U16(g, 18), 1);

    // The same set as the program finds it embedded.
    {
        using namespace embedded;
        std::vector<uint8_t> ico = AssetFile("splash.ico");
        ASSERT_GE(ico.size(), 22u);
        ASSERT_EQ(Word(&ico[4]), 1) << "one image in the icon file";
        DWORD image_size = Dword(&ico[6 + 8]);
        DWORD image_offset = Dword(&ico[6 + 12]);
        // Adding in size_t keeps a huge offset plus size from wrapping around in 32 bits and
        // passing the check.
        ASSERT_LE(size_t{image_offset} + image_size, ico.size());
        std::vector<uint8_t> image(ico.begin() + image_offset, ico.begin() + image_offset + image_size);
        EXPECT_EQ(ModuleResource(MAKEINTRESOURCE(1), RT_ICON), image);

        // The group is asked for as the shell asks for it.
        std::vector<uint8_t> group = ModuleResource("APPIcon", RT_GROUP_ICON);
        // The stored name is APPICON, so finding it under a mixed-case spelling also shows that
        // the lookup ignores case. A failed lookup gives no bytes and stops here, before the
        // indexing below.
        ASSERT_EQ(group.size(), 20u);
        EXPECT_EQ(Word(&group[0]), 0);
        EXPECT_EQ(Word(&group[2]), 1);
        EXPECT_EQ(Word(&group[4]), 1);
        EXPECT_EQ(std::vector<uint8_t>(group.begin() + 6, group.begin() + 14),
                  std::vector<uint8_t>(ico.begin() + 6, ico.begin() + 14));  // size, colours, planes, bits
        EXPECT_EQ(Dword(&group[14]), image_size);
        EXPECT_EQ(Word(&group[18]), 1);
    }
}

// One node of a version block: length, value length, type, key, value, children.
struct VersionNode {
    std::string key;
    // valueAt is an offset into the block, not a copy, so the block is needed again to read the
    // value. valueLength is kept as stored: characters for type 1, bytes otherwise.
    size_t valueAt = 0, valueLength = 0;
    uint16_t type = 0;
    std::vector<VersionNode> children;
};

// Reads the same layout as ParseVersionNode but throws from the checked helpers instead of
// returning false.
VersionNode ReadVersionNode(const Bytes &b, size_t at) {
    VersionNode node;
    const size_t length = U16(b, at);
    node.valueLength = U16(b, at + 2);
    node.type = U16(b, at + 4);
    size_t p = 0;
    node.key = assets::Utf16z(b, at + 6, &p);
    node.valueAt = Align4(p);
    p = Align4(node.valueAt + node.valueLength * (node.type == 1 ? 2 : 1));
    assets::Require(b, at, length);
    while (p < at + length) {
        node.children.push_back(ReadVersionNode(b, p));
        // A stored length excludes the padding after the node, so the next sibling starts at the
        // rounded-up offset.
        p = Align4(p + U16(b, p));
    }
    return node;
}

// Reads to the terminating zero and doesn't consult valueLength.
std::string TextValue(const Bytes &b, const VersionNode &n) {
    size_t next = 0;
    return assets::Utf16z(b, n.valueAt, &next);
}

TEST_F(ResourceImageTest, VersionBlockCarriesTheProgramsVersions) {
    const Entry *version = Find(16);
    ASSERT_NE(version, nullptr);
    const Bytes &v = version->data;
    const VersionNode root = ReadVersionNode(v, 0);
    // The root's length must cover the entire resource, with no bytes left over.
    EXPECT_EQ(U16(v, 0), v.size());
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    ASSERT_EQ(root.valueLength, 52u);
    const size_t f = root.valueAt;
    const uint32_t fixed[] = {0xFEEF04BD, 0x00010000, 0x00010000, 0x00000003, 0x00010002, 0x00000001,
                              0x3F,       0x2,        0x00010004, 1,          0};
    for (size_t i = 0; i < std::size(fixed); ++i) EXPECT_EQ(U32(v, f + 4 * i), fixed[i]) << "field " << i;

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode &strings = root.children[0];
    EXPECT_EQ(strings.key, "StringFileInfo");
    ASSERT_EQ(strings.children.size(), 1u);
    const VersionNode &table = strings.children[0];
    EXPECT_EQ(table.key, "040904E4");
    const char *keys[] = {"CompanyName",      "FileDescription", "FileVersion",    "InternalName", "LegalCopyright",
                          "OriginalFilename", "ProductName",     "ProductVersion", "Email"};
    ASSERT_EQ(table.children.size(), std::size(keys));
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(table.children[i].key, keys[i]);
        EXPECT_EQ(table.children[i].type, 1) << keys[i];
        // Stored under the key found, then read back under the key expected, so a wrong key also
        // shows up as an empty value.
        values[table.children[i].key] = TextValue(v, table.children[i]);
        EXPECT_FALSE(values[keys[i]].empty()) << keys[i];
    }
    EXPECT_EQ(values["FileVersion"], "1.0.0.3");
    EXPECT_EQ(values["ProductVersion"], "1.2");
    EXPECT_EQ(values["OriginalFilename"], "splash.exe");

    const VersionNode &vars = root.children[1];
    EXPECT_EQ(vars.key, "VarFileInfo");
    ASSERT_EQ(vars.children.size(), 1u);
    const VersionNode &translation = vars.children[0];
    EXPECT_EQ(translation.key, "Translation");
    ASSERT_EQ(translation.valueLength, 4u);
    // The two halves of the string table's key, 040904E4, as numbers: a translation that differed
    // would point readers at a table that isn't there.
    EXPECT_EQ(U16(v, translation.valueAt), 0x0409);
    EXPECT_EQ(U16(v, translation.valueAt + 2), 0x04E4);

    // The same set as the program finds it embedded.
    {
        using namespace embedded;
        std::vector<uint8_t> block = ModuleResource(MAKEINTRESOURCE(1), RT_VERSION);
        ASSERT_EQ(block.size(), 828u);
        EmbeddedNode root;
        size_t end;
        // limit is the size of the whole block, the widest that ParseVersionNode accepts.
        ASSERT_TRUE(ParseVersionNode(block, 0, block.size(), &root, &end));
        EXPECT_EQ(root.key, "VS_VERSION_INFO");

        ASSERT_EQ(root.value.size(), 52u);
        const uint8_t *fixed = root.value.data();
        const DWORD expected_fixed[] = {0xFEEF04BD, 0x00010000, 0x00010000, 0x00000003, 0x00010002,
                                        0x00000001, 0x3F,       0x2,        0x00010004, 1};
        for (size_t i = 0; i < std::size(expected_fixed); ++i)
            EXPECT_EQ(Dword(fixed + 4 * i), expected_fixed[i]) << "field " << i;
        // Offset 40 is the eleventh field, just after the ten compared in the loop.
        EXPECT_EQ(Dword(fixed + 40), 0u) << "subtype";

        const EmbeddedNode *strings = Child(root, "StringFileInfo");
        ASSERT_NE(strings, nullptr);
        ASSERT_EQ(strings->children.size(), 1u);
        const EmbeddedNode &table = strings->children[0];
        EXPECT_EQ(table.key, "040904E4");
        std::vector<std::string> keys;
        for (const EmbeddedNode &s : table.children) keys.push_back(s.key);
        EXPECT_EQ(keys, (std::vector<std::string>{"CompanyName", "FileDescription", "FileVersion", "InternalName",
                                                  "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
                                                  "Email"}));
        for (const EmbeddedNode &s : table.children) EXPECT_FALSE(s.Text().empty()) << s.key;
        // Child gives null for a missing key, so each lookup is asserted before it is
        // dereferenced.
        ASSERT_NE(Child(table, "FileVersion"), nullptr);
        EXPECT_EQ(Child(table, "FileVersion")->Text(), "1.0.0.3");
        ASSERT_NE(Child(table, "ProductVersion"), nullptr);
        EXPECT_EQ(Child(table, "ProductVersion")->Text(), "1.2");

        const EmbeddedNode *vars = Child(root, "VarFileInfo");
        ASSERT_NE(vars, nullptr);
        const EmbeddedNode *translation = Child(*vars, "Translation");
        ASSERT_NE(translation, nullptr);
        ASSERT_EQ(translation->value.size(), 4u);
        EXPECT_EQ(Word(&translation->value[0]), 0x0409);
        EXPECT_EQ(Word(&translation->value[2]), 0x04E4);
    }
}

}  // namespace
