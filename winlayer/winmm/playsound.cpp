// PlaySoundA: the forms the greeting uses, a RIFF WAVE image in memory played
// synchronously or asynchronously (SND_MEMORY, optionally SND_ASYNC and SND_NODEFAULT),
// and a null sound that stops whatever plays. Every other form fails with FALSE rather
// than pretend to play. A new sound stops the one playing, as on the platform.
#include "winmm/winmm_private.h"

#include <algorithm>
#include <cstdio>

namespace winlayer {
namespace {

constexpr DWORD kSupportedFlags = SND_MEMORY | SND_NODEFAULT | SND_ASYNC;

// The clip playing asynchronously: its samples are the layer's copy.
struct AsyncClip {
    bool playing = false;
    SoundFormat format;
    std::vector<uint8_t> samples;
};

AsyncClip &Async() {
    static AsyncClip clip;
    return clip;
}

// Ends the asynchronous clip; what it played goes on the record.
void StopAsync() {
    AsyncClip &clip = Async();
    if (!clip.playing) return;
    clip.playing = false;
    const size_t played = host::StopPcm();
    winmm::RecordPlayedSound(clip.format, clip.samples.data(), std::min(played, clip.samples.size()));
    clip.samples.clear();
}

BOOL Play(LPCSTR sound, DWORD flags) {
    if (ShouldFailCall("PlaySoundA")) return FALSE;
    StopAsync();
    if (!sound) return TRUE;
    if ((flags & SND_MEMORY) == 0 || (flags & ~kSupportedFlags) != 0) return FALSE;

    SoundFormat format;
    std::vector<uint8_t> samples;
    if (!winmm::ParseWave(sound, &format, &samples)) return FALSE;
    if (winmm::TakeSoundRefusal()) return FALSE;

    if (flags & SND_ASYNC) {
        AsyncClip &clip = Async();
        clip.format = format;
        clip.samples = std::move(samples);
        host::Present();
        if (!host::StartPcm(format, clip.samples.data(), clip.samples.size())) return FALSE;
        clip.playing = true;
        return TRUE;
    }

    // The thread blocks for the whole clip: the screen must be up to date first.
    host::Present();
    // A clip cut short because the program is asked to end counts as ended: the caller
    // goes on to its teardown as after the whole clip.
    size_t played = 0;
    if (!host::PlayPcm(format, samples.data(), samples.size(), &played)) return FALSE;
    winmm::RecordPlayedSound(format, samples.data(), played);
    return TRUE;
}

}  // namespace

namespace winmm {
void StopAsyncSound() {
    AsyncClip &clip = Async();
    if (clip.playing) host::StopPcm();
    clip = AsyncClip{};
}
}  // namespace winmm
}  // namespace winlayer

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    using namespace winlayer;
    return EntryWithResult(
        "PlaySoundA", {Arg::Pointer(pszSound), hmod, fdwSound},
        [&]() -> BOOL {
            // The capture shows the screen as it stood when the first sound call began.
            host::CaptureScreenOnce();
            return Play(pszSound, fdwSound);
        },
        AsIs{});
}
