// Resources served from a compiled resource image in .res format (as windres writes
// it): by default the set embedded in the program, or one that a test supplies. Names
// and types are integers or strings; strings compare without regard to case.
#include "kernel32/kernel32_private.h"

#include <cstring>
#include <optional>

// The program's embedded set (res/embed_res.cpp). Weak, so that a binary without it
// links and simply has no resources.
extern "C" {
extern const unsigned char winlayer_module_res __attribute__((weak));
extern const unsigned char winlayer_module_res_end __attribute__((weak));
}

namespace winlayer::kernel32 {
namespace {

constexpr WORD kOrdinalMarker = 0xFFFF;
constexpr WORD kDefaultMemoryFlags = 0x1030;  // movable, pure, discardable: what windres writes
constexpr size_t kFixedHeaderTail = 16;       // DataVersion .. Characteristics

// A resource type or name: an integer identifier or a UTF-16 string.
struct ResourceId {
    bool is_int = false;
    WORD number = 0;
    std::u16string text;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    const uint8_t *data = nullptr;
    DWORD size = 0;
};

struct ResourceState {
    bool loaded = false;
    std::vector<uint8_t> own_image;  // a set supplied by a test; empty for the module's
    std::vector<Resource> resources;
};

ResourceState &Resources() {
    static ResourceState state;
    return state;
}

char16_t FoldCase(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameId(const ResourceId &a, const ResourceId &b) {
    if (a.is_int != b.is_int) return false;
    if (a.is_int) return a.number == b.number;
    if (a.text.size() != b.text.size()) return false;
    for (size_t i = 0; i < a.text.size(); ++i)
        if (FoldCase(a.text[i]) != FoldCase(b.text[i])) return false;
    return true;
}

// "#123" names the integer 123, as the platform reads such strings.
std::optional<WORD> ParseNumberString(const std::string &s) {
    if (s.size() < 2 || s.size() > 6 || s[0] != '#') return std::nullopt;
    unsigned value = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(s[i] - '0');
    }
    if (value > 0xFFFF) return std::nullopt;
    return static_cast<WORD>(value);
}

ResourceId IdFromString(const std::string &s) {
    ResourceId id;
    if (std::optional<WORD> number = ParseNumberString(s)) {
        id.is_int = true;
        id.number = *number;
        return id;
    }
    // The ANSI names the system uses are ASCII; other bytes are taken as Latin-1.
    for (unsigned char c : s) id.text.push_back(static_cast<char16_t>(c));
    return id;
}

ResourceId IdFromArgument(LPCSTR arg) {
    if (IS_INTRESOURCE(arg)) {
        ResourceId id;
        id.is_int = true;
        id.number = static_cast<WORD>(reinterpret_cast<uintptr_t>(arg));
        return id;
    }
    return IdFromString(arg);
}

std::string IdToString(const ResourceId &id) {
    // Appended, not "#" + ...: GCC 12 at -O3 warns (-Wrestrict) of an impossible overlap.
    if (id.is_int) return std::string(1, '#').append(std::to_string(id.number));
    std::string s;
    for (char16_t c : id.text) s.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return s;
}

// A reader over the image that cannot run past its end.
class ImageReader {
public:
    ImageReader(const uint8_t *base, size_t size) : base_(base), size_(size) {}

