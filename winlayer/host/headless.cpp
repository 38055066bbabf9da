// The headless backend: the screen lives only in memory, and sounds go to a silent sink
// that accepts every playable clip and takes its real playing time (or none on the
// virtual clock). It always opens, so it is where every other backend falls back to.
#include "host/host_private.h"

namespace winlayer::host {
namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

bool OpenHeadless(Part part, const HostSettings &settings, std::string *) {
    if (part != Part::Display) return true;
    const bool sized = settings.monitors.size() > 1 ? SetScreenMonitors(settings.monitors)
                                                    : SetScreenSize(settings.screen_width, settings.screen_height);
    if (!sized) SetScreenSize(kDefaultWidth, kDefaultHeight);
    if (settings.cursor_set) SetCursorPosition(settings.cursor.x, settings.cursor.y);
    return true;
}

void CloseHeadless(Part) {}

void ShowNothing(const Surface &) {}

void NoEvents() {}

PlayResult PlaySilently(const SoundFormat &format, const uint8_t *, size_t size, size_t *played_bytes, std::string *) {
    const size_t frame_bytes = static_cast<size_t>(format.channels) * (format.bits_per_sample / 8);
    const size_t frames = size / frame_bytes;
    const uint64_t start = NowMs();
    kernel32::Wait(PlayingTimeMs(frames, format.samples_per_second));
    // A stop cuts the clip where the clock stands.
    const uint64_t elapsed = NowMs() - start;
    const uint64_t frames_played = elapsed * format.samples_per_second / 1000;
    *played_bytes = StopRequested() && frames_played < frames ? static_cast<size_t>(frames_played) * frame_bytes : size;
    return PlayResult::Played;
}

// The clip begun without waiting: how far it got is read off the clock when it stops.
struct Started {
    uint64_t start = 0;
    size_t size = 0;
    size_t frame_bytes = 1;
    DWORD rate = 1;
};
Started g_started;

PlayResult StartSilently(const SoundFormat &format, const uint8_t *, size_t size, std::string *) {
    g_started = Started{NowMs(), size, static_cast<size_t>(format.channels) * (format.bits_per_sample / 8),
                        format.samples_per_second};
    return PlayResult::Played;
}

size_t StopSilently() {
    const uint64_t frames = (NowMs() - g_started.start) * g_started.rate / 1000;
    const uint64_t bytes = frames * g_started.frame_bytes;
    return bytes < g_started.size ? static_cast<size_t>(bytes) : g_started.size;
}

}  // namespace

const Backend kHeadlessBackend = {"headless", OpenHeadless, CloseHeadless, ShowNothing, NoEvents,
                                  NoEvents,   PlaySilently, StartSilently, StopSilently};

}  // namespace winlayer::host
