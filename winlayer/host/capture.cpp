// Captures for runs without a display (or any run that asks): the screen as it stood
// when the first sound began, and everything the sound service played.
#include "host/host_private.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace winlayer::host {
namespace {

struct Captures {
    std::string dir;  // empty: no captures
    bool screen_written = false;
};

Captures g_captures;

std::string CapturePath(const char *name) { return (std::filesystem::path(g_captures.dir) / name).string(); }

}  // namespace

void StartCaptures(const std::string &dir) {
    g_captures = Captures{dir};
    if (dir.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    // Files left by an earlier run would pass for this run's.
    std::filesystem::remove(CapturePath("screen.png"), error);
    std::filesystem::remove(CapturePath("sound.wav"), error);
}

void CaptureScreenOnce() {
    if (g_captures.dir.empty() || g_captures.screen_written) return;
    g_captures.screen_written = true;
    std::string path = CapturePath("screen.png");
    if (!WriteScreenPng(path)) std::fprintf(stderr, "winlayer: cannot write %s\n", path.c_str());
}

void FinishCaptures() {
    if (g_captures.dir.empty()) return;
    CaptureScreenOnce();
    if (PlayedSound().empty()) return;
    std::string path = CapturePath("sound.wav");
    if (!WritePlayedSoundWav(path)) std::fprintf(stderr, "winlayer: cannot write %s\n", path.c_str());
}

}  // namespace winlayer::host
