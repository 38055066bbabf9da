// Natively, the monitors probe runs on the desktop WINLAYER_SCREEN describes, as a
// program started by the layer's own start-up would; the probe's main is renamed.
#include <winlayer.h>

int probe_main(void);

int main() {
    winlayer::HostSettings settings = winlayer::ReadHostSettings();
    if (settings.monitors.size() < 2 || !winlayer::SetScreenMonitors(settings.monitors)) return 2;
    return probe_main();
}
