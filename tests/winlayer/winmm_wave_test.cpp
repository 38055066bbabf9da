// The sound service's WAVE reader beside SDL's (SDL_LoadWAV_RW, which read the images
// before): on the tests' images, well formed and malformed, both accept and refuse the
// same and read the same samples, except where the platform settles it otherwise. The
// platform's answers come from tests/wine/probes/playsound_images.c under Wine 8.0.
#include "common/internal.h"
#include "common/byte_reader.h"
#include "wave_images.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace winlayer {
namespace {

uint32_t Le32At(const std::vector<uint8_t> &image) { return winlayer::Le32(image.data() + 4); }

struct Reading {
    bool accepted = false;
    SoundFormat format;
    std::vector<uint8_t> samples;
};

// The image with zeros after it, as far as its RIFF length claims and a little beyond,
// so that neither reader can run off the allocation whatever the header says.
std::vector<uint8_t> Guarded(std::vector<uint8_t> image) {
    size_t claimed = image.size() >= 8 ? 8 + size_t{Le32At(image)} : 0;
    image.resize(std::max(image.size(), std::min<size_t>(claimed, 1 << 20)) + 64, 0);
    return image;
}

Reading OurReading(const std::vector<uint8_t> &image) {
    Reading r;
    std::vector<uint8_t> guarded = Guarded(image);
    r.accepted = winmm::ParseWave(guarded.data(), &r.format, &r.samples);
    return r;
}

// SDL as the layer used it: the stream ends where the RIFF length says, a chunk cut
// short by it is an error, and only 8-bit unsigned or 16-bit signed output counts.
Reading SdlReading(const std::vector<uint8_t> &image) {
    Reading r;
    std::vector<uint8_t> guarded = Guarded(image);
    size_t length = 8 + size_t{Le32At(guarded)};
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict");
    SDL_SetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force");
    SDL_RWops *stream = SDL_RWFromConstMem(guarded.data(), static_cast<int>(std::min(length, guarded.size())));
    SDL_AudioSpec audio{};
    Uint8 *buffer = nullptr;
    Uint32 size = 0;
    if (!stream || !SDL_LoadWAV_RW(stream, 1, &audio, &buffer, &size)) return r;
    WORD bits = audio.format == AUDIO_U8 ? 8 : audio.format == AUDIO_S16LSB ? 16 : 0;
    r.accepted = bits != 0;
    r.format = {audio.channels, static_cast<DWORD>(audio.freq), bits};
    r.samples.assign(buffer, buffer + size);
    SDL_FreeWAV(buffer);
    return r;
}

void ExpectSameReading(const Reading &ours, const Reading &sdl, const std::string &what) {
    EXPECT_EQ(ours.format.channels, sdl.format.channels) << what;
    EXPECT_EQ(ours.format.samples_per_second, sdl.format.samples_per_second) << what;
    EXPECT_EQ(ours.format.bits_per_sample, sdl.format.bits_per_sample) << what;
    EXPECT_TRUE(ours.samples == sdl.samples)
        << what << ": " << ours.samples.size() << " bytes against " << sdl.samples.size();
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
    const char *what;
    std::vector<uint8_t> image;
    bool accepted;                      // what our reader must answer
    const char *sdl_differs = nullptr;  // why SDL answers otherwise, when it does
};

std::vector<uint8_t> With(size_t samples, void (*change)(WaveShape &)) {
    WaveShape shape;
    change(shape);
    return MakeWave(Sawtooth(samples), shape);
}

// Wine also plays A-law, mu-law, float and 24-, 32- and even 12-bit PCM through its
// converters, and 3 or more channels; the layer plays 8- and 16-bit PCM only and refuses
// the rest as a form it does not implement (the host's device takes one or two channels).
// Where Wine divides by zero (no channels, block alignment 0) the reader refuses.
// Wine ignores the RIFF length and plays a data chunk that runs past it; with nothing but
// a pointer to go by, the reader keeps inside the RIFF length and refuses such images.
constexpr const char *kCompanded = "SDL decodes companded sound to 16 bits; the layer does not decode it";

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"the greeting's sound", ReadFile(SPLASH_RES_DIR "/sound.wav"), true},
        {"8-bit mono", With(800, [](WaveShape &) {}), true},
        {"16-bit stereo, LIST first, fmt of 18",
         With(1764,
              [](WaveShape &s) {
                  s.channels = 2, s.bits = 16, s.rate = 44100, s.fmt_length = 18, s.list_before_fmt = true;
              }),
         true},
        {"odd format chunk, padded", With(800, [](WaveShape &s) { s.fmt_length = 17; }), true},
        {"3 channels", With(801, [](WaveShape &s) { s.channels = 3; }), true},
        {"6 channels, 16-bit", With(1200, [](WaveShape &s) { s.channels = 6, s.bits = 16; }), true},
        {"rate 1000000", With(800, [](WaveShape &s) { s.rate = 1000000; }), true},
        {"odd data, no pad byte", With(801, [](WaveShape &s) { s.no_pad = true; }), true},
        {"chunk after data", With(800, [](WaveShape &s) { s.chunk_after_data = true; }), true},
        {"empty data", With(0, [](WaveShape &) {}), true},
        {"16-bit, partial last frame", With(801, [](WaveShape &s) { s.bits = 16; }), true,
         "SDL refuses a data chunk that is not whole frames; Wine plays it, dropping the partial frame"},
        {"block align 3 for 8-bit mono", With(800, [](WaveShape &s) { s.block_align_adjust = 2; }), true,
         "SDL refuses a block alignment that disagrees with the sample size; Wine plays the samples as they are"},
        {"RIFF longer than its chunks", With(800, [](WaveShape &s) { s.riff_length_adjust = 300; }), true,
         "SDL walks the zeros after the last chunk and refuses; Wine plays the data it found"},

        {"ADPCM", With(800, [](WaveShape &s) { s.format_tag = 2; }), false},
        {"A-law", With(800, [](WaveShape &s) { s.format_tag = 6; }), false, kCompanded},
        {"mu-law", With(800, [](WaveShape &s) { s.format_tag = 7; }), false, kCompanded},
        {"IEEE float", With(800, [](WaveShape &s) { s.format_tag = 3, s.bits = 32; }), false},
        {"extensible tag", With(800, [](WaveShape &s) { s.format_tag = 0xFFFE; }), false},
        {"24-bit PCM", With(801, [](WaveShape &s) { s.bits = 24; }), false},
        {"32-bit PCM", With(800, [](WaveShape &s) { s.bits = 32; }), false},
        {"12-bit PCM", With(800, [](WaveShape &s) { s.bits = 12; }), false},
        {"no channels", With(800, [](WaveShape &s) { s.channels = 0; }), false},
        {"rate 0", With(800, [](WaveShape &s) { s.rate = 0; }), false},
        {"block align 0", With(800, [](WaveShape &s) { s.block_align_adjust = -1; }), false},
        {"short format chunk", With(800, [](WaveShape &s) { s.fmt_length = 14; }), false},
        {"data past the RIFF end", With(800, [](WaveShape &s) { s.data_length_adjust = 400; }), false},
        {"RIFF shorter than its chunks", With(800, [](WaveShape &s) { s.riff_length_adjust = -300; }), false},
        {"zero RIFF length", With(800, [](WaveShape &s) { s.riff_length_adjust = -836; }), false},
        {"no data chunk", With(800, [](WaveShape &s) { s.no_data = true; }), false},
        {"data before fmt", With(800, [](WaveShape &s) { s.data_before_fmt = true; }), false},
    };
    std::vector<uint8_t> image = MakeWave(Sawtooth(800));
    image[0] = 'X';
    cases.push_back({"not RIFF", image, false});
    image = MakeWave(Sawtooth(800));
    image[8] = 'A';
    cases.push_back({"not WAVE", image, false});
    cases.push_back({"garbage", std::vector<uint8_t>(64, 0x5A), false});
    return cases;
}

