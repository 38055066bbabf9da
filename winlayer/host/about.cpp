// What a Linux user tries first: `--help` and `--version` as the first argument are
// answered on standard output before anything starts, from the program's own version
// resource; every other argument is the program's, which ignores it.
#include "host/host_private.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace winlayer::host {
namespace {

constexpr WORD kVersionType = 16;  // RT_VERSION

// The text value of the version block's node named `key` (searched depth first), in
// plain ASCII; empty when there is none. A node is its length, its value's length, its
// type, its UTF-16 key, then its value and its children, each at a 4-byte boundary.
std::string FindVersionString(const uint8_t *block, size_t size, const char *key) {
    auto word = [&](size_t at) { return static_cast<size_t>(block[at] | block[at + 1] << 8); };
    auto align = [](size_t at) { return (at + 3) & ~size_t{3}; };
    std::string found;
    auto walk = [&](auto &self, size_t at, size_t end) -> void {
        while (found.empty() && at + 6 <= end) {
            const size_t length = word(at), value_length = word(at + 2), type = word(at + 4);
            if (length < 6 || at + length > end) return;
            const size_t node_end = at + length;
            std::string name;
            size_t p = at + 6;
            for (; p + 2 <= node_end && word(p) != 0; p += 2) name += static_cast<char>(word(p) < 128 ? word(p) : '?');
            p = align(p + 2);
            const size_t value_bytes = type == 1 ? value_length * 2 : value_length;
            if (name == key && type == 1) {
                for (size_t q = p; q + 2 <= node_end && q < p + value_bytes && word(q) != 0; q += 2)
                    found += static_cast<char>(word(q) < 128 ? word(q) : '?');
                return;
            }
            self(self, align(p + value_bytes), node_end);
            at = align(node_end);
        }
    };
    walk(walk, 0, size);
    return found;
}

std::string VersionString(const char *key) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(kVersionType));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void *block = loaded ? LockResource(loaded) : nullptr;
    if (!block) return {};
    return FindVersionString(static_cast<const uint8_t *>(block), SizeofResource(module, found), key);
}

std::string ProgramName(const char *argv0) {
    const char *slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
    return slash ? slash + 1 : argv0 && *argv0 ? argv0 : "splash";
}

void PrintUsage(const std::string &program) {
    std::printf(
        "Usage: %s [--help | --version]\n"
        "Shows the start-up greeting: its picture over a backdrop while its sound plays, then\n"
        "ends. Every other argument is ignored.\n"
        "\n"
        "Settings, from the environment:\n"
        "  WINLAYER_SCREEN=WxH    the screen size (default: the display's, or 1024x768 headless)\n"
        "  WINLAYER_CAPTURE=DIR   write DIR/screen.png (the screen when the sound starts) and\n"
        "                         DIR/sound.wav (what was played)\n"
        "  WINLAYER_HEADLESS=1    never open a display\n"
        "  WINLAYER_HOST=...      the backends: sdl or headless for both, or display=NAME and\n"
        "                         audio=NAME, comma-separated\n",
        program.c_str());
}

}  // namespace

std::string ProgramFileName() {
    std::string name = VersionString("OriginalFilename");
    // As the build names the installed program: the file name less a final ".exe".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

bool AnswerInformationArgument(int argc, char **argv) {
    if (argc < 2 || argv[1] == nullptr) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(ProgramName(argv[0]));
    } else if (std::strcmp(argv[1], "--version") == 0) {
        const std::string product = VersionString("ProductName"), version = VersionString("ProductVersion"),
                          file = VersionString("FileVersion");
        std::printf("%s %s (file version %s)\n", product.empty() ? ProgramName(argv[0]).c_str() : product.c_str(),
                    version.empty() ? "?" : version.c_str(), file.empty() ? "?" : file.c_str());
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}

}  // namespace winlayer::host
