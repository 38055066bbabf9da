// PlaySoundA: the one form the greeting uses, a RIFF WAVE image in memory played
// synchronously (SND_MEMORY, optionally SND_NODEFAULT), and a null sound that stops
// whatever plays. Every other form fails with FALSE rather than pretend to play.
#include "winmm/winmm_private.h"

#include <cstdio>

namespace winlayer {
namespace {

constexpr DWORD kSupportedFlags = SND_MEMORY | SND_NODEFAULT;

BOOL Play(LPCSTR sound, DWORD flags) {
    if (ShouldFailCall("PlaySoundA")) return FALSE;
    // Nothing plays asynchronously here, so stopping has nothing to stop.
    if (!sound) return TRUE;
    if ((flags & SND_MEMORY) == 0 || (flags & ~kSupportedFlags) != 0) return FALSE;

    SoundFormat format;
    std::vector<uint8_t> samples;
    if (!winmm::ParseWave(sound, &format, &samples)) return FALSE;
    if (winmm::TakeSoundRefusal()) return FALSE;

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
}  // namespace winlayer

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound) try {
    using namespace winlayer;
    // The capture shows the screen as it stood when the first sound call began.
    host::CaptureScreenOnce();
    BOOL result = Play(pszSound, fdwSound);
    LogCall("PlaySoundA(" + FormatHandle(pszSound) + ", " + FormatHandle(hmod) + ", " + std::to_string(fdwSound) +
            ") = " + std::to_string(result));
    return result;
} catch (...) {
    return winlayer::OutOfMemory<BOOL>();
}
