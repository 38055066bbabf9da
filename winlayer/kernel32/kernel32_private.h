// What the files of the kernel32 room share: the reset of each area and the small
// formatting helpers that the call record uses.
#pragma once

#include "common/internal.h"

#include <cstdio>
#include <string>

namespace winlayer::kernel32 {

void ResetMemory();
void ResetResources();
void ResetFiles();
void ResetClock();

// A handle or pointer as the call record writes it: "0x..." or "null".
inline std::string FormatPointer(const void *p) {
    if (p == nullptr) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// A resource name or type: an integer identifier in decimal, a string quoted.
inline std::string FormatResourceId(LPCSTR id) {
    if (id == nullptr) return "null";
    if (IS_INTRESOURCE(id)) return std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)));
    return std::string("\"") + id + "\"";
}

}  // namespace winlayer::kernel32
