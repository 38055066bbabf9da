// The program's compiled resource set, as this binary embeds it: exactly the five
// entries of the greeting, each byte for byte its asset file, and the version block
// read field by field from its UTF-16 structure.
#include <windows.h>
#include <winlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> AssetFile(const std::string &name) {
    std::ifstream in(std::string(SPLASH_RES_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

WORD Word(const uint8_t *p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Dword(const uint8_t *p) { return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16); }

// A resource of the program through FindResourceA, LoadResource, LockResource and
// SizeofResource; empty when any step fails.
std::vector<uint8_t> ModuleResource(LPCSTR name, LPCSTR type) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, name, type);
    if (found == nullptr) return {};
    const uint8_t *p = static_cast<const uint8_t *>(LockResource(LoadResource(self, found)));
    DWORD size = SizeofResource(self, found);
    if (p == nullptr) return {};
    return std::vector<uint8_t>(p, p + size);
}

// One node of a version block: wLength, wValueLength, wType, a zero-terminated UTF-16
// key, the value and the children, each on a 4-byte boundary, never read past its end.
struct VersionNode {
    std::string key;
    WORD type = 0;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;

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

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

bool ParseVersionNode(const std::vector<uint8_t> &block, size_t at, size_t limit, VersionNode *out, size_t *end) {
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
    size_t value_bytes = out->type == 1 ? size_t{value_length} * 2 : value_length;
    if (p + value_bytes > node_end) return false;
    out->value.assign(block.begin() + p, block.begin() + p + value_bytes);
    p = Align4(p + value_bytes);
    while (p < node_end) {
        VersionNode child;
        size_t child_end;
        if (!ParseVersionNode(block, p, node_end, &child, &child_end)) return false;
        out->children.push_back(child);
        p = Align4(child_end);
    }
    *end = node_end;
    return true;
}

const VersionNode *Child(const VersionNode &node, const std::string &key) {
    for (const VersionNode &c : node.children)
        if (c.key == key) return &c;
    return nullptr;
}

class ModuleResources : public ::testing::Test {
  protected:
    void SetUp() override { winlayer::Reset(); }
    void TearDown() override { winlayer::Reset(); }
};

TEST_F(ModuleResources, SetHoldsExactlyTheFiveEntries) {
    std::vector<std::string> found;
    for (const winlayer::ResourceEntry &e : winlayer::ResourceEntries()) {
        EXPECT_EQ(e.language, 0) << e.type << "/" << e.name;
        found.push_back(e.type + "/" + e.name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {"#14/APPICON", "#16/#1", "#3/#1", "#500/#101", "#600/#102"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(ModuleResources, PictureAndSoundAreTheirFilesByteForByte) {
    std::vector<uint8_t> picture = AssetFile("picture.bmp");
    std::vector<uint8_t> sound = AssetFile("sound.wav");
    ASSERT_FALSE(picture.empty());
    ASSERT_FALSE(sound.empty());
    EXPECT_EQ(ModuleResource(MAKEINTRESOURCE(101), MAKEINTRESOURCE(500)), picture);
    EXPECT_EQ(ModuleResource(MAKEINTRESOURCE(102), MAKEINTRESOURCE(600)), sound);
}

TEST_F(ModuleResources, IconImageAndGroupComeFromTheIconFile) {
    std::vector<uint8_t> ico = AssetFile("splash.ico");
    ASSERT_GE(ico.size(), 22u);
    ASSERT_EQ(Word(&ico[4]), 1) << "one image in the icon file";
    DWORD image_size = Dword(&ico[6 + 8]);
    DWORD image_offset = Dword(&ico[6 + 12]);
    ASSERT_LE(size_t{image_offset} + image_size, ico.size());
    std::vector<uint8_t> image(ico.begin() + image_offset, ico.begin() + image_offset + image_size);
    EXPECT_EQ(ModuleResource(MAKEINTRESOURCE(1), RT_ICON), image);

    // The group is asked for as the shell asks for it.
    std::vector<uint8_t> group = ModuleResource("APPIcon", RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 20u);
    EXPECT_EQ(Word(&group[0]), 0);
    EXPECT_EQ(Word(&group[2]), 1);
    EXPECT_EQ(Word(&group[4]), 1);
    EXPECT_EQ(std::vector<uint8_t>(group.begin() + 6, group.begin() + 14),
              std::vector<uint8_t>(ico.begin() + 6, ico.begin() + 14));  // size, colours, planes, bits
    EXPECT_EQ(Dword(&group[14]), image_size);
    EXPECT_EQ(Word(&group[18]), 1);
}

TEST_F(ModuleResources, VersionBlockDescribesTheProgram) {
    std::vector<uint8_t> block = ModuleResource(MAKEINTRESOURCE(1), RT_VERSION);
    ASSERT_EQ(block.size(), 828u);
    VersionNode root;
    size_t end;
    ASSERT_TRUE(ParseVersionNode(block, 0, block.size(), &root, &end));
    EXPECT_EQ(root.key, "VS_VERSION_INFO");

    ASSERT_EQ(root.value.size(), 52u);
    const uint8_t *fixed = root.value.data();
    const DWORD expected_fixed[] = {0xFEEF04BD, 0x00010000, 0x00010000, 0x00000003, 0x00010002,
                                    0x00000001, 0x3F,       0x2,        0x00010004, 1};
    for (size_t i = 0; i < std::size(expected_fixed); ++i)
        EXPECT_EQ(Dword(fixed + 4 * i), expected_fixed[i]) << "field " << i;
    EXPECT_EQ(Dword(fixed + 40), 0u) << "subtype";

    const VersionNode *strings = Child(root, "StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u);
    const VersionNode &table = strings->children[0];
    EXPECT_EQ(table.key, "040904E4");
    std::vector<std::string> keys;
    for (const VersionNode &s : table.children) keys.push_back(s.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"CompanyName", "FileDescription", "FileVersion", "InternalName",
                                              "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion",
                                              "Email"}));
    for (const VersionNode &s : table.children) EXPECT_FALSE(s.Text().empty()) << s.key;
    ASSERT_NE(Child(table, "FileVersion"), nullptr);
    EXPECT_EQ(Child(table, "FileVersion")->Text(), "1.0.0.3");
    ASSERT_NE(Child(table, "ProductVersion"), nullptr);
    EXPECT_EQ(Child(table, "ProductVersion")->Text(), "1.2");

    const VersionNode *vars = Child(root, "VarFileInfo");
    ASSERT_NE(vars, nullptr);
    const VersionNode *translation = Child(*vars, "Translation");
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->value.size(), 4u);
    EXPECT_EQ(Word(&translation->value[0]), 0x0409);
    EXPECT_EQ(Word(&translation->value[2]), 0x04E4);
}

}  // namespace