TEST(WaveReader, AcceptsAndRefusesAsSdlDid) {
    for (const Case &c : Cases()) {
        Reading ours = OurReading(c.image), sdl = SdlReading(c.image);
        EXPECT_EQ(ours.accepted, c.accepted) << c.what;
        if (c.sdl_differs)
            EXPECT_NE(sdl.accepted, ours.accepted)
                << c.what << " (SDL was expected to differ: " << c.sdl_differs << ")";
        else
            EXPECT_EQ(sdl.accepted, ours.accepted) << c.what << ": SDL " << (sdl.accepted ? "accepts" : "refuses");
        if (ours.accepted && sdl.accepted) ExpectSameReading(ours, sdl, c.what);
    }
}

// A RIFF length is the image's only bound, so one beyond any sound's size is refused
// even when the chunks inside it are whole: 256 MiB is the largest taken.
TEST(WaveReader, RiffLengthsPastTheLimitAreRefused) {
    const std::vector<uint8_t> wave = MakeWave(Sawtooth(100));
    for (uint32_t claimed : {256u << 20, (256u << 20) + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> image = wave;
        std::memcpy(image.data() + 4, &claimed, 4);
        image.resize(image.size() + 64, 0);  // what a reader may see after the chunks
        SoundFormat format;
        std::vector<uint8_t> samples;
        EXPECT_EQ(winmm::ParseWave(image.data(), &format, &samples), claimed <= (256u << 20)) << claimed;
    }
}

// Random bytes over the headers of well-formed images: our reader stays inside the RIFF
// length (the sanitizer build turns any step past it into a failure), and whenever both
// readers accept an image they read the same format and samples from it.
TEST(WaveReader, MutatedHeadersAreReadSafelyAndAsSdlReadsThem) {
    std::mt19937 random(14);
    WaveShape stereo;
    stereo.channels = 2, stereo.bits = 16, stereo.list_before_fmt = true;
    const std::vector<std::vector<uint8_t>> seeds = {MakeWave(Sawtooth(301)), MakeWave(Sawtooth(400), stereo)};
    int both_accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> image = seeds[round % seeds.size()];
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
            image[random() % std::min<size_t>(image.size(), 64)] = static_cast<uint8_t>(random());
        size_t claimed = 8 + size_t{Le32At(image)};
        if (claimed > (1u << 20)) continue;
        // Exactly as long as the image claims to be (when it claims more than it holds,
        // the rest is zeros): nothing beyond is the reader's to touch.
        image.resize(std::max<size_t>(claimed, 12), 0);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size()]);
        std::copy(image.begin(), image.end(), exact.get());
        Reading ours;
        ours.accepted = winmm::ParseWave(exact.get(), &ours.format, &ours.samples);
        Reading sdl = SdlReading(image);
        if (!ours.accepted || !sdl.accepted) continue;
        ++both_accepted;
        ExpectSameReading(ours, sdl, "round " + std::to_string(round));
        if (HasFailure()) break;
    }
    EXPECT_GT(both_accepted, 100);  // the sweep must reach images both readers read
}

}  // namespace
}  // namespace winlayer
