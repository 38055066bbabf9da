// What the host's files need of one another: the display's life cycle, the audio
// subsystem and the captures. Only host/ and its tests see this header.
#pragma once

#include "common/internal.h"

namespace winlayer::host {

// Opens the display window and sizes the screen to it; false (nothing opened) when
// headless is asked for, no display is reachable or SDL's video refuses.
bool OpenDisplay(const HostSettings &settings);
void CloseDisplay();
bool HasDisplay();

// The audio subsystem, started only with a display; headless sound goes to a silent sink.
void StartAudio();
void StopAudio();

// Captures into dir (nothing when dir is empty): stale captures are removed at start,
// and at the end whatever has not been written yet is.
void StartCaptures(const std::string &dir);
void FinishCaptures();

// The whole host: the display or headless, the screen size, audio.
void StartHost(const HostSettings &settings);
void StopHost();

}  // namespace winlayer::host
