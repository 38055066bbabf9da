// Captures for runs without a display (or any run that asks): the screen as it stood
// when the first sound began, and everything the sound service played. Each file is
// written whole under a temporary name and renamed into place, relative to the capture
// folder opened once at the start, so that neither a stop, a full disk, a link planted in
// the folder nor the folder swapped for a link can leave a torn file or send the bytes
// elsewhere.
#include "host/host_private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace winlayer::host {
namespace {

struct Captures {
    std::string dir;  // empty: no captures
    int folder = -1;  // the folder, opened once: a swap for a link later is not followed
    bool screen_written = false;
};

Captures g_captures;

std::string CapturePath(const char *name) { return (std::filesystem::path(g_captures.dir) / name).string(); }

// Attempt `attempt` at a name beside `name` that no one else uses: the process and the
// attempt's number. A name taken (a stale file, a planted link) moves on to the next.
std::string TemporaryName(const std::string &name, unsigned attempt) {
    const std::filesystem::path target(name);
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) of "." + std::string.
    std::string temporary(1, '.');
    temporary.append(target.filename().string()).append(1, '.').append(std::to_string(getpid()));
    temporary.append(1, '.').append(std::to_string(attempt)).append(".tmp");
    return (target.parent_path() / temporary).string();
}

}  // namespace

bool WriteFileAtomically(int folder, const std::string &name, const std::function<bool(FILE *file)> &write) {
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary = TemporaryName(name, attempt);
        fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    bool written = write(file);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // rename replaces whatever is at the name, a link included, without following it.
    if (!written || renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        unlinkat(folder, temporary.c_str(), 0);
        errno = error;
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string &path, const std::function<bool(FILE *file)> &write) {
    return WriteFileAtomically(AT_FDCWD, path, write);
}

bool StartCaptures(const std::string &dir) {
    if (g_captures.folder >= 0) close(g_captures.folder);
    g_captures = Captures{};
    if (dir.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    int folder = -1;
    if (!error) {
        folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) error = std::error_code(errno, std::generic_category());
    }
    if (error) {
        std::fprintf(stderr,
                     "winlayer: WINLAYER_CAPTURE=\"%s\" cannot be used as a folder (%s); no captures are written\n",
                     dir.c_str(), error.message().c_str());
        return false;
    }
    g_captures.dir = dir;
    g_captures.folder = folder;
    // Files left by an earlier run would pass for this run's (a link goes, not what it names).
    unlinkat(folder, "screen.png", 0);
    unlinkat(folder, "sound.wav", 0);
    return true;
}

void CaptureScreenOnce() {
    if (g_captures.dir.empty() || g_captures.screen_written) return;
    g_captures.screen_written = true;
    errno = 0;
    if (!WriteScreenPngAt(g_captures.folder, "screen.png"))
        std::fprintf(stderr, "winlayer: cannot write %s (%s)\n", CapturePath("screen.png").c_str(),
                     std::strerror(errno ? errno : EIO));
}

void FinishCaptures() {
    if (g_captures.dir.empty()) return;
    CaptureScreenOnce();
    if (PlayedSound().empty()) return;
    errno = 0;
    if (!WritePlayedSoundWavAt(g_captures.folder, "sound.wav"))
        std::fprintf(stderr, "winlayer: cannot write %s (%s)\n", CapturePath("sound.wav").c_str(),
                     std::strerror(errno ? errno : EIO));
}

}  // namespace winlayer::host
