// Writes the benchmark's standard images (see bench_images.h) into a new temporary
// folder and prints its path, for the whole-process comparison. The folder also gets
// rgb24_1.bmp, one pixel, whose load shows each tool's start-up alone.
#include <cstdio>

#include "bench_images.h"

int main() {
    const std::string dir = bench::WriteStandardImages();
    if (dir.empty() || !bench::WriteFileBytes(dir + "/rgb24_1.bmp",
                                              bench::BuildBmp(bench::ImageShape{"rgb24_1.bmp", 1, 1, 24, false}))) {
        std::fprintf(stderr, "bench_gen: cannot write the images\n");
        return 1;
    }
    std::printf("%s\n", dir.c_str());
    return 0;
}
