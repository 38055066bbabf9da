// The host's backends as one table, the display and the sound chosen from it apart, and
// the calls the layer makes of them: presenting, pumping events, playing. Until a start
// chooses otherwise both parts are headless, as the layer's tests want them.
#include "host/host_private.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace winlayer::host {
namespace {

// Tried in this order when nothing is asked for by name; headless always opens.
const Backend *const kBackends[] = {&kSdlBackend, &kHeadlessBackend};

struct HostState {
    const Backend *display = &kHeadlessBackend;
    const Backend *sound = &kHeadlessBackend;
    bool display_open = false;
    bool sound_open = true;     // the headless sink needs no opening
    std::string sound_missing;  // why the sound backend did not open; refused plays say it
    bool said_missing = false;
    bool said_busy = false;
    bool quit_posted = false;
    bool started = false;  // a clip of StartPcm plays, until StopPcm
    std::string title;     // the display window's, as UTF-8
};

HostState g_host;

bool HasPart(const Backend &backend, Part part) {
    return part == Part::Display ? backend.present != nullptr : backend.play != nullptr;
}

bool DisplayReachable() {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The display: the one asked for, else the first backend that opens (a display backend
// other than headless only where a display is reachable); headless when all fail.
void OpenDisplayPart(const HostSettings &settings) {
    const Backend *asked = settings.headless ? &kHeadlessBackend : FindBackend(settings.display_backend);
    for (const Backend *backend : kBackends) {
        if (!HasPart(*backend, Part::Display)) continue;
        if (asked && backend != asked) continue;
        if (!asked && backend != &kHeadlessBackend && !DisplayReachable()) continue;
        std::string why;
        if (backend->open(Part::Display, settings, &why)) {
            g_host.display = backend;
            g_host.display_open = true;
            return;
        }
        std::fprintf(stderr, "winlayer: no %s display (%s); running headless\n", backend->name, why.c_str());
        if (asked) break;
    }
    g_host.display = &kHeadlessBackend;
    g_host.display_open = kHeadlessBackend.open(Part::Display, settings, nullptr);
}

// The sound: the one asked for, else the display's own when it has one, else headless.
// A backend that does not open stays chosen, refusing every sound as the platform does
// without a device.
void OpenSoundPart(const HostSettings &settings) {
    const Backend *backend = FindBackend(settings.audio_backend);
    if (!backend || !HasPart(*backend, Part::Sound))
        backend = HasPart(*g_host.display, Part::Sound) ? g_host.display : &kHeadlessBackend;
    g_host.sound = backend;
    g_host.sound_missing.clear();
    g_host.sound_open = backend->open(Part::Sound, settings, &g_host.sound_missing);
}

// One line, the first time, for each kind of refusal: the greeting retries a refused
// sound each second, 61 times, so without a word a missing device looks like a hang.
void SayRefusal(PlayResult result, const std::string &why) {
    if (result == PlayResult::Missing && !g_host.said_missing) {
        g_host.said_missing = true;
        std::fprintf(stderr,
                     "winlayer: no sound device (%s): every sound is refused, and the greeting's retries wait "
                     "up to 61 s\n",
                     why.c_str());
    } else if (result == PlayResult::Busy && !g_host.said_busy) {
        g_host.said_busy = true;
        std::fprintf(stderr,
                     "winlayer: the sound device is busy (%s): sounds are refused while it is, and the greeting "
                     "retries each second for up to 61 s\n",
                     why.c_str());
    }
}

// A stop ends any message loop too: a wait for input would otherwise hold the program.
void PostQuitOnStop() {
    if (!StopRequested() || g_host.quit_posted) return;
    g_host.quit_posted = true;
    PostQuitMessage(0);
}

}  // namespace

const Backend *FindBackend(std::string_view name) {
    for (const Backend *backend : kBackends)
        if (name == backend->name) return backend;
    return nullptr;
}

std::string BackendNames() {
    std::string names;
    for (const Backend *backend : kBackends) {
        if (!names.empty()) names += ", ";
        names += backend->name;
    }
    return names;
}

void StartHost(const HostSettings &settings) {
    StopHost();
    for (const std::string &line : settings.problems) std::fprintf(stderr, "winlayer: %s\n", line.c_str());
    OpenDisplayPart(settings);
    OpenSoundPart(settings);
    if (!settings.screen_problem.empty())
        std::fprintf(stderr, "winlayer: %s; using %dx%d\n", settings.screen_problem.c_str(), ScreenWidth(),
                     ScreenHeight());
}

void StopHost() {
    StopPcm();
    if (g_host.sound_open) g_host.sound->close(Part::Sound);
    if (g_host.display_open) g_host.display->close(Part::Display);
    g_host = HostState{};
}

void EndHost() {
    StopPcm();
    if (g_host.sound_open) g_host.sound->close(Part::Sound);
    g_host.sound_open = false;
}

const char *DisplayBackendName() { return g_host.display->name; }
const char *SoundBackendName() { return g_host.sound->name; }

DWORD PlayingTimeMs(size_t frames, DWORD rate) {
    uint64_t ms = (static_cast<uint64_t>(frames) * 1000 + rate - 1) / rate;
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

// Code page 1252's bytes 0x80 to 0x9F, as Unicode (0: unassigned); the rest is Latin-1.
static const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void SetTitle(const std::string &title) {
    std::string &utf8 = g_host.title;
    if (!utf8.empty()) return;
    for (unsigned char c : title) {
        const unsigned code = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
        if (code == 0) continue;
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | code >> 6);
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | code >> 12);
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

const std::string &DisplayTitle() { return g_host.title; }

void Present() {
    g_host.display->present(Screen());
    PostQuitOnStop();
}

void ShowDesktop() { g_host.display->show_desktop(); }

void PumpEvents() {
    g_host.display->pump_events();
    PostQuitOnStop();
}

bool PlayPcm(const SoundFormat &format, const uint8_t *data, size_t size, size_t *played_bytes) {
    *played_bytes = 0;
    const bool playable = (format.channels == 1 || format.channels == 2) &&
                          (format.bits_per_sample == 8 || format.bits_per_sample == 16) &&
                          format.samples_per_second > 0 && format.samples_per_second <= 384000;
    if (!playable || (size > 0 && !data)) return false;
    // A program asked to stop hears no more: its sound is over.
    if (StopRequested()) return true;
    const size_t whole = size - size % (static_cast<size_t>(format.channels) * (format.bits_per_sample / 8));
    if (!g_host.sound_open) {
        SayRefusal(PlayResult::Missing, g_host.sound_missing);
        return false;
    }
    std::string why;
    // A partial frame at the end is not played, but a clip played to its end counts whole.
    PlayResult result = g_host.sound->play(format, data, whole, played_bytes, &why);
    *played_bytes = *played_bytes >= whole ? size : *played_bytes;
    if (result == PlayResult::Played) return true;
    *played_bytes = 0;
    SayRefusal(result, why);
    return false;
}

}  // namespace winlayer::host

namespace winlayer::host {

bool StartPcm(const SoundFormat &format, const uint8_t *data, size_t size) {
    StopPcm();
    const bool playable = (format.channels == 1 || format.channels == 2) &&
                          (format.bits_per_sample == 8 || format.bits_per_sample == 16) &&
                          format.samples_per_second > 0 && format.samples_per_second <= 384000;
    if (!playable || (size > 0 && !data)) return false;
    if (!g_host.sound_open) {
        SayRefusal(PlayResult::Missing, g_host.sound_missing);
        return false;
    }
    const size_t whole = size - size % (static_cast<size_t>(format.channels) * (format.bits_per_sample / 8));
    std::string why;
    PlayResult result = g_host.sound->start(format, data, whole, &why);
    if (result == PlayResult::Played) {
        g_host.started = true;
        return true;
    }
    SayRefusal(result, why);
    return false;
}

size_t StopPcm() {
    if (!g_host.started) return 0;
    g_host.started = false;
    return g_host.sound->stop();
}

}  // namespace winlayer::host
