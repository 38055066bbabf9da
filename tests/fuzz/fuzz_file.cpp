// LoadDibFile on a file made of the input; what loads must save and load back byte for
// byte, and every file must be closed and every block freed afterwards. A file costs
// what it holds: only the rows an uncompressed header describes may take more.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A folder of this process's own in the temporary folder, removed when the process ends;
// the files of an input are removed when its run ends, so that at most two stand there
// (up to 256 MB each) however many inputs a run or its forked workers take.
static std::string g_folder;

static void RemoveFolder() {
    if (!g_folder.empty()) std::filesystem::remove_all(g_folder);
}

static std::string TempName(const char *what) {
    if (g_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "splash-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        g_folder = pattern;
        std::atexit(RemoveFolder);
    }
    return g_folder + "/" + what + ".bmp";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FreshLayer();
    static const std::string input = TempName("in"), output = TempName("out");
    FILE *f = std::fopen(input.c_str(), "wb");
    Check(f != nullptr);
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    PackedDib dib = LoadDibFile(input.c_str());
    size_t owed = 0;
    if (dib != NULL && GlobalSize(dib) > kAllocationLimit) {
        // Zero rows of a truncated file: exactly what the header's rows need, no more.
        const auto *info = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
        const uint64_t stride = (uint64_t(info->biWidth) * info->biBitCount + 31) / 32 * 4;
        const uint64_t rows = info->biHeight < 0 ? 0 - int64_t(info->biHeight) : info->biHeight;
        Check(info->biCompression == BI_RGB || info->biCompression == BI_BITFIELDS);
        Check(GlobalSize(dib) == info->biSize + 4ull * info->biClrUsed + stride * rows);
        GlobalUnlock(dib);
        owed = GlobalSize(dib);
    }
    // Gigabytes of zero rows are not written back: the round trip is the same code.
    if (dib != NULL && owed == 0) {
        if (SaveDibFile(output.c_str(), dib)) {
            PackedDib again = LoadDibFile(output.c_str());
            Check(again != NULL && GlobalSize(again) == GlobalSize(dib));
            Check(std::memcmp(GlobalLock(again), GlobalLock(dib), GlobalSize(dib)) == 0);
            GlobalFree(again);
        }
    }
    if (dib != NULL) GlobalFree(dib);
    std::remove(input.c_str());
    std::remove(output.c_str());
    CheckNothingLeft(owed);
    return 0;
}
