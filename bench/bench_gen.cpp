// Writes the benchmark's standard images (see bench_images.h) into a new temporary
// folder and prints its path, for the whole-process comparison.
#include <cstdio>

#include "bench_images.h"

int main() {
    const std::string dir = bench::WriteStandardImages();
    if (dir.empty()) {
        std::fprintf(stderr, "bench_gen: cannot write the images\n");
        return 1;
    }
    std::printf("%s\n", dir.c_str());
    return 0;
}
