// What the host's files need of one another: the backends that give the layer a display
// and a sound device (one table, display and sound chosen apart), the captures, the stop
// that a signal asks for, and the start and end of the whole host.
#pragma once

#include "common/internal.h"

#include <string>
#include <string_view>

namespace winlayer::host {

enum class Part { Display, Sound };

// How a backend's sound call ended.
enum class PlayResult {
    Played,   // to its end, or until a stop was asked for
    Refused,  // the device cannot play this format
    Busy,     // the device exists, and another program holds it
    Missing,  // there is no device to play on
};

// One backend: a display (present, pump_events), a sound device (play), or both. A new
// backend is a file defining one of these and a line in the table of host.cpp.
struct Backend {
    const char *name;
    // Opens one part; false, with the reason in *why, when it cannot here. Opening the
    // display sizes the screen. Only a part that open accepted is closed.
    bool (*open)(Part part, const HostSettings &settings, std::string *why);
    void (*close)(Part part);
    // The display: shows the screen as it stands; keeps the window alive, posting its input.
    void (*present)(const Surface &screen);
    void (*pump_events)();
    // The display with no window left on it: the desktop (black) until the next present.
    void (*show_desktop)();
    // The sound: plays whole frames to their end or until StopRequested(); *played_bytes
    // says how far it got. *why holds the device's reason for Busy and Missing.
    PlayResult (*play)(const SoundFormat &format, const uint8_t *data, size_t size, size_t *played_bytes,
                       std::string *why);
    // The sound without waiting: start begins a clip and returns (data stays valid until
    // stop); stop ends it and says how many bytes had played by then.
    PlayResult (*start)(const SoundFormat &format, const uint8_t *data, size_t size, std::string *why);
    size_t (*stop)();
};

extern const Backend kSdlBackend;       // host/sdl_backend.cpp
extern const Backend kHeadlessBackend;  // host/headless.cpp

// The backend of this name, or null; and every name, for messages ("sdl, headless").
const Backend *FindBackend(std::string_view name);
std::string BackendNames();

// The whole host: the display backend (which sizes the screen) and the sound backend.
// Problems of the settings are reported here, one line each.
void StartHost(const HostSettings &settings);
void StopHost();
// The process's own end: the sound closed in order, the display left for the system to
// take back with the process.
void EndHost();
// The names of the backends in use now (tests and messages).
const char *DisplayBackendName();
// The title SetTitle was given, as UTF-8; empty before.
const std::string &DisplayTitle();
const char *SoundBackendName();

// Milliseconds that frames take to play at rate, rounded up.
DWORD PlayingTimeMs(size_t frames, DWORD rate);

// Captures into dir (nothing when dir is empty): stale captures are removed at start,
// and at the end whatever has not been written yet is. False, with one line on standard
// error, when dir cannot be used as a folder; no captures are written then.
bool StartCaptures(const std::string &dir);
void FinishCaptures();

// SIGINT, SIGTERM, SIGHUP and SIGQUIT ask for a stop instead of ending the process at
// once, so that the program tears down first, and SIGXFSZ is ignored (a write past a
// file-size limit fails instead); EndAsSignalled then ends the process by the first
// signal that came (its status 128 + the signal, as a shell reports it), or returns
// when none did.
void CatchStopSignals();
// Answers `--help` or `--version` as the first argument on standard output; false for
// any other command line, which is the program's.
bool AnswerInformationArgument(int argc, char **argv);
// The program's own name, from its version resource's original file name less
// ".exe" ("splash" as shipped, a branded build's program name); empty when it has none.
std::string ProgramFileName();
void EndAsSignalled();
// Tests stand in for a signal with these.
void RequestStop(int signal);
void ClearStopRequest();

}  // namespace winlayer::host
