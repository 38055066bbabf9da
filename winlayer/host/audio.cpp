// Sound output: SDL2 audio with a display, a silent sink headless. Either way a clip
// plays to its end before PlayPcm returns, as a synchronous PlaySoundA needs.
#include "host/host_private.h"

#include "host/sdl_api.h"

#include <algorithm>
#include <cstdio>

namespace winlayer::host {
namespace {

bool g_audio_ready = false;  // SDL's audio subsystem is up (only with a display)

// SDL as the display loaded it; only called once it is.
const SdlApi &Sdl() { return *LoadedSdl(); }

bool Playable(const SoundFormat &format) {
    return (format.channels == 1 || format.channels == 2) &&
           (format.bits_per_sample == 8 || format.bits_per_sample == 16) && format.samples_per_second > 0 &&
           format.samples_per_second <= 384000;
}

size_t FrameBytes(const SoundFormat &format) {
    return static_cast<size_t>(format.channels) * (format.bits_per_sample / 8);
}

// Milliseconds that frames take to play, rounded up.
DWORD PlayingTimeMs(size_t frames, DWORD rate) {
    uint64_t ms = (static_cast<uint64_t>(frames) * 1000 + rate - 1) / rate;
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

// Blocks for ms while the window stays alive.
void WaitPumping(Uint32 ms) {
    Uint32 start = Sdl().GetTicks();
    while (Sdl().GetTicks() - start < ms) {
        PumpEvents();
        Sdl().Delay(5);
    }
}

bool PlayThroughDevice(const SoundFormat &format, const uint8_t *data, size_t size) {
    if (!g_audio_ready) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samples_per_second);
    wanted.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format.channels);
    // A short device buffer (about 30 ms) keeps the wait after the last sample short.
    wanted.samples = 64;
    while (wanted.samples < 8192 && wanted.samples * 32u < format.samples_per_second) wanted.samples *= 2;
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID device = Sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) return false;
    bool queued = true;
    // SDL_QueueAudio takes a 32-bit length; feed longer clips in pieces.
    for (size_t offset = 0; offset < size && queued;) {
        size_t piece = std::min<size_t>(size - offset, 1u << 30);
        queued = Sdl().QueueAudio(device, data + offset, static_cast<Uint32>(piece)) == 0;
        offset += piece;
    }
    if (!queued) {
        Sdl().CloseAudioDevice(device);
        return false;
    }
    Sdl().PauseAudioDevice(device, 0);
    while (Sdl().GetQueuedAudioSize(device) > 0) {
        PumpEvents();
        Sdl().Delay(5);
    }
    // The queue is empty once the device holds the last buffer; let it play out.
    WaitPumping(PlayingTimeMs(obtained.samples, static_cast<DWORD>(obtained.freq)) + 20);
    Sdl().CloseAudioDevice(device);
    return true;
}

}  // namespace

void StartAudio() {
    g_audio_ready = false;
    if (!LoadedSdl()) return;  // no display, so no SDL: sound goes to the silent sink
    g_audio_ready = Sdl().InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!g_audio_ready) std::fprintf(stderr, "winlayer: no audio device (%s)\n", Sdl().GetError());
}

void StopAudio() {
    if (g_audio_ready) Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    g_audio_ready = false;
}

bool PlayPcm(const SoundFormat &format, const uint8_t *data, size_t size) {
    if (!Playable(format) || (size > 0 && !data)) return false;
    size -= size % FrameBytes(format);  // a partial frame at the end is not played
    if (HasDisplay()) return PlayThroughDevice(format, data, size);
    kernel32::Wait(PlayingTimeMs(size / FrameBytes(format), format.samples_per_second));
    return true;
}

}  // namespace winlayer::host
