// Byte helpers shared by the resource tests: whole-file reads and little-endian
// fields read through bounds checks, so a short or damaged file fails a test
// instead of reading past its end.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace assets {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ResPath(const char *name) { return std::string(SPLASH_RES_DIR) + "/" + name; }

inline void Require(const Bytes &b, size_t at, size_t n) {
    if (at > b.size() || n > b.size() - at) throw std::out_of_range("read past the end");
}

inline uint16_t U16(const Bytes &b, size_t at) {
    Require(b, at, 2);
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

inline uint32_t U32(const Bytes &b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }

inline int32_t I32(const Bytes &b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

inline std::string Tag(const Bytes &b, size_t at, size_t n = 4) {
    Require(b, at, n);
    return std::string(b.begin() + at, b.begin() + at + n);
}

// A UTF-16 string of ASCII characters, ended by a zero; *next gets the offset past it.
inline std::string Utf16z(const Bytes &b, size_t at, size_t *next) {
    std::string s;
    for (;;) {
        const uint16_t c = U16(b, at);
        at += 2;
        if (c == 0) break;
        s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    *next = at;
    return s;
}

inline size_t Align4(size_t v) { return (v + 3) & ~size_t{3}; }

}  // namespace assets
