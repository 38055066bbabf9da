// Peak resident size of one operation on one hostile image of the test table, for
// bench/hostile_rss.sh: the image is written to a file, loaded with LoadDibFile, then
// saved, decoded to a device bitmap or drawn at a zoom into a screen-sized memory DC.
// Usage: hostile_rss list | hostile_rss <case> <load|save|decode|draw-3|draw-1000>
#include "dib.h"
#include "hostile_cases.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Draw(PackedDib dib, int zoom) {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 1024, 768);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, canvas);
    BOOL drawn = DrawDibStretched(dc, 0, 0, zoom, zoom, dib, NULL, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return drawn != FALSE;
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<hostile::Hostile> cases = hostile::Cases();
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (size_t i = 0; i < cases.size(); ++i) std::printf("%zu\t%s\n", i, cases[i].name.c_str());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostile_rss list | hostile_rss <case> <load|save|decode|draw-3|draw-1000>\n");
        return 2;
    }
    const size_t index = std::strtoul(argv[1], nullptr, 10);
    const std::string operation = argv[2];
    if (index >= cases.size()) return 2;

    const std::string in = "/tmp/hostile-rss-" + std::to_string(getpid()) + ".bmp";
    const std::string out = "/tmp/hostile-rss-" + std::to_string(getpid()) + "-saved.bmp";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f) return 2;
    std::fwrite(cases[index].bytes.data(), 1, cases[index].bytes.size(), f);
    std::fclose(f);

    const long before = PeakResidentKb();
    PackedDib dib = LoadDibFile(in.c_str());
    bool result = dib != NULL;
    if (dib != NULL) {
        if (operation == "save") {
            result = SaveDibFile(out.c_str(), dib) != FALSE;
        } else if (operation == "decode") {
            HBITMAP bitmap = DdbFromDib(dib, NULL, DIB_RGB_COLORS);
            result = bitmap != NULL;
            if (bitmap) DeleteObject(bitmap);
        } else if (operation == "draw-3") {
            result = Draw(dib, -3);
        } else if (operation == "draw-1000") {
            result = Draw(dib, -1000);
        } else if (operation != "load") {
            return 2;
        }
        GlobalFree(dib);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::printf("%ld\t%ld\t%s\n", PeakResidentKb(), before, result ? "ok" : "refused");
    return 0;
}
