// The toolkit's byte copier: four bytes a step, the last 0 to 3 singly.
#include "dib.h"

#include <cstring>

LPVOID CopyBytes(LPVOID dest, LPCVOID src, DWORD count) {
    BYTE *to = static_cast<BYTE *>(dest);
    const BYTE *from = static_cast<const BYTE *>(src);
    DWORD units = count / 4;
    // memcpy of a whole unit run lets the compiler use the widest moves the machine has,
    // while keeping the four-byte order of the contract: lowest address first.
    if (units != 0) std::memcpy(to, from, static_cast<size_t>(units) * 4);
    for (DWORD i = units * 4; i < count; ++i) to[i] = from[i];
    return dest;
}
