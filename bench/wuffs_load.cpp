// The Wuffs peer as a command: decodes a BMP file to 32-bit BGRA pixels with Wuffs'
// one-thread decoder (wuffs_aux::DecodeImage reading the file through its own small
// buffer). Built only when the release file named by SPLASH_WUFFS_RELEASE exists; the
// library stays a benchmark peer and reaches nothing we ship.
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__BMP
#define WUFFS_CONFIG__MODULE__AUX__BASE
#define WUFFS_CONFIG__MODULE__AUX__IMAGE
#include WUFFS_RELEASE_FILE

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wuffs_load FILE.bmp\n");
        return 2;
    }
    FILE *file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "wuffs_load: cannot open %s\n", argv[1]);
        return 1;
    }
    wuffs_aux::DecodeImageCallbacks callbacks;
    wuffs_aux::sync_io::FileInput input(file);
    wuffs_aux::DecodeImageResult result = wuffs_aux::DecodeImage(callbacks, input);
    std::fclose(file);
    if (!result.error_message.empty()) {
        std::fprintf(stderr, "wuffs_load: %s\n", result.error_message.c_str());
        return 1;
    }
    return 0;
}
