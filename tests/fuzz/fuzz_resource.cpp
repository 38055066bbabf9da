// The header readers on arbitrary bytes: LoadDibResource on a resource made of the input
// (the bounded reader must never read past it), then, for what it accepts, the unbounded
// memory reader on a copy at the end of its own allocation (it must agree and stay
// inside), and DdbFromDib decoding the result. Nothing may leak.
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FreshLayer();
    PackedDib dib = LoadInputAsResource(data, size);
    if (dib != NULL) {
        DWORD bitsOffset = g_dibBitsOffset;
        // The memory reader always takes 14 and then 40 bytes; a core image may be shorter.
        size_t length = size < 54 ? 54 : size;
        uint8_t *copy = static_cast<uint8_t *>(std::calloc(length, 1));
        std::memcpy(copy, data, size);
        PackedDib header = ReadDibHeaderFromMemory(copy);
        Check(header != NULL && g_dibBitsOffset == bitsOffset);
        SIZE_T headerSize = GlobalSize(header);
        Check(std::memcmp(GlobalLock(header), GlobalLock(dib), headerSize) == 0);
        GlobalFree(header);
        std::free(copy);

        HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
        if (bitmap != NULL) DeleteObject(bitmap);
        GlobalFree(dib);
    }
    CheckNothingLeft();
    return 0;
}
