// The SDL backend's sound: SDL2 audio, a clip queued whole and waited out, so that it
// plays to its end before the call returns, as a synchronous PlaySoundA needs. A device
// that cannot be opened is told apart as busy (another program holds it) or missing.
#include "host/sdl_backend.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

namespace winlayer::host::sdl {
namespace {

// A device silenced by a stop rather than closed (closing waits out its buffers twice
// over); closed with the sound part, if the program gets that far.
SDL_AudioDeviceID g_paused_device = 0;

// ALSA's error handler type: where the library reports each failure, as a printf format.
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int error, const char *format, ...);

void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// Without a device ALSA writes some eight lines of its own to standard error for every
// open that SDL tries. The library is the one SDL uses (the same shared object, loaded
// once per process), so its handler, set here, silences SDL's opens too; the reason
// still reaches SDL's error text. Where there is no ALSA there is nothing to silence.
void SilenceAlsa() {
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(IgnoreAlsaError);
    // Left loaded: SDL's calls go through the handler set in it.
}

// SDL gives the system's reason only as text; a device another program holds is EBUSY's
// "Device or resource busy" ("ALSA: Couldn't open audio device: Device or resource
// busy"). Any other reason is taken as no device at all.
bool SaysBusy(const std::string &error) {
    std::string lower = error;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("busy") != std::string::npos;
}

}  // namespace

bool OpenSound(std::string *why) {
    SilenceAlsa();
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = Sdl().GetError();
        return false;
    }
    return true;
}

void CloseSound() {
    if (g_paused_device != 0) Sdl().CloseAudioDevice(g_paused_device);
    g_paused_device = 0;
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

// The device of the clip begun without waiting, and the clip's length.
SDL_AudioDeviceID g_started_device = 0;
size_t g_started_size = 0;

// Opens a device for the format and queues the clip on it, paused; 0 with *result set
// when that cannot be done.
SDL_AudioDeviceID OpenQueued(const SoundFormat &format, const uint8_t *data, size_t size, SDL_AudioSpec *obtained,
                             PlayResult *result, std::string *why) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samples_per_second);
    wanted.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format.channels);
    // A short device buffer (about 30 ms) keeps the wait after the last sample short.
    wanted.samples = 64;
    while (wanted.samples < 8192 && wanted.samples * 32u < format.samples_per_second) wanted.samples *= 2;
    SDL_AudioDeviceID device = Sdl().OpenAudioDevice(nullptr, 0, &wanted, obtained, 0);
    if (device == 0) {
        *why = Sdl().GetError();
        *result = SaysBusy(*why) ? PlayResult::Busy : PlayResult::Missing;
        return 0;
    }
    // SDL_QueueAudio takes a 32-bit length; longer clips go in pieces.
    for (size_t offset = 0; offset < size;) {
        size_t piece = std::min<size_t>(size - offset, 1u << 30);
        if (Sdl().QueueAudio(device, data + offset, static_cast<Uint32>(piece)) != 0) {
            Sdl().CloseAudioDevice(device);
            *result = PlayResult::Refused;
            return 0;
        }
        offset += piece;
    }
    return device;
}

}  // namespace

PlayResult Start(const SoundFormat &format, const uint8_t *data, size_t size, std::string *why) {
    SDL_AudioSpec obtained{};
    PlayResult result = PlayResult::Played;
    SDL_AudioDeviceID device = OpenQueued(format, data, size, &obtained, &result, why);
    if (device == 0) return result;
    Sdl().PauseAudioDevice(device, 0);
    g_started_device = device;
    g_started_size = size;
    return PlayResult::Played;
}

size_t Stop() {
    if (g_started_device == 0) return 0;
    const size_t played = g_started_size - std::min<size_t>(g_started_size, Sdl().GetQueuedAudioSize(g_started_device));
    // Silenced at once and closed with the sound part, as a stopped synchronous clip is.
    Sdl().PauseAudioDevice(g_started_device, 1);
    Sdl().ClearQueuedAudio(g_started_device);
    if (g_paused_device != 0) Sdl().CloseAudioDevice(g_paused_device);
    g_paused_device = g_started_device;
    g_started_device = 0;
    return played;
}

PlayResult Play(const SoundFormat &format, const uint8_t *data, size_t size, size_t *played_bytes, std::string *why) {
    SDL_AudioSpec obtained{};
    PlayResult result = PlayResult::Played;
    SDL_AudioDeviceID device = OpenQueued(format, data, size, &obtained, &result, why);
    if (device == 0) return result;
    Sdl().PauseAudioDevice(device, 0);
    while (Sdl().GetQueuedAudioSize(device) > 0 && !StopRequested()) {
        host::PumpEvents();
        Sdl().Delay(5);
    }
    // What left the queue has been played, or is in the device's last buffer.
    *played_bytes = size - std::min<size_t>(size, Sdl().GetQueuedAudioSize(device));
    if (StopRequested()) {
        Sdl().PauseAudioDevice(device, 1);
        if (g_paused_device != 0) Sdl().CloseAudioDevice(g_paused_device);
        g_paused_device = device;
        return PlayResult::Played;
    }
    // The queue is empty once the device holds the last buffer; let it play out.
    kernel32::Wait(PlayingTimeMs(obtained.samples, static_cast<DWORD>(obtained.freq)) + 20);
    Sdl().CloseAudioDevice(device);
    return PlayResult::Played;
}

}  // namespace winlayer::host::sdl
