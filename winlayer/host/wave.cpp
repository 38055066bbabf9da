// The RIFF WAVE reader behind PlaySoundA(SND_MEMORY): SDL's WAVE loader (SDL loaded on
// first use) over the image, whose length comes from its own RIFF header. Only
// uncompressed 8- and 16-bit PCM is accepted; compressed, float or malformed images are refused.
#include "host/host_private.h"

#include "host/sdl_api.h"

#include <cstring>

namespace winlayer::host {
namespace {

constexpr uint32_t kWaveFormatPcm = 1;
// No sound image of any use is this large; a larger RIFF length is garbage.
constexpr uint32_t kMaxRiffLength = 256u << 20;

uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// SDL's loader turns ADPCM and the like into 16-bit samples; the format tag is checked
// here so that only PCM passes.
bool FormatChunkIsPcm(const uint8_t *image, size_t length) {
    size_t pos = 12;
    while (pos + 8 <= length) {
        uint32_t chunk = Le32(image + pos + 4);
        if (std::memcmp(image + pos, "fmt ", 4) == 0)
            return chunk >= 16 && chunk <= length - pos - 8 && Le16(image + pos + 8) == kWaveFormatPcm;
        if (chunk > length - pos - 8) return false;
        pos += 8 + static_cast<size_t>(chunk) + (chunk & 1);
    }
    return false;
}

}  // namespace

bool ParseWave(const void *image, SoundFormat *format, std::vector<uint8_t> *samples) {
    if (!image) return false;
    const auto *bytes = static_cast<const uint8_t *>(image);
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    uint32_t riff_length = Le32(bytes + 4);
    if (riff_length < 4 || riff_length > kMaxRiffLength) return false;
    size_t length = static_cast<size_t>(riff_length) + 8;
    if (!FormatChunkIsPcm(bytes, length)) return false;

    // SDL reads the image: loaded here when no display loaded it (headless).
    const SdlApi *sdl = LoadSdl();
    if (!sdl) return false;
    // A data chunk that runs past the RIFF length is malformed, not to be cut short.
    sdl->SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict");
    sdl->SetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force");
    SDL_RWops *stream = sdl->RWFromConstMem(bytes, static_cast<int>(length));
    if (!stream) return false;
    SDL_AudioSpec audio{};
    Uint8 *buffer = nullptr;
    Uint32 buffer_length = 0;
    if (!sdl->LoadWAV_RW(stream, 1, &audio, &buffer, &buffer_length)) return false;
    WORD bits = audio.format == AUDIO_U8 ? 8 : audio.format == AUDIO_S16LSB ? 16 : 0;
    if (bits == 0) {
        sdl->FreeWAV(buffer);
        return false;
    }
    format->channels = audio.channels;
    format->samples_per_second = static_cast<DWORD>(audio.freq);
    format->bits_per_sample = bits;
    samples->assign(buffer, buffer + buffer_length);
    sdl->FreeWAV(buffer);
    return true;
}

}  // namespace winlayer::host
