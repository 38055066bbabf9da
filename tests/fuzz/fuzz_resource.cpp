// The header readers on arbitrary bytes: LoadDibResource on a resource made of the input
// (the bounded reader must never read past it), then, for what it accepts, the unbounded
// memory reader on a copy at the end of its own allocation (it must agree and stay
// inside), and DdbFromDib decoding the result. Nothing may leak.
#include "dib.h"

#include <winlayer.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static void Check(bool condition) {
    if (!condition) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    winlayer::Reset();
    winlayer::LimitBlockSize(64 << 20);  // keeps each run small: larger claims fail as out of memory
    std::vector<uint8_t> resource =
        winlayer::BuildResourceImage({{"#500", "#101", 0, std::vector<uint8_t>(data, data + size)}});
    winlayer::SetResourceImage(resource.data(), resource.size());

    PackedDib dib = LoadDibResource(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(500));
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
    Check(winlayer::LiveHandles(winlayer::HandleKind::GlobalBlock) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::Bitmap) == 0);
    Check(winlayer::LiveHandles(winlayer::HandleKind::DeviceContext) == 0);
    return 0;
}
