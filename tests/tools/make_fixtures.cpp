// Writes the end-to-end test's own inputs into a folder: drawn art (art.png), a chime
// (chime.flac) and a logo with transparency (logo.png).
#include <sndfile.h>

#include <cstdio>

#include "fixtures.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fixtures DIR\n");
        return 2;
    }
    Magick::InitializeMagick(nullptr);
    const std::string dir = argv[1];

    Magick::Image art(Magick::Geometry(500, 1300), Magick::Color("#F4C27A"));
    art.fillColor("#3A6EA5");
    art.draw(Magick::DrawableRectangle(0, 0, 500, 700));
    art.fillColor("#FFFFFF");
    art.draw(Magick::DrawableCircle(250, 420, 250, 560));
    art.fillColor("#7A3B1F");
    art.draw(Magick::DrawableRectangle(60, 900, 440, 1100));
    fixtures::WriteFile(dir + "/art.png", fixtures::Encode(art, "PNG"));

    // 8 kHz like the shipped sound: Wine's recording of a faster stream on a busy
    // machine can catch an underrun's gap.
    const std::vector<short> chime = fixtures::Chord(8000, 1, 1.5);
    fixtures::WriteFile(dir + "/chime.flac",
                        fixtures::SndfileEncode(chime, 8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));

    Magick::Image logo(Magick::Geometry(128, 128), Magick::Color("transparent"));
    logo.fillColor("#C0302A");
    logo.draw(Magick::DrawableCircle(64, 64, 64, 8));
    fixtures::WriteFile(dir + "/logo.png", fixtures::Encode(logo, "PNG"));
    return 0;
}
