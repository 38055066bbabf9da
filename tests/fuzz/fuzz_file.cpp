// LoadDibFile on a file made of the input; what loads must save and load back byte for
// byte, and every file must be closed and every block freed afterwards.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static std::string TempName(const char *what) {
    return "/tmp/splash-fuzz-" + std::to_string(getpid()) + "-" + what + ".bmp";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FreshLayer();
    static const std::string input = TempName("in"), output = TempName("out");
    FILE *f = std::fopen(input.c_str(), "wb");
    Check(f != nullptr);
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    PackedDib dib = LoadDibFile(input.c_str());
    if (dib != NULL) {
        if (SaveDibFile(output.c_str(), dib)) {
            PackedDib again = LoadDibFile(output.c_str());
            Check(again != NULL && GlobalSize(again) == GlobalSize(dib));
            Check(std::memcmp(GlobalLock(again), GlobalLock(dib), GlobalSize(dib)) == 0);
            GlobalFree(again);
        }
        GlobalFree(dib);
    }
    CheckNothingLeft();
    return 0;
}
