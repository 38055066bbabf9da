// The host's start and end: an SDL2 display when one is reachable, otherwise the
// headless host, whose screen lives only in memory and whose sound goes to a silent sink.
#include "host/host_private.h"

namespace winlayer::host {
namespace {

constexpr int kHeadlessWidth = 1024;
constexpr int kHeadlessHeight = 768;

}  // namespace

void StartHost(const HostSettings &settings) {
    if (OpenDisplay(settings)) {
        StartAudio();
        return;
    }
    if (settings.screen_width > 0 && settings.screen_height > 0)
        SetScreenSize(settings.screen_width, settings.screen_height);
    else
        SetScreenSize(kHeadlessWidth, kHeadlessHeight);
}

void StopHost() {
    StopAudio();
    CloseDisplay();
}

}  // namespace winlayer::host
