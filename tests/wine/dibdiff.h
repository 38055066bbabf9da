// What the two halves of dibdiff share: the digests and line format of its output, the
// screen it draws against, and the seeded pairs of dibdiff_gen.cpp.
#pragma once

#include "dib.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dibdiff {

extern HDC g_screen;
extern bool g_dump;         // results as the bytes themselves (up to 8 KiB) rather than digests
extern std::string g_work;  // the private folder the file families write in

std::string Digest(const void *data, size_t size);
std::string BlockDigest(HGLOBAL block);
// The bitmap's pixels read at 32 bits, top row first; the bitmap must not be selected.
std::string Pixels32(HBITMAP bitmap);
void Line(const std::string &image, const std::string &operation, const std::string &result);

struct GenOptions {
    std::vector<uint64_t> seeds;
    uint32_t pairs = 0;    // drawing pairs per seed
    uint32_t answers = 0;  // pairs of the answer families per seed
    uint32_t calls = 0;    // pairs of the families of window, file, resource and system calls per seed
    bool one = false;      // only pair `index` of the first seed
    uint32_t index = 0;
    bool describe = false;  // print each pair's inputs and call before its line
};

// Runs the seeded pairs: one output line each, named "r<seed>.<index>:<input class>" and
// "<call>.<raster op>.<stretch mode>.<extent>.<canvas>.<usage>.<source part>".
void RunGenerated(const GenOptions &options);

}  // namespace dibdiff
