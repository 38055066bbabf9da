// Captures for runs without a display (or any run that asks): the screen as it stood
// when the first sound began, and everything the sound service played. Each file is
// written whole under a temporary name and renamed into place, so that neither a stop
// nor a link planted in the folder can leave a torn file or send the bytes elsewhere.
#include "host/host_private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// A name beside path that no one else uses: the process, a count and the clock.
std::string TemporaryName(const std::string &path, unsigned attempt) {
    static std::atomic<unsigned> count{0};
    const std::filesystem::path target(path);
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) of "." + std::string.
    std::string name(1, '.');
    name.append(target.filename().string()).append(1, '.').append(std::to_string(getpid()));
    name.append(1, '.').append(std::to_string(count++)).append(1, '.').append(std::to_string(NowMs() + attempt));
    name.append(".tmp");
    return (target.parent_path() / name).string();
}

}  // namespace

bool WriteFileAtomically(const std::string &path, const std::function<bool(FILE *file)> &write) {
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = TemporaryName(path, attempt);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool written = write(file);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // rename replaces whatever is at path, a link included, without following it.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool StartCaptures(const std::string &dir) {
    g_captures = Captures{};
    if (dir.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!error && !std::filesystem::is_directory(dir, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        std::fprintf(stderr,
                     "winlayer: WINLAYER_CAPTURE=\"%s\" cannot be used as a folder (%s); no captures are written\n",
                     dir.c_str(), error.message().c_str());
        return false;
    }
    g_captures.dir = dir;
    // Files left by an earlier run would pass for this run's (a link goes, not what it names).
    std::filesystem::remove(CapturePath("screen.png"), error);
    std::filesystem::remove(CapturePath("sound.wav"), error);
    return true;
}

void CaptureScreenOnce() {
    if (g_captures.dir.empty() || g_captures.screen_written) return;
    g_captures.screen_written = true;
    std::string path = CapturePath("screen.png");
    errno = 0;
    if (!WriteScreenPng(path))
        std::fprintf(stderr, "winlayer: cannot write %s (%s)\n", path.c_str(), std::strerror(errno ? errno : EIO));
}

void FinishCaptures() {
    if (g_captures.dir.empty()) return;
    CaptureScreenOnce();
    if (PlayedSound().empty()) return;
    std::string path = CapturePath("sound.wav");
    errno = 0;
    if (!WritePlayedSoundWav(path))
        std::fprintf(stderr, "winlayer: cannot write %s (%s)\n", path.c_str(), std::strerror(errno ? errno : EIO));
}

}  // namespace winlayer::host