    bool Word(size_t at, size_t limit, WORD *out) const {
        if (at > limit || limit - at < 2 || limit > size_) return false;
        *out = static_cast<WORD>(base_[at] | (base_[at + 1] << 8));
        return true;
    }
    bool Dword(size_t at, size_t limit, DWORD *out) const {
        WORD lo, hi;
        if (!Word(at, limit, &lo) || !Word(at + 2, limit, &hi)) return false;
        *out = lo | (static_cast<DWORD>(hi) << 16);
        return true;
    }
    // An identifier at *at within [.., limit): ordinal or zero-terminated string.
    bool Id(size_t *at, size_t limit, ResourceId *out) const {
        WORD first;
        if (!Word(*at, limit, &first)) return false;
        if (first == kOrdinalMarker) {
            out->is_int = true;
            if (!Word(*at + 2, limit, &out->number)) return false;
            *at += 4;
            return true;
        }
        out->is_int = false;
        for (size_t p = *at;; p += 2) {
            WORD c;
            if (!Word(p, limit, &c)) return false;
            if (c == 0) {
                *at = p + 2;
                return true;
            }
            out->text.push_back(static_cast<char16_t>(c));
        }
    }
    const uint8_t *At(size_t offset) const { return base_ + offset; }
    size_t Size() const { return size_; }

private:
    const uint8_t *base_;
    size_t size_;
};

size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Every well-formed entry up to the first malformed one; the empty entry that opens a
// .res image is skipped.
std::vector<Resource> ParseImage(const uint8_t *base, size_t size) {
    std::vector<Resource> out;
    if (base == nullptr) return out;
    ImageReader reader(base, size);
    size_t pos = 0;
    while (pos < size) {
        DWORD data_size, header_size;
        if (!reader.Dword(pos, size, &data_size) || !reader.Dword(pos + 4, size, &header_size)) break;
        if (header_size < 8 + 8 + kFixedHeaderTail || header_size > size - pos) break;
        size_t header_end = pos + header_size;
        if (data_size > size - header_end) break;

        Resource r;
        size_t at = pos + 8;
        if (!reader.Id(&at, header_end, &r.type) || !reader.Id(&at, header_end, &r.name)) break;
        at = pos + Align4(at - pos);
        if (at > header_end || header_end - at < kFixedHeaderTail) break;
        if (!reader.Word(at + 6, header_end, &r.language)) break;
        r.data = reader.At(header_end);
        r.size = data_size;

        bool empty_entry = r.type.is_int && r.type.number == 0 && data_size == 0;
        if (!empty_entry) out.push_back(std::move(r));
        pos = Align4(header_end + data_size);
    }
    return out;
}

void LoadModuleSet(ResourceState &state) {
    state.own_image.clear();
    const uint8_t *begin = &winlayer_module_res;
    const uint8_t *end = &winlayer_module_res_end;
    if (begin != nullptr && end != nullptr && end > begin)
        state.resources = ParseImage(begin, static_cast<size_t>(end - begin));
    else
        state.resources.clear();
    state.loaded = true;
}

ResourceState &CurrentSet() {
    ResourceState &state = Resources();
    if (!state.loaded) LoadModuleSet(state);
    return state;
}

// The resource an HRSRC stands for, or null when it is not one of the current set.
const Resource *FromHandle(HRSRC h) {
    const std::vector<Resource> &all = CurrentSet().resources;
    if (h == nullptr || all.empty()) return nullptr;
    uintptr_t p = reinterpret_cast<uintptr_t>(h);
    uintptr_t first = reinterpret_cast<uintptr_t>(all.data());
    if (p < first || (p - first) % sizeof(Resource) != 0 || (p - first) / sizeof(Resource) >= all.size())
        return nullptr;
    return &all[(p - first) / sizeof(Resource)];
}

bool IsOwnModule(HMODULE module) { return module == nullptr || module == ModuleHandle(); }

void PutWord(std::vector<uint8_t> &out, WORD w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}
void PutDword(std::vector<uint8_t> &out, DWORD d) {
    PutWord(out, static_cast<WORD>(d & 0xFFFF));
    PutWord(out, static_cast<WORD>(d >> 16));
}
void PutId(std::vector<uint8_t> &out, const ResourceId &id) {
    if (id.is_int) {
        PutWord(out, kOrdinalMarker);
        PutWord(out, id.number);
        return;
    }
    for (char16_t c : id.text) PutWord(out, c);
    PutWord(out, 0);
}
void PadTo4(std::vector<uint8_t> &out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

void PutEntry(std::vector<uint8_t> &out, const ResourceId &type, const ResourceId &name, WORD memory_flags,
              WORD language, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> header;
    PutId(header, type);
    PutId(header, name);
    PadTo4(header);
    PutDword(header, 0);  // DataVersion
    PutWord(header, memory_flags);
    PutWord(header, language);
    PutDword(header, 0);  // Version
    PutDword(header, 0);  // Characteristics
    PutDword(out, static_cast<DWORD>(data.size()));
    PutDword(out, static_cast<DWORD>(8 + header.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
    PadTo4(out);
}

}  // namespace

void ResetResources() { LoadModuleSet(Resources()); }

}  // namespace winlayer::kernel32

namespace winlayer {

void SetResourceImage(const void *image, size_t size) {
    kernel32::ResourceState &state = kernel32::Resources();
    const uint8_t *bytes = static_cast<const uint8_t *>(image);
    state.own_image.assign(bytes, bytes + (image ? size : 0));
    state.resources = kernel32::ParseImage(state.own_image.data(), state.own_image.size());
    state.loaded = true;
}

void UseModuleResources() { kernel32::LoadModuleSet(kernel32::Resources()); }

std::vector<uint8_t> BuildResourceImage(const std::vector<ResourceEntry> &entries) {
    using namespace kernel32;
    std::vector<uint8_t> out;
    ResourceId zero;
    zero.is_int = true;
    PutEntry(out, zero, zero, 0, 0, {});
    for (const ResourceEntry &e : entries)
        PutEntry(out, IdFromString(e.type), IdFromString(e.name), kDefaultMemoryFlags, e.language, e.data);
    return out;
}

std::vector<ResourceEntry> ResourceEntries() {
    std::vector<ResourceEntry> out;
    for (const kernel32::Resource &r : kernel32::CurrentSet().resources) {
        ResourceEntry e;
        e.type = kernel32::IdToString(r.type);
        e.name = kernel32::IdToString(r.name);
        e.language = r.language;
        e.data.assign(r.data, r.data + r.size);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace winlayer

using namespace winlayer;
using namespace winlayer::kernel32;

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    return EntryWithResult(
        "FindResourceA", {hModule, Arg::Name(lpName), Arg::Name(lpType)},
        [&]() -> HRSRC {
            HRSRC result = nullptr;
            const std::vector<Resource> &all = CurrentSet().resources;
            if (!IsOwnModule(hModule)) {
                SetLastError(ERROR_INVALID_HANDLE);
            } else if (lpType == nullptr) {
                SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            } else if (lpName == nullptr) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            } else if (all.empty()) {
                SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            } else {
                ResourceId type = IdFromArgument(lpType);
                ResourceId name = IdFromArgument(lpName);
                bool type_seen = false;
                const Resource *found = nullptr;
                for (const Resource &r : all) {
                    if (!SameId(r.type, type)) continue;
                    type_seen = true;
                    if (!SameId(r.name, name)) continue;
                    // The neutral language wins; otherwise the first one stored.
                    if (found == nullptr || (r.language == 0 && found->language != 0)) found = &r;
                }
                if (found != nullptr)
                    result = reinterpret_cast<HRSRC>(const_cast<Resource *>(found));
                else
                    SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
            }
            return result;
        },
        AsIs{});
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    return EntryWithResult(
        "LoadResource", {hModule, hResInfo},
        [&]() -> HGLOBAL {
            HGLOBAL result = nullptr;
            const Resource *r = FromHandle(hResInfo);
            if (!IsOwnModule(hModule) || r == nullptr)
                SetLastError(ERROR_INVALID_HANDLE);
            else
                result = const_cast<uint8_t *>(r->data);  // resources are never moved: the handle is the data
            return result;
        },
        AsIs{});
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return EntryWithResult(
        "LockResource", {hResData}, [&]() -> LPVOID { return hResData; }, AsIs{});
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    return EntryWithResult(
        "SizeofResource", {hModule, hResInfo},
        [&]() -> DWORD {
            DWORD result = 0;
            const Resource *r = FromHandle(hResInfo);
            if (!IsOwnModule(hModule) || r == nullptr)
                SetLastError(ERROR_INVALID_HANDLE);
            else
                result = r->size;
            return result;
        },
        AsIs{});
}

// Resources live as long as the module; releasing one is a no-op that reports FALSE,
// as on every 32-bit version of the platform.
BOOL WINAPI FreeResource(HGLOBAL hResData) {
    return EntryWithResult(
        "FreeResource", {hResData}, [&]() -> BOOL { return FALSE; }, AsIs{});
}
